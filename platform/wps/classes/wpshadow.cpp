/*
** wpshadow.cpp: the shell's shadow class WPShadow, an object that stands
** for another.  Its instance data is the handle of the object it stands
** for, kept in its saved state under the class key "WPShadow", key 1.
** Opening a shadow opens the object it stands for (through that object's
** own wpOpen, so a locked folder asks for its password); only its
** Settings are its own.
*/
#include "classbuild.h"
#include "objcore.h"
#include "procs.h"
#include "wps/host/shellcore.h"

WPShadowClassDataStructure  WPShadowClassData;
WPShadowCClassDataStructure WPShadowCClassData;

namespace {

SOMClass *WPShadowTempClassObject;

struct WPShadowData {
    ULONG linkHandle;
};

constexpr char  kClassKey[] = "WPShadow";
constexpr ULONG kKeyLink = 1;

WPShadowData *shadowData(WPShadow *obj) {
    return static_cast<WPShadowData *>(somDataResolve(obj, WPShadowCClassData.instanceDataToken));
}

BOOL wpshadow_wpSaveState(WPShadow *somSelf) {
    WPS_CALL(WPObject, wpSaveLong, somSelf, kClassKey, kKeyLink, shadowData(somSelf)->linkHandle);
    return WPS_PARENT(WPShadowCClassData, WPObject, wpSaveState)(somSelf);
}

BOOL wpshadow_wpRestoreState(WPShadow *somSelf, ULONG ulReserved) {
    WPS_CALL(WPObject, wpRestoreLong, somSelf, kClassKey, kKeyLink, &shadowData(somSelf)->linkHandle);
    return WPS_PARENT(WPShadowCClassData, WPObject, wpRestoreState)(somSelf, ulReserved);
}

HWND wpshadow_wpOpen(WPShadow *somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
    if (ulView == OPEN_SETTINGS)
        return WPS_PARENT(WPShadowCClassData, WPObject, wpOpen)(somSelf, hwndCnr, ulView, param);
    wps::ShellCore *shell = wps::ShellCore::active();
    WPObject *original = shell != nullptr ? shell->byHandle(shadowData(somSelf)->linkHandle) : nullptr;
    if (original == nullptr) return NULLHANDLE;
    return shell->open(original, hwndCnr, ulView, param);
}

void WPShadow_ClassInit(SOMClass *parentClass, SOMClass *metaClass) {
    static const wps::Override overrides[] = {
        {"wpSaveState", wps::proc(wpshadow_wpSaveState)},
        {"wpRestoreState", wps::proc(wpshadow_wpRestoreState)},
        {"wpOpen", wps::proc(wpshadow_wpOpen)},
    };
    static const wps::ClassPlan plan = {
        "WPShadow", sizeof(WPShadowData), 1, 2, {}, overrides,
        &wps::asClassData(WPShadowClassData), &WPShadowCClassData.parentMtab,
        &WPShadowCClassData.instanceDataToken, &WPShadowTempClassObject,
    };
    wps::buildClass(plan, parentClass, metaClass);
}

} // namespace

SOMClass *WPShadowNewClass(LONG major, LONG minor) {
    if (!wps::versionOk("WPShadowNewClass", major, minor)) return nullptr;
    return wps::constructOnce(
        wps::asClassData(WPShadowClassData), WPShadow_ClassInit,
        [] {
            WPObjectNewClass(1, 2);
            return wps::findClassOr("WPObject", 1, 2, wps::kErrNoParent);
        },
        [](SOMClass *) {
            M_WPObjectNewClass(1, 2);
            return wps::findClassOr("M_WPObject", 1, 2, wps::kErrNoMetaclass);
        },
        &WPShadowTempClassObject);
}

namespace wps {

ULONG shadowLink(WPObject *obj) {
    SOMClass *shadow = publishedClass(asClassData(WPShadowClassData));
    if (shadow == nullptr || !WPS_CALL(SOMObject, somIsA, obj, shadow)) return 0;
    return shadowData(obj)->linkHandle;
}

void setShadowLink(WPShadow *shadow, ULONG handle) { shadowData(shadow)->linkHandle = handle; }

} // namespace wps
