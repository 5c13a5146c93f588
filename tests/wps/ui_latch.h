/*
** ui_latch.h: a test class library for the shell's menus, views and
** Settings notebook: Latch, a subclass of WPFolder (metaclass M_WPFolder).
** It overrides wpModifyPopupMenu (inserts its menu template at the
** position it is given), wpMenuItemSelected (toggles the latch), wpOpen
** (counts, or refuses while told to), wpDeleteFromObjUseList (notes the
** open views left after each removal) and wpAddSettingsPages (a "Latch"
** page BKA_FIRST before its parent, a "Notes" page BKA_LAST after, whose
** template does not exist).  Its templates live in memory under
** kLatchModule.
*/
#ifndef TESTS_WPS_UI_LATCH_H
#define TESTS_WPS_UI_LATCH_H

#include <memory>

#include "pm/resources.h"
#include "pmwin.h"
#include "wpfolder.h"

typedef SOMAny Latch;

constexpr HMODULE kLatchModule = 0x7A01;
constexpr ULONG   IDM_LATCHMENU = 300, IDM_TOOLSMENU = 301;
constexpr ULONG   IDM_LATCH = 0x6501, IDM_LATCHINFO = 0x6502, IDM_TOOLS = 0x6510, IDM_POLISH = 0x6511;
constexpr ULONG   IDD_LATCHPAGE = 400, IDD_NOTESPAGE = 499;   /* 499 has no template */
constexpr ULONG   ID_WORD = 401, ID_STICKY = 402;

struct LatchData {
    ULONG opens;
    ULONG refuseOpen;
    ULONG removals;
    ULONG viewsLeft[4];   /* open views found after each of the first removals */
    ULONG latched;
    ULONG pageInits;
    void *createParam;    /* WM_INITDLG's second parameter, as the page saw it */
    char  word[40];
    ULONG sticky;
    ULONG applies;
};

struct LatchClassDataStructure {
    SOMClass *classObject;
};
struct LatchCClassDataStructure {
    somMethodTabs parentMtab;
    somDToken     instanceDataToken;
};

extern LatchClassDataStructure  LatchClassData;
extern LatchCClassDataStructure LatchCClassData;

SOMClass  *LatchNewClass(LONG major, LONG minor);
LatchData *latchData(Latch *obj);

/* The menu and page templates of the library. */
std::shared_ptr<pm::TemplateTable> latchTemplates();

#endif
