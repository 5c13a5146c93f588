/*
** wpobject.cpp: the class objects of WPObject and M_WPObject: their
** class-data records, the tables of new methods and overrides, the
** class-initialisation routines and the NewClass functions.
*/
#include "classbuild.h"
#include "objcore.h"
#include "procs.h"

// Builds the root class of the shell's objects and its metaclass on top of the SOM kernel classes.
// A NewClass call checks the requested version, then hands constructOnce the class's init routine
// and two functions that supply its parent and its metaclass. The init routine describes the class
// in static tables and passes them to buildClass, which gets the addresses of the records below
// through the plan. Building WPObject asks for M_WPObject first, while M_WPObject needs nothing
// from WPObject, so the two cannot wait on each other.
WPObjectClassDataStructure    WPObjectClassData;
// Holds what the method procedures need at run time: the parent's method table for calls to the
// parent, and the token that finds this class's part of an object's instance data. The plan passes
// both by address.
WPObjectCClassDataStructure   WPObjectCClassData;
M_WPObjectClassDataStructure  M_WPObjectClassData;
M_WPObjectCClassDataStructure M_WPObjectCClassData;

namespace {

// Shared between the plan and constructOnce: both must name the same pointer, and each class needs
// its own.
SOMClass *WPObjectTempClassObject;
SOMClass *M_WPObjectTempClassObject;

// The wp names are methods called on objects, the wpcls names methods called on class objects.
// Each name has its row in one of the two method tables, so a new method needs an entry in both
// places.
WPS_ID(wpInitData);
WPS_ID(wpUnInitData);
WPS_ID(wpSaveState);
WPS_ID(wpRestoreState);
WPS_ID(wpSaveString);
WPS_ID(wpSaveLong);
WPS_ID(wpRestoreString);
WPS_ID(wpRestoreLong);
WPS_ID(wpSaveDeferred);
WPS_ID(wpSaveImmediate);
WPS_ID(wpSetup);
WPS_ID(wpScanSetupString);
WPS_ID(wpQueryTitle);
WPS_ID(wpSetTitle);
WPS_ID(wpQueryStyle);
WPS_ID(wpSetStyle);
WPS_ID(wpModifyPopupMenu);
WPS_ID(wpMenuItemSelected);
WPS_ID(wpInsertPopupMenuItems);
WPS_ID(wpOpen);
WPS_ID(wpClose);
WPS_ID(wpAddToObjUseList);
WPS_ID(wpDeleteFromObjUseList);
WPS_ID(wpFindUseItem);
WPS_ID(wpAddSettingsPages);
WPS_ID(wpInsertSettingsPage);
WPS_ID(wpDragOver);
WPS_ID(wpDrop);
WPS_ID(wpMoveObject);
WPS_ID(wpCopyObject);
WPS_ID(wpCreateShadowObject);
WPS_ID(wpDelete);
WPS_ID(wpQueryFolder);
WPS_ID(wpSetObjectID);
WPS_ID(wpQueryObjectID);
WPS_ID(wpQueryHandle);

WPS_ID(wpclsQueryTitle);
WPS_ID(wpclsQueryIcon);
WPS_ID(wpclsQueryIconData);
WPS_ID(wpclsInitData);
WPS_ID(wpclsUnInitData);
WPS_ID(wpclsQueryStyle);
WPS_ID(wpclsQueryDefaultView);

/* The instance data: one pointer-sized word pair, see objcore.h. */
constexpr LONG kWPObjectDataSize = sizeof(wps::WPObjectData);

// The tables are static, so the plan can refer to them without their ending with this call.
void WPObject_ClassInit(SOMClass *parentClass, SOMClass *metaClass) {
    /* Release order: the order of the tokens in WPObjectClassData. */
    static const wps::StaticMethod methods[] = {
        WPS_NEW_METHOD(WPObject, wpInitData, wpobj_wpInitData),
        WPS_NEW_METHOD(WPObject, wpUnInitData, wpobj_wpUnInitData),
        WPS_NEW_METHOD(WPObject, wpSaveState, wpobj_wpSaveState),
        WPS_NEW_METHOD(WPObject, wpRestoreState, wpobj_wpRestoreState),
        WPS_NEW_METHOD(WPObject, wpSaveString, wpobj_wpSaveString),
        WPS_NEW_METHOD(WPObject, wpSaveLong, wpobj_wpSaveLong),
        WPS_NEW_METHOD(WPObject, wpRestoreString, wpobj_wpRestoreString),
        WPS_NEW_METHOD(WPObject, wpRestoreLong, wpobj_wpRestoreLong),
        WPS_NEW_METHOD(WPObject, wpSaveDeferred, wpobj_wpSaveDeferred),
        WPS_NEW_METHOD(WPObject, wpSaveImmediate, wpobj_wpSaveImmediate),
        WPS_NEW_METHOD(WPObject, wpSetup, wpobj_wpSetup),
        WPS_NEW_METHOD(WPObject, wpScanSetupString, wpobj_wpScanSetupString),
        WPS_NEW_METHOD(WPObject, wpQueryTitle, wpobj_wpQueryTitle),
        WPS_NEW_METHOD(WPObject, wpSetTitle, wpobj_wpSetTitle),
        WPS_NEW_METHOD(WPObject, wpQueryStyle, wpobj_wpQueryStyle),
        WPS_NEW_METHOD(WPObject, wpSetStyle, wpobj_wpSetStyle),
        WPS_NEW_METHOD(WPObject, wpModifyPopupMenu, wpobj_wpModifyPopupMenu),
        WPS_NEW_METHOD(WPObject, wpMenuItemSelected, wpobj_wpMenuItemSelected),
        WPS_NEW_METHOD(WPObject, wpInsertPopupMenuItems, wpobj_wpInsertPopupMenuItems),
        WPS_NEW_METHOD(WPObject, wpOpen, wpobj_wpOpen),
        WPS_NEW_METHOD(WPObject, wpClose, wpobj_wpClose),
        WPS_NEW_METHOD(WPObject, wpAddToObjUseList, wpobj_wpAddToObjUseList),
        WPS_NEW_METHOD(WPObject, wpDeleteFromObjUseList, wpobj_wpDeleteFromObjUseList),
        WPS_NEW_METHOD(WPObject, wpFindUseItem, wpobj_wpFindUseItem),
        WPS_NEW_METHOD(WPObject, wpAddSettingsPages, wpobj_wpAddSettingsPages),
        WPS_NEW_METHOD(WPObject, wpInsertSettingsPage, wpobj_wpInsertSettingsPage),
        WPS_NEW_METHOD(WPObject, wpDragOver, wpobj_wpDragOver),
        WPS_NEW_METHOD(WPObject, wpDrop, wpobj_wpDrop),
        WPS_NEW_METHOD(WPObject, wpMoveObject, wpobj_wpMoveObject),
        WPS_NEW_METHOD(WPObject, wpCopyObject, wpobj_wpCopyObject),
        WPS_NEW_METHOD(WPObject, wpCreateShadowObject, wpobj_wpCreateShadowObject),
        WPS_NEW_METHOD(WPObject, wpDelete, wpobj_wpDelete),
        WPS_NEW_METHOD(WPObject, wpQueryFolder, wpobj_wpQueryFolder),
        WPS_NEW_METHOD(WPObject, wpSetObjectID, wpobj_wpSetObjectID),
        WPS_NEW_METHOD(WPObject, wpQueryObjectID, wpobj_wpQueryObjectID),
        WPS_NEW_METHOD(WPObject, wpQueryHandle, wpobj_wpQueryHandle),
    };
    // Overrides are given by name and take no token in WPObjectClassData, because SOMObject
    // already introduces both methods.
    static const wps::Override overrides[] = {
        {"somInit", wps::proc(wpobj_somInit)},
        {"somUninit", wps::proc(wpobj_somUninit)},
    };
    // The 1, 2 is the class version, the same pair that WPShadowNewClass passes when it looks up
    // WPObject as its parent.
    static const wps::ClassPlan plan = {
        "WPObject", kWPObjectDataSize, 1, 2, methods, overrides,
        &wps::asClassData(WPObjectClassData), &WPObjectCClassData.parentMtab,
        &WPObjectCClassData.instanceDataToken, &WPObjectTempClassObject,
    };
    wps::buildClass(plan, parentClass, metaClass);
}

void M_WPObject_ClassInit(SOMClass *parentClass, SOMClass *metaClass) {
    // The order counts here too: in SOM it is part of a class's binary interface, so a new method
    // belongs at the end.
    static const wps::StaticMethod methods[] = {
        WPS_NEW_METHOD(M_WPObject, wpclsQueryTitle, wpobjcls_wpclsQueryTitle),
        WPS_NEW_METHOD(M_WPObject, wpclsQueryIcon, wpobjcls_wpclsQueryIcon),
        WPS_NEW_METHOD(M_WPObject, wpclsQueryIconData, wpobjcls_wpclsQueryIconData),
        WPS_NEW_METHOD(M_WPObject, wpclsInitData, wpobjcls_wpclsInitData),
        WPS_NEW_METHOD(M_WPObject, wpclsUnInitData, wpobjcls_wpclsUnInitData),
        WPS_NEW_METHOD(M_WPObject, wpclsQueryStyle, wpobjcls_wpclsQueryStyle),
        WPS_NEW_METHOD(M_WPObject, wpclsQueryDefaultView, wpobjcls_wpclsQueryDefaultView),
    };
    // Size 0 and an empty override list: the metaclass adds methods to class objects but no
    // instance data of its own.
    static const wps::ClassPlan plan = {
        "M_WPObject", 0, 1, 2, methods, {},
        &wps::asClassData(M_WPObjectClassData), &M_WPObjectCClassData.parentMtab,
        &M_WPObjectCClassData.instanceDataToken, &M_WPObjectTempClassObject,
    };
    wps::buildClass(plan, parentClass, metaClass);
}

} // namespace

// Returns null on a version mismatch, before any class is built.
SOMClass *WPObjectNewClass(LONG major, LONG minor) {
    if (!wps::versionOk("WPObjectNewClass", major, minor)) return nullptr;
    return wps::constructOnce(
        wps::asClassData(WPObjectClassData), WPObject_ClassInit,
        [] { return SOMObjectClassData.classObject; },
        [](SOMClass *) {
            // The result is not used; the lookup by name that follows supplies the metaclass, with
            // kErrNoMetaclass as the error for a failed one.
            M_WPObjectNewClass(1, 2);
            return wps::findClassOr("M_WPObject", 1, 2, wps::kErrNoMetaclass);
        },
        &WPObjectTempClassObject);
}

SOMClass *M_WPObjectNewClass(LONG major, LONG minor) {
    if (!wps::versionOk("M_WPObjectNewClass", major, minor)) return nullptr;
    // The parent is SOMClass, which in SOM is its own class, so the metaclass found here is
    // SOMClass again.
    return wps::constructOnce(
        wps::asClassData(M_WPObjectClassData), M_WPObject_ClassInit,
        [] { return SOMClassClassData.classObject; },
        /* The metaclass of a metaclass is the class of its parent. */
        [](SOMClass *parent) { return WPS_CALL(SOMObject, somGetClass, parent); },
        &M_WPObjectTempClassObject);
}
