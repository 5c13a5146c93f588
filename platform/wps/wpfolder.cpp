/*
** wpfolder.cpp: the folder classes WPFolder and M_WPFolder and the desktop
** class WPDesktop (a folder of metaclass M_WPFolder): their class objects
** and the folder's behaviour.  A folder's contents are the objects whose
** folder it is, as the shell's object table knows them.
*/
#include "classbuild.h"
#include "objcore.h"
#include "procs.h"
#include "shellcore.h"

// Builds the folder, its metaclass and the desktop, and gives the folder classes their behaviour.
// Each NewClass function checks the version, then hands constructOnce the class data, an init
// function and the ways to find parent and metaclass; the init function describes the class in a
// plan for buildClass. The procedures at the end take effect through the override tables in those
// plans. They settle the folder's own cases and pass some others to the parent's procedure, found
// through the CClassData structure that the plan filled in.
WPFolderClassDataStructure  WPFolderClassData;
WPFolderCClassDataStructure WPFolderCClassData;
WPFolderClassDataStructure  M_WPFolderClassData;
WPFolderCClassDataStructure M_WPFolderCClassData;
WPFolderClassDataStructure  WPDesktopClassData;
WPFolderCClassDataStructure WPDesktopCClassData;

namespace {

// The plan and the constructOnce call of a class must name the same one of these variables.
SOMClass *WPFolderTempClassObject;
SOMClass *M_WPFolderTempClassObject;
SOMClass *WPDesktopTempClassObject;

// The title query hands out pointers to these arrays, not copies, so they need static storage.
char kFolderTitle[] = "Folder";
char kDesktopTitle[] = "Desktop";

/* The desktop stays where it is and cannot be copied or deleted. */
constexpr ULONG kDesktopStyle =
    OBJSTYLE_NOMOVE | OBJSTYLE_NOLINK | OBJSTYLE_NOCOPY | OBJSTYLE_NODELETE | OBJSTYLE_NODRAG;

// Subclasses of the desktop count too. Until the desktop class is published the answer is false,
// so a query made that early gets the plain folder's title and style.
bool isDesktopClass(SOMClass *cls) {
    SOMClass *desktop = wps::publishedClass(wps::asClassData(WPDesktopClassData));
    return desktop != nullptr && WPS_CALL(SOMClass, somDescendedFrom, cls, desktop);
}

bool isFolderView(ULONG view) {
    return view == OPEN_CONTENTS || view == OPEN_TREE || view == OPEN_DETAILS;
}

void WPFolder_ClassInit(SOMClass *parentClass, SOMClass *metaClass) {
    // Nothing else here ties a wpfld_ procedure to its method: without its row it would not be
    // reached by method resolution.
    static const wps::Override overrides[] = {
        {"wpOpen", wps::proc(wpfld_wpOpen)},
        {"wpDragOver", wps::proc(wpfld_wpDragOver)},
        {"wpDrop", wps::proc(wpfld_wpDrop)},
        {"wpDelete", wps::proc(wpfld_wpDelete)},
        {"wpCopyObject", wps::proc(wpfld_wpCopyObject)},
        {"wpAddSettingsPages", wps::proc(wpfld_wpAddSettingsPages)},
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

// No methods and no overrides: a desktop differs from a folder only through the metaclass, whose
// title and style queries test for this class.
void WPDesktop_ClassInit(SOMClass *parentClass, SOMClass *metaClass) {
    static const wps::ClassPlan plan = {
        "WPDesktop", 0, 1, 2, {}, {},
        &wps::asClassData(WPDesktopClassData), &WPDesktopCClassData.parentMtab,
        &WPDesktopCClassData.instanceDataToken, &WPDesktopTempClassObject,
    };
    wps::buildClass(plan, parentClass, metaClass);
}

// Serves both WPFolder and WPDesktop, whatever parent is passed in. The metaclass is built first,
// because the lookup by name would otherwise have nothing to find.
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
    // The metaclass's own class is simply that of its parent, M_WPObject.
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
    // Resolved once, before the branch, so that the parent receives the same view that was tested
    // here and not the raw ulView.
    ULONG view = effectiveView(somSelf, ulView);
    if (isFolderView(view)) return openView(somSelf, hwndCnr, view);
    return WPS_PARENT(WPFolderCClassData, WPObject, wpOpen)(somSelf, hwndCnr, view, param);
}

/* A folder takes a move of objects that may move, unless it refuses drops
** or would end up inside one of them. */
MRESULT wpfld_wpDragOver(WPFolder *somSelf, HWND, PDRAGINFO pdrgInfo) {
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NODROP)
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    // An empty drag must be refused here: with cditem 0 the loop below would run no rounds and
    // fall through to DOR_DROP.
    if (pdrgInfo == nullptr || pdrgInfo->cditem == 0 || pdrgInfo->pItems == nullptr)
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    if (pdrgInfo->usOperation != DO_DEFAULT && pdrgInfo->usOperation != DO_MOVE)
        return MRFROM2SHORT(DOR_NODROPOP, 0);
    // One unfit item refuses the whole drag: if the second of three may not move, the answer is
    // given at i = 1.
    for (USHORT i = 0; i < pdrgInfo->cditem; ++i) {
        WPObject *obj = pdrgInfo->pItems[i].pObject;
        if (obj == nullptr) return MRFROM2SHORT(DOR_NEVERDROP, 0);
        // Keeps the folder tree free of cycles. A folder placed inside its own subfolder would
        // make the recursion in wpfld_wpDelete endless.
        if (isWithin(somSelf, obj)) return MRFROM2SHORT(DOR_NODROP, 0);
        if (WPS_CALL(WPObject, wpQueryStyle, obj) & OBJSTYLE_NOMOVE)
            return MRFROM2SHORT(DOR_NODROP, 0);
    }
    // The answer goes in the low word and the operation in the high one; DO_DEFAULT has become
    // DO_MOVE by now.
    return MRFROM2SHORT(DOR_DROP, DO_MOVE);
}

/* Moves the dropped item's object into the folder; TRUE when it moved. */
MRESULT wpfld_wpDrop(WPFolder *somSelf, HWND, PDRAGINFO, PDRAGITEM pdrgItem) {
    // Tested again, so that a drop without a preceding wpDragOver also respects the style.
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NODROP) return MRFROMLONG(FALSE);
    if (pdrgItem == nullptr || pdrgItem->pObject == nullptr) return MRFROMLONG(FALSE);
    return MRFROMLONG(WPS_CALL(WPObject, wpMoveObject, pdrgItem->pObject, somSelf));
}

/* The contents go first; a folder that keeps any of them stays. */
ULONG wpfld_wpDelete(WPFolder *somSelf, ULONG fConfirmations) {
    // Must come before the contents are touched, or a folder that may not be deleted would still
    // lose what it holds.
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NODELETE) return 0;
    ShellCore *shell = ShellCore::active();
    if (shell != nullptr) {
        // A nested folder runs this same procedure, so deletion works from the inside out. Single
        // results are ignored; the second query decides. With three children of which one refuses,
        // two are gone, the folder stays and the result is 0.
        for (WPObject *child : shell->contents(somSelf)) WPS_CALL(WPObject, wpDelete, child, fConfirmations);
        if (!shell->contents(somSelf).empty()) return 0;
    }
    return WPS_PARENT(WPFolderCClassData, WPObject, wpDelete)(somSelf, fConfirmations);
}

/* ---- M_WPFolder -------------------------------------------------------- */

PSZ wpfldcls_wpclsQueryTitle(M_WPFolder *somSelf) {
    return isDesktopClass(somSelf) ? kDesktopTitle : kFolderTitle;
}

ULONG wpfldcls_wpclsQueryStyle(M_WPFolder *somSelf) {
    // Replaces the parent's style rather than adding to it: the parent is not asked for a desktop.
    if (isDesktopClass(somSelf)) return kDesktopStyle;
    return WPS_PARENT(M_WPFolderCClassData, M_WPObject, wpclsQueryStyle)(somSelf);
}

// Holds for the desktop as well, since no test for it is made.
ULONG wpfldcls_wpclsQueryDefaultView(M_WPFolder *) { return OPEN_CONTENTS; }
