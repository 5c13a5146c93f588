/*
** objectstate.cpp: an object's saved state.  Every object keeps a record of
** values keyed by (class key, key number), each with its kind: a text or a
** ULONG.  wpSaveState fills it inside the shell's save bracket; the shell
** fills it from the home before wpRestoreState reads it back.  WPObject
** keeps its title, style and object id under the class key "WPObject".
*/
#include <cstring>
#include <optional>
#include <string>

#include "calls.h"
#include "procs.h"
#include "wps/host/shellcore.h"

namespace wps {
namespace {

/* Calls use(value) with the object's lock held, when the value is there. */
template <class Use>
bool withValue(WPObject *obj, PCSZ classKey, ULONG key, Use use) {
    ObjectCore &core = coreOf(obj);
    std::lock_guard guard(core.lock);
    std::optional<store::StateView> found = core.state.lookup(classKey, key);
    return found && use(*found);
}

template <class Set>
BOOL storeValue(WPObject *obj, PCSZ classKey, Set set) {
    if (classKey == nullptr) return FALSE;
    ObjectCore &core = coreOf(obj);
    std::lock_guard guard(core.lock);
    return set(core.state) ? TRUE : FALSE;
}

/* A saved text through the object's own wpRestoreString, whatever its
** length. */
std::optional<std::string> restoreText(WPObject *obj, ULONG key) {
    return wholeText([&](PSZ text, PULONG cb) {
        return WPS_CALL(WPObject, wpRestoreString, obj, kObjectClassKey, key, text, cb);
    });
}

} // namespace
} // namespace wps

using namespace wps;

BOOL wpobj_wpSaveString(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, PCSZ pszValue) {
    if (pszValue == nullptr) return FALSE;
    return storeValue(somSelf, pszClass, [&](StateRecord &state) { return state.setText(pszClass, ulKey, pszValue); });
}

BOOL wpobj_wpSaveLong(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, ULONG ulValue) {
    return storeValue(somSelf, pszClass, [&](StateRecord &state) { return state.setNumber(pszClass, ulKey, ulValue); });
}

/* In *pcbValue the size of the buffer, out the length copied with its
** terminator.  FALSE, writing nothing, when the value is absent, is not a
** text, or does not fit: a text is never cut.  A null buffer asks for the
** size only. */
BOOL wpobj_wpRestoreString(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, PSZ pszValue,
                           PULONG pcbValue) {
    if (pszClass == nullptr || pcbValue == nullptr) return FALSE;
    return withValue(somSelf, pszClass, ulKey, [&](const store::StateView &value) {
        if (!value.isText()) return false;
        ULONG needed = static_cast<ULONG>(value.text.size() + 1);
        if (pszValue != nullptr) {
            if (needed > *pcbValue) return false;
            std::memcpy(pszValue, value.text.data(), value.text.size());
            pszValue[value.text.size()] = '\0';
        }
        *pcbValue = needed;
        return true;
    }) ? TRUE : FALSE;
}

BOOL wpobj_wpRestoreLong(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, PULONG pulValue) {
    if (pszClass == nullptr || pulValue == nullptr) return FALSE;
    return withValue(somSelf, pszClass, ulKey, [&](const store::StateView &value) {
        if (value.isText()) return false;
        *pulValue = value.number;
        return true;
    }) ? TRUE : FALSE;
}

BOOL wpobj_wpSaveState(WPObject *somSelf) {
    WPS_CALL(WPObject, wpSaveString, somSelf, kObjectClassKey, kKeyTitle,
             WPS_CALL(WPObject, wpQueryTitle, somSelf));
    WPS_CALL(WPObject, wpSaveLong, somSelf, kObjectClassKey, kKeyStyle,
             WPS_CALL(WPObject, wpQueryStyle, somSelf));
    if (PSZ id = WPS_CALL(WPObject, wpQueryObjectID, somSelf))
        WPS_CALL(WPObject, wpSaveString, somSelf, kObjectClassKey, kKeyObjectId, id);
    return TRUE;
}

/* Values are put back as they were saved, without the save requests that
** a change through wpSetTitle or wpSetStyle would make.  An object id that
** another object holds by now is dropped. */
BOOL wpobj_wpRestoreState(WPObject *somSelf, ULONG) {
    std::optional<std::string> title = restoreText(somSelf, kKeyTitle);
    std::optional<std::string> objectId = restoreText(somSelf, kKeyObjectId);
    ULONG style = 0;
    bool hasStyle = WPS_CALL(WPObject, wpRestoreLong, somSelf, kObjectClassKey, kKeyStyle, &style);

    ShellCore *shell = ShellCore::active();
    if (objectId && shell != nullptr && !shell->claimObjectId(somSelf, *objectId)) objectId.reset();

    ObjectCore &core = coreOf(somSelf);
    std::lock_guard guard(core.lock);
    if (title) core.title = std::move(*title);
    if (hasStyle) core.style = style;
    if (objectId) core.objectId = std::move(*objectId);
    return TRUE;
}

/* The save request: the shell saves the object after the current event. */
BOOL wpobj_wpSaveDeferred(WPObject *somSelf) {
    ShellCore *shell = ShellCore::active();
    return shell != nullptr && shell->requestSave(somSelf) ? TRUE : FALSE;
}

/* The immediate save: the shell saves the object before this returns. */
BOOL wpobj_wpSaveImmediate(WPObject *somSelf) {
    ShellCore *shell = ShellCore::active();
    return shell != nullptr && shell->saveNow(somSelf) ? TRUE : FALSE;
}
