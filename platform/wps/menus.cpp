/*
** menus.cpp: the pop-up menu and the Settings notebook of a plain object.
** The window system inserts menu items and pages through the view host;
** the shell's own menu commands open, show the settings of, and delete
** the object.
*/
#include "calls.h"
#include "procs.h"
#include "shellcore.h"

using namespace wps;

/* The shell's own items come from the menu it pops up; a plain object
** adds none. */
BOOL wpobj_wpModifyPopupMenu(WPObject *, HWND, HWND, ULONG) { return TRUE; }

BOOL wpobj_wpMenuItemSelected(WPObject *somSelf, HWND, ULONG ulMenuId) {
    switch (ulMenuId) {
    case WPMENUID_OPEN:
        return WPS_CALL(WPObject, wpOpen, somSelf, NULLHANDLE, OPEN_DEFAULT, 0) != NULLHANDLE;
    case WPMENUID_PROPERTIES:
        return WPS_CALL(WPObject, wpOpen, somSelf, NULLHANDLE, OPEN_SETTINGS, 0) != NULLHANDLE;
    case WPMENUID_DELETE:
        return WPS_CALL(WPObject, wpDelete, somSelf, 0) != 0;
    default:
        return FALSE;
    }
}

BOOL wpobj_wpInsertPopupMenuItems(WPObject *, HWND hwndMenu, ULONG iPosition, HMODULE hmod,
                                  ULONG MenuID, ULONG SubMenuID) {
    return activeViews().insertMenuItems(hwndMenu, iPosition, hmod, MenuID, SubMenuID);
}

/* The shell's own pages are the window system's to add. */
BOOL wpobj_wpAddSettingsPages(WPObject *, HWND) { return TRUE; }

ULONG wpobj_wpInsertSettingsPage(WPObject *, HWND hwndNotebook, PPAGEINFO ppageinfo) {
    if (ppageinfo == nullptr) return 0;
    return activeViews().insertSettingsPage(hwndNotebook, *ppageinfo);
}
