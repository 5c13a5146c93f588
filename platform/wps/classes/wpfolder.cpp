/*
** wpfolder.cpp: the folder classes WPFolder and M_WPFolder and the desktop
** class WPDesktop (a folder of metaclass M_WPFolder): their class objects
** and the folder's behaviour.  A folder's contents are the objects whose
** folder it is, as the shell's object table knows them.
*/
#include "classbuild.h"
#include "objcore.h"
#include "procs.h"
#include "wps/host/shellcore.h"

WPFolderClassDataStructure  WPFolderClassData;
WPFolderCClassDataStructure WPFolderCClassData;
WPFolderClassDataStructure  M_WPFolderClassData;
WPFolderCClassDataStructure M_WPFolderCClassData;
WPFolderClassDataStructure  WPDesktopClassData;
WPFolderCClassDataStructure WPDesktopCClassData;

namespace {

SOMClass *WPFolderTempClassObject;
SOMClass *M_WPFolderTempClassObject;
SOMClass *WPDesktopTempClassObject;

char kFolderTitle[] = "Folder";
char kDesktopTitle[] = "Desktop";

/* The desktop stays where it is and cannot be copied or deleted. */
constexpr ULONG kDesktopStyle =
    OBJSTYLE_NOMOVE | OBJSTYLE_NOLINK | OBJSTYLE_NOCOPY | OBJSTYLE_NODELETE | OBJSTYLE_NODRAG;

bool isDesktopClass(SOMClass *cls) {
    SOMClass *desktop = wps::publishedClass(wps::asClassData(WPDesktopClassData));
    return desktop != nullptr && WPS_CALL(SOMClass, somDescendedFrom, cls, desktop);
}

bool isFolderView(ULONG view) {
    return view == OPEN_CONTENTS || view == OPEN_TREE || view == OPEN_DETAILS;
}

void WPFolder_ClassInit(SOMClass *parentClass, SOMClass *metaClass) {
    static const wps::Override overrides[] = {
        {"wpOpen", wps::proc(wpfld_wpOpen)},
        {"wpDragOver", wps::proc(wpfld_wpDragOver)},
        {"wpDrop", wps::proc(wpfld_wpDrop)},
        {"wpDelete", wps::proc(wpfld_wpDelete)},
        {"wpCopyObject", wps::proc(wpfld_wpCopyObject)},
        {"wpAddSettingsPages", wps::proc(wpfld_wpAddSettingsPages)},
        {"wpSaveState", wps::proc(wpfld_wpSaveState)},
        {"wpRestoreState", wps::proc(wpfld_wpRestoreState)},
    };
    static const wps::ClassPlan plan = {
        "WPFolder", 0, 1, 2, {}, overrides,
        &wps::asClassData(WPFolderClassData), &WPFolderCClassData.parentMtab,
        &WPFolderCClassData.instanceDataToken, &WPFolderTempClassObject,
    };
    wps::buildClass(plan, parentClass, metaClass);
}

void M_WPFolder_ClassInit(SOMClass *parentClass, SOMClass *metaClass) {
    static const wps::Override overrides[] = {
        {"wpclsQueryTitle", wps::proc(wpfldcls_wpclsQueryTitle)},
        {"wpclsQueryStyle", wps::proc(wpfldcls_wpclsQueryStyle)},
        {"wpclsQueryDefaultView", wps::proc(wpfldcls_wpclsQueryDefaultView)},
    };
    static const wps::ClassPlan plan = {
        "M_WPFolder", 0, 1, 2, {}, overrides,
        &wps::asClassData(M_WPFolderClassData), &M_WPFolderCClassData.parentMtab,
        &M_WPFolderCClassData.instanceDataToken, &M_WPFolderTempClassObject,
    };
    wps::buildClass(plan, parentClass, metaClass);
}

void WPDesktop_ClassInit(SOMClass *parentClass, SOMClass *metaClass) {
    static const wps::Override overrides[] = {
        {"wpAddSettingsPages", wps::proc(wpdsk_wpAddSettingsPages)},
        {"wpModifyPopupMenu", wps::proc(wpdsk_wpModifyPopupMenu)},
        {"wpMenuItemSelected", wps::proc(wpdsk_wpMenuItemSelected)},
    };
    static const wps::ClassPlan plan = {
        "WPDesktop", 0, 1, 2, {}, overrides,
        &wps::asClassData(WPDesktopClassData), &WPDesktopCClassData.parentMtab,
        &WPDesktopCClassData.instanceDataToken, &WPDesktopTempClassObject,
    };
    wps::buildClass(plan, parentClass, metaClass);
}

SOMClass *folderMetaclass(SOMClass *) {
    M_WPFolderNewClass(1, 2);
    return wps::findClassOr("M_WPFolder", 1, 2, wps::kErrNoMetaclass);
}

} // namespace

SOMClass *WPFolderNewClass(LONG major, LONG minor) {
    if (!wps::versionOk("WPFolderNewClass", major, minor)) return nullptr;
    return wps::constructOnce(
        wps::asClassData(WPFolderClassData), WPFolder_ClassInit,
        [] {
            WPObjectNewClass(1, 2);
            return wps::findClassOr("WPObject", 1, 2, wps::kErrNoParent);
        },
        folderMetaclass, &WPFolderTempClassObject);
}

SOMClass *M_WPFolderNewClass(LONG major, LONG minor) {
    if (!wps::versionOk("M_WPFolderNewClass", major, minor)) return nullptr;
    return wps::constructOnce(
        wps::asClassData(M_WPFolderClassData), M_WPFolder_ClassInit,
        [] {
            M_WPObjectNewClass(1, 2);
            return wps::findClassOr("M_WPObject", 1, 2, wps::kErrNoParent);
        },
        [](SOMClass *parent) { return WPS_CALL(SOMObject, somGetClass, parent); },
        &M_WPFolderTempClassObject);
}

SOMClass *WPDesktopNewClass(LONG major, LONG minor) {
    if (!wps::versionOk("WPDesktopNewClass", major, minor)) return nullptr;
    return wps::constructOnce(
        wps::asClassData(WPDesktopClassData), WPDesktop_ClassInit,
        /* WPFolder, or the class that takes its place (replace.cpp). */
        [] { return wps::desktopParent(); },
        folderMetaclass, &WPDesktopTempClassObject);
}

using namespace wps;

/* ---- WPFolder ---------------------------------------------------------- */

/* The folder's own views; the others are WPObject's. */
HWND wpfld_wpOpen(WPFolder *somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
    ULONG view = effectiveView(somSelf, ulView);
    if (isFolderView(view)) return openView(somSelf, hwndCnr, view);
    return WPS_PARENT(WPFolderCClassData, WPObject, wpOpen)(somSelf, hwndCnr, view, param);
}

namespace {

/* What a folder does for a drop asked as `asked`: a default drop moves;
** 0 for an operation that a folder does not carry out. */
USHORT dropOperation(USHORT asked) {
    switch (asked) {
    case DO_DEFAULT:
    case DO_MOVE: return DO_MOVE;
    case DO_COPY: return DO_COPY;
    case DO_LINK: return DO_LINK;
    default: return 0;
    }
}

/* The style bit of the dragged object that forbids the operation. */
ULONG forbiddingStyle(USHORT operation) {
    switch (operation) {
    case DO_MOVE: return OBJSTYLE_NOMOVE;
    case DO_COPY: return OBJSTYLE_NOCOPY;
    default: return OBJSTYLE_NOLINK;
    }
}

/* Whether the folder may take the object by the operation: never itself;
** moved or copied, never one of its own folders, which would end up (or
** be copied) inside itself; and not when the object's style forbids it. */
bool mayTake(WPFolder *folder, WPObject *obj, USHORT operation) {
    if (obj == folder) return false;
    if (operation != DO_LINK && isWithin(folder, obj)) return false;
    return (WPS_CALL(WPObject, wpQueryStyle, obj) & forbiddingStyle(operation)) == 0;
}

} // namespace

/* A folder takes a move, a copy or a link of objects that allow it,
** unless it refuses drops. */
MRESULT wpfld_wpDragOver(WPFolder *somSelf, HWND, PDRAGINFO pdrgInfo) {
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NODROP)
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    if (pdrgInfo == nullptr || pdrgInfo->cditem == 0 || pdrgInfo->pItems == nullptr)
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    USHORT operation = dropOperation(pdrgInfo->usOperation);
    if (operation == 0) return MRFROM2SHORT(DOR_NODROPOP, 0);
    for (USHORT i = 0; i < pdrgInfo->cditem; ++i) {
        WPObject *obj = pdrgInfo->pItems[i].pObject;
        if (obj == nullptr) return MRFROM2SHORT(DOR_NEVERDROP, 0);
        if (!mayTake(somSelf, obj, operation)) return MRFROM2SHORT(DOR_NODROP, 0);
    }
    return MRFROM2SHORT(DOR_DROP, operation);
}

/* Moves, copies or links the dropped item's object into the folder by the
** drag's operation (a move without drag information); TRUE when done. */
MRESULT wpfld_wpDrop(WPFolder *somSelf, HWND, PDRAGINFO pdrgInfo, PDRAGITEM pdrgItem) {
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NODROP) return MRFROMLONG(FALSE);
    if (pdrgItem == nullptr || pdrgItem->pObject == nullptr) return MRFROMLONG(FALSE);
    WPObject *obj = pdrgItem->pObject;
    USHORT operation = dropOperation(pdrgInfo != nullptr ? pdrgInfo->usOperation : DO_DEFAULT);
    if (operation == 0 || !mayTake(somSelf, obj, operation)) return MRFROMLONG(FALSE);
    switch (operation) {
    case DO_COPY: return MRFROMLONG(WPS_CALL(WPObject, wpCopyObject, obj, somSelf, FALSE) != nullptr);
    case DO_LINK:
        return MRFROMLONG(WPS_CALL(WPObject, wpCreateShadowObject, obj, somSelf, FALSE) != nullptr);
    default: return MRFROMLONG(WPS_CALL(WPObject, wpMoveObject, obj, somSelf));
    }
}

/* The folder goes with its contents or not at all: the shell checks the
** whole tree before anything of it goes (ShellCore::deleteTree). */
ULONG wpfld_wpDelete(WPFolder *somSelf, ULONG fConfirmations) {
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NODELETE) return 0;
    return WPS_PARENT(WPFolderCClassData, WPObject, wpDelete)(somSelf, fConfirmations);
}

/* ---- M_WPFolder -------------------------------------------------------- */

PSZ wpfldcls_wpclsQueryTitle(M_WPFolder *somSelf) {
    return isDesktopClass(somSelf) ? kDesktopTitle : kFolderTitle;
}

ULONG wpfldcls_wpclsQueryStyle(M_WPFolder *somSelf) {
    if (isDesktopClass(somSelf)) return kDesktopStyle;
    return WPS_PARENT(M_WPFolderCClassData, M_WPObject, wpclsQueryStyle)(somSelf);
}

ULONG wpfldcls_wpclsQueryDefaultView(M_WPFolder *) { return OPEN_CONTENTS; }
