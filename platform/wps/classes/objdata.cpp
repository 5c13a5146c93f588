/*
** objdata.cpp: WPObject's instance data and the object's own attributes:
** the core's making and release (somInit, somUninit), wpInitData and
** wpUnInitData, title, style, object id, handle and folder.
**
** Titles and object ids are returned as pointers into the object's own
** storage: valid until the next change of that value.
*/
#include <memory>
#include <string_view>

#include "calls.h"
#include "procs.h"
#include "wps/host/shellcore.h"

namespace wps {

static WPObjectData *dataOf(WPObject *obj) {
    return static_cast<WPObjectData *>(somDataResolve(obj, WPObjectCClassData.instanceDataToken));
}

ObjectCore &coreOf(WPObject *obj) { return *dataOf(obj)->core; }

std::shared_ptr<ObjectCore> shareCore(WPObject *obj) { return dataOf(obj)->core; }

ULONG handleOf(WPObject *obj) {
    ObjectCore &core = coreOf(obj);
    std::lock_guard guard(core.lock);
    return core.handle;
}

WPFolder *folderOf(WPObject *obj) {
    ObjectCore &core = coreOf(obj);
    std::lock_guard guard(core.lock);
    return core.folder;
}

ULONG styleOf(WPObject *obj) {
    ObjectCore &core = coreOf(obj);
    std::lock_guard guard(core.lock);
    return core.style;
}

bool isFolder(WPObject *obj) {
    return obj != nullptr && WPS_CALL(SOMObject, somIsA, obj, WPFolderClassData.classObject);
}

bool isWithin(WPObject *target, WPObject *obj) {
    for (WPObject *f = target; f != nullptr; f = folderOf(f)) {
        if (f == obj) return true;
    }
    return false;
}

/* A change of the object ends in a save request, once it is the shell's. */
static void changed(WPObject *obj) {
    if (ShellCore *shell = ShellCore::active()) shell->touch();
    if (handleOf(obj) != 0) WPS_CALL(WPObject, wpSaveDeferred, obj);
}

/* Sets one field of the object; only a real change asks for a save. */
template <class Field, class Value>
static BOOL setField(WPObject *obj, Field ObjectCore::*field, const Value &value) {
    ObjectCore &core = coreOf(obj);
    {
        std::lock_guard guard(core.lock);
        if (core.*field == value) return TRUE;
        core.*field = value;
    }
    changed(obj);
    return TRUE;
}

} // namespace wps

using namespace wps;

/* ---- Making and releasing the core ------------------------------------- */

void wpobj_somInit(WPObject *somSelf) {
    WPS_PARENT(WPObjectCClassData, SOMObject, somInit)(somSelf);
    std::construct_at(dataOf(somSelf), WPObjectData{std::make_shared<ObjectCore>(somSelf)});
}

void wpobj_somUninit(WPObject *somSelf) {
    std::destroy_at(dataOf(somSelf));
    WPS_PARENT(WPObjectCClassData, SOMObject, somUninit)(somSelf);
}

/* The class gives a new object its title and style. */
void wpobj_wpInitData(WPObject *somSelf) {
    SOMClass *cls = WPS_CALL(SOMObject, somGetClass, somSelf);
    PSZ title = WPS_CALL(M_WPObject, wpclsQueryTitle, cls);
    ULONG style = WPS_CALL(M_WPObject, wpclsQueryStyle, cls);
    ObjectCore &core = coreOf(somSelf);
    std::lock_guard guard(core.lock);
    core.title = title != nullptr ? title : "";
    core.style = style;
}

/* The object leaves memory: its id is free again and its use list empty.
** Use items that are not the shell's belong to whoever added them. */
void wpobj_wpUnInitData(WPObject *somSelf) {
    if (ShellCore *shell = ShellCore::active()) shell->claimObjectId(somSelf, {});
    ObjectCore &core = coreOf(somSelf);
    std::lock_guard guard(core.lock);
    core.objectId.clear();
    core.useList = nullptr;
    core.views.clear();
}

/* ---- Title and style --------------------------------------------------- */

PSZ wpobj_wpQueryTitle(WPObject *somSelf) {
    ObjectCore &core = coreOf(somSelf);
    std::lock_guard guard(core.lock);
    return core.title.data();
}

/* Never refuses for the object's style: renaming by the user is refused
** by the shell's rename, and classes set their own titles freely. */
BOOL wpobj_wpSetTitle(WPObject *somSelf, PCSZ pszNewTitle) {
    if (pszNewTitle == nullptr) return FALSE;
    return setField(somSelf, &ObjectCore::title, std::string_view(pszNewTitle));
}

ULONG wpobj_wpQueryStyle(WPObject *somSelf) { return styleOf(somSelf); }

BOOL wpobj_wpSetStyle(WPObject *somSelf, ULONG ulNewStyle) {
    return setField(somSelf, &ObjectCore::style, ulNewStyle);
}

/* ---- Object id, handle, folder ----------------------------------------- */

/* An object id reads "<NAME>"; null or empty takes the id away. */
BOOL wpobj_wpSetObjectID(WPObject *somSelf, PCSZ pszObjectID) {
    std::string_view id = pszObjectID != nullptr ? pszObjectID : "";
    if (!id.empty() && (id.size() < 3 || id.front() != '<' || id.back() != '>')) return FALSE;
    ShellCore *shell = ShellCore::active();
    if (shell != nullptr && !shell->claimObjectId(somSelf, id)) return FALSE;
    return setField(somSelf, &ObjectCore::objectId, id);
}

PSZ wpobj_wpQueryObjectID(WPObject *somSelf) {
    ObjectCore &core = coreOf(somSelf);
    std::lock_guard guard(core.lock);
    return core.objectId.empty() ? nullptr : core.objectId.data();
}

ULONG wpobj_wpQueryHandle(WPObject *somSelf) { return handleOf(somSelf); }

WPFolder *wpobj_wpQueryFolder(WPObject *somSelf) { return folderOf(somSelf); }
