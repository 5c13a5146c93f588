/*
** ui_latch.cpp: the test class library of ui_latch.h, built the way a
** class library builds its class, using only the platform's C headers.
*/
#include "ui_latch.h"

#include <cstring>
#include <iterator>

// Builds a class derived from WPFolder whose overrides count and steer what the shell does to an
// object, with the menu and dialog templates those overrides name. LatchNewClass has
// somConstructClass run latchInit, which fills the two class-data structures. The overrides then
// reach their parent's methods and their per-object LatchData through those structures, so neither
// works before latchInit has run. The templates carry the same module key, kLatchModule, that the
// overrides pass when they insert a menu or a page.
LatchClassDataStructure  LatchClassData;
LatchCClassDataStructure LatchCClassData;

#define LATCH_FILE "ui_latch.cpp"
// The class named here picks both the function type and the method token, so it must be the class
// that introduces the method. The object is written twice in a call: once to resolve, once as the
// receiver.
#define LATCH_RESOLVE(cls, method, obj)                                                 \
    ((somTD_##cls##_##method *)somResolve(                                              \
        somTestCls((obj), cls##ClassData.classObject, LATCH_FILE, __LINE__), cls##ClassData.method))
// Looks in the parent's method table, not the object's own, where the override would find itself
// again and recurse.
#define LATCH_PARENT(cls, method) \
    ((somTD_##cls##_##method *)somParentResolve(LatchCClassData.parentMtab, cls##ClassData.method))

namespace {

char nModify[] = "wpModifyPopupMenu", nSelected[] = "wpMenuItemSelected", nOpen[] = "wpOpen";
char nDelete[] = "wpDeleteFromObjUseList", nPages[] = "wpAddSettingsPages";
// A SOM id is the address of a pointer to the name, hence this second level over the character
// arrays.
somString sModify = nModify, sSelected = nSelected, sOpen = nOpen, sDelete = nDelete,
          sPages = nPages;

// Holds the class while it is being built; LatchClassData.classObject is set only at the end, so
// the early return in LatchNewClass cannot hand out a half-built class.
SOMClass *latchTemp;
char kLatchTab[] = "Latch", kNotesTab[] = "Notes";

/* ---- The page ---------------------------------------------------------- */

MRESULT LatchPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        Latch *obj = static_cast<Latch *>(PVOIDFROMMP(mp2));
        // mp2 brings the pCreateParams that page() set. WM_COMMAND carries no object, so the
        // window word keeps it for later.
        WinSetWindowPtr(hwnd, QWL_USER, obj);
        latchData(obj)->pageInits++;
        latchData(obj)->createParam = obj;
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    case WM_COMMAND: {
        // Other commands, such as Escape's DID_CANCEL, stop here: WinDefDlgProc would dismiss the
        // page.
        if (SHORT1FROMMP(mp1) != DID_OK) return MRFROMLONG(TRUE);
        Latch *obj = static_cast<Latch *>(WinQueryWindowPtr(hwnd, QWL_USER));
        LatchData *d = latchData(obj);
        WinQueryDlgItemText(hwnd, ID_WORD, sizeof d->word, d->word);
        d->sticky = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, ID_STICKY, BM_QUERYCHECK, MPVOID, MPVOID));
        d->applies++;
        LATCH_RESOLVE(WPObject, wpSaveDeferred, obj)(obj);
        // The box runs its own message loop, so the values, the count and the save request are all
        // in place before it.
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Stored", "Latch", 0, MB_OK | MB_WARNING);
        return MRFROMLONG(TRUE);
    }
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

PAGEINFO page(Latch *obj, ULONG dlgid, USHORT order, PSZ tab) {
    PAGEINFO p;
    // Fields not set below go to the shell as zero.
    std::memset(&p, 0, sizeof p);
    p.cb = sizeof p;
    p.pfnwp = LatchPageProc;
    p.resid = kLatchModule;
    p.pCreateParams = obj;
    p.dlgid = static_cast<USHORT>(dlgid);
    p.usPageStyleFlags = BKA_MAJOR;
    p.usPageInsertFlags = order;
    p.pszName = tab;
    return p;
}

/* ---- Overrides --------------------------------------------------------- */

BOOL latch_wpModifyPopupMenu(Latch *somSelf, HWND hwndMenu, HWND hwndCnr, ULONG iPosition) {
    LATCH_RESOLVE(WPObject, wpInsertPopupMenuItems, somSelf)(somSelf, hwndMenu, iPosition,
                                                             kLatchModule, IDM_LATCHMENU, 0);
    return LATCH_PARENT(WPObject, wpModifyPopupMenu)(somSelf, hwndMenu, hwndCnr, iPosition);
}

BOOL latch_wpMenuItemSelected(Latch *somSelf, HWND hwndFrame, ULONG ulMenuId) {
    // Only this id is consumed, and each choice flips the flag: 0, 1, 0. The menu's other item,
    // IDM_LATCHINFO, goes on to the parent.
    if (ulMenuId == IDM_LATCH) {
        latchData(somSelf)->latched ^= 1;
        return TRUE;
    }
    return LATCH_PARENT(WPObject, wpMenuItemSelected)(somSelf, hwndFrame, ulMenuId);
}

HWND latch_wpOpen(Latch *somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
    // Counted before the refusal, so a refused open raises the count too, though no view is made.
    latchData(somSelf)->opens++;
    if (latchData(somSelf)->refuseOpen) return NULLHANDLE;
    return LATCH_PARENT(WPObject, wpOpen)(somSelf, hwndCnr, ulView, param);
}

BOOL latch_wpDeleteFromObjUseList(Latch *somSelf, PUSEITEM pUseItem) {
    // Read before the parent call, which takes the item off the list, so nothing below depends on
    // the item still being there.
    ULONG type = pUseItem->type;
    BOOL rc = LATCH_PARENT(WPObject, wpDeleteFromObjUseList)(somSelf, pUseItem);
    if (type == USAGE_OPENVIEW) {
        LatchData *d = latchData(somSelf);
        ULONG left = 0;
        auto find = LATCH_RESOLVE(WPObject, wpFindUseItem, somSelf);
        // A null item starts the search and the previous one continues it.
        for (PUSEITEM p = find(somSelf, USAGE_OPENVIEW, nullptr); p; p = find(somSelf, USAGE_OPENVIEW, p))
            left++;
        // With two views closed in turn, viewsLeft becomes 1, then 0, and removals 2. From the
        // fifth removal on, only the count grows.
        if (d->removals < 4) d->viewsLeft[d->removals] = left;
        d->removals++;
    }
    return rc;
}

// The order of calls matters as well as the flags: the last page goes in after the parent's pages,
// so BKA_LAST puts it behind them.
BOOL latch_wpAddSettingsPages(Latch *somSelf, HWND hwndNotebook) {
    auto insert = LATCH_RESOLVE(WPObject, wpInsertSettingsPage, somSelf);
    PAGEINFO first = page(somSelf, IDD_LATCHPAGE, BKA_FIRST, kLatchTab);
    insert(somSelf, hwndNotebook, &first);
    BOOL rc = LATCH_PARENT(WPObject, wpAddSettingsPages)(somSelf, hwndNotebook);
    PAGEINFO last = page(somSelf, IDD_NOTESPAGE, BKA_LAST, kNotesTab);
    insert(somSelf, hwndNotebook, &last);
    return rc;
}

/* ---- Building ---------------------------------------------------------- */

template <class F>
somMethodPtr mp(F *f) { return reinterpret_cast<somMethodPtr>(f); }

void latchInit(SOMClass *parent, SOMClass *meta) {
    struct Row {
        somString   *name;
        somMethodPtr method;
    };
    const Row overrides[] = {
        {&sModify, mp(latch_wpModifyPopupMenu)},
        {&sSelected, mp(latch_wpMenuItemSelected)},
        {&sOpen, mp(latch_wpOpen)},
        {&sDelete, mp(latch_wpDeleteFromObjUseList)},
        {&sPages, mp(latch_wpAddSettingsPages)},
    };
    // A class object is an instance of its metaclass, so it is made by somNew on meta.
    SOMClass *cls = LATCH_RESOLVE(SOMClass, somNew, meta)(meta);
    latchTemp = cls;
    LATCH_RESOLVE(SOMClass, somInitClass, cls)(cls, "Latch", parent, sizeof(LatchData), 0, 1, 1);
    // The token exists only once somInitClass has laid out the instance data behind the parent's.
    LatchCClassData.instanceDataToken = LATCH_RESOLVE(SOMClass, somGetInstanceToken, cls)(cls);
    for (const Row &row : overrides)
        LATCH_RESOLVE(SOMClass, somOverrideSMethod, cls)(cls, row.name, row.method);
    LatchCClassData.parentMtab = LATCH_RESOLVE(SOMClass, somGetPClsMtab, cls)(cls);
    LATCH_RESOLVE(SOMClass, somSetClassData, cls)(cls, (somClassDataStructure *)&LatchClassData);
    LATCH_RESOLVE(SOMClass, somClassReady, cls)(cls);
    LatchClassData.classObject = latchTemp;
}

SOMClass *findClass(const char *name, LONG major, LONG minor) {
    return LATCH_RESOLVE(SOMClassMgr, somFindClass, SOMClassMgrObject)(
        SOMClassMgrObject, somIdFromString(name), major, minor);
}

res::DialogItem item(uint32_t cls, std::string text, uint32_t style, uint16_t id) {
    res::DialogItem i;
    i.windowClass = cls;
    i.text = std::move(text);
    i.style = style;
    i.cx = 100, i.cy = 10;
    i.id = id;
    return i;
}

res::MenuItem menuItem(std::string text, uint16_t id, uint16_t style = MIS_TEXT) {
    res::MenuItem m;
    m.style = style;
    m.id = id;
    m.text = std::move(text);
    return m;
}

} // namespace

// Points into the object itself, so the result lives no longer than obj.
LatchData *latchData(Latch *obj) {
    return static_cast<LatchData *>(somDataResolve(obj, LatchCClassData.instanceDataToken));
}

SOMClass *LatchNewClass(LONG, LONG) {
    if (LatchClassData.classObject != nullptr) return LatchClassData.classObject;
    if (SOMClassMgrObject == nullptr) somEnvironmentNew();
    // Creates the parent class first, so that the lookups by name below can find it and its
    // metaclass.
    WPFolderNewClass(1, 2);
    SOMClass *parent = findClass("WPFolder", 1, 2);
    SOMClass *meta = findClass("M_WPFolder", 1, 2);
    somConstructClass(latchInit, parent, meta, &latchTemp);
    return LatchClassData.classObject;
}

std::shared_ptr<pm::TemplateTable> latchTemplates() {
    auto table = std::make_shared<pm::TemplateTable>();
    res::MenuTemplate latch;
    latch.items = {menuItem("~Latch", IDM_LATCH), menuItem("Latch ~info", IDM_LATCHINFO)};
    table->add(kLatchModule, IDM_LATCHMENU, latch);

    res::MenuTemplate tools;
    res::MenuItem sub = menuItem("~Tools", IDM_TOOLS, MIS_TEXT | MIS_SUBMENU);
    sub.submenu = {menuItem("~Polish", IDM_POLISH)};
    tools.items = {menuItem("~Before", 0x6520), sub};
    table->add(kLatchModule, IDM_TOOLSMENU, tools);

    res::DialogTemplate pageTemplate;
    pageTemplate.frame = item(1, "Latch", WS_CLIPSIBLINGS | WS_SAVEBITS, IDD_LATCHPAGE);
    // The ids tie the controls to LatchPageProc: DID_OK triggers the store, which reads ID_WORD
    // and ID_STICKY. The check box toggles itself, so its state is read only then.
    pageTemplate.frame.children = {
        item(5, "Word:", WS_VISIBLE | SS_TEXT, 403),
        item(6, "", WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_MARGIN, ID_WORD),
        item(3, "~Sticky", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, ID_STICKY),
        item(3, "Apply", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, DID_OK),
    };
    table->add(kLatchModule, IDD_LATCHPAGE, pageTemplate);
    return table;
}
