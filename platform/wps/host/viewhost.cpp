/*
** viewhost.cpp: what a view host does unless it says otherwise, and the
** host without windows that tests use.  Menu items go through the window
** system's menus whatever the host, since a pop-up menu is a window of
** its own and needs no view.
*/
#include "ui.h"

namespace wps {

BOOL ViewHost::insertMenuItems(HWND hwndMenu, ULONG position, HMODULE hmod, ULONG menuId,
                               ULONG subMenuId) {
    return insertMenuTemplate(hwndMenu, position, hmod, menuId, subMenuId);
}

ULONG ViewHost::insertSettingsPage(HWND, const PAGEINFO &) { return 0; }

std::string ViewHost::shows(HWND) { return {}; }

std::vector<std::string> ViewHost::settingsTabs(HWND) { return {}; }

HWND ViewHost::turnToPage(HWND, std::string_view) { return NULLHANDLE; }

bool ViewHost::runPage(HWND, std::string_view) { return false; }

HWND FakeViewHost::openView(WPObject *, ULONG, std::string_view) {
    open_.fetch_add(1);
    return next_.fetch_add(1);
}

void FakeViewHost::closeView(HWND) { open_.fetch_sub(1); }

} // namespace wps
