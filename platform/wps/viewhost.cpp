/*
** viewhost.cpp: what a view host does unless the window system says
** otherwise, and the host without windows that the shell uses by default.
*/
#include "shell.h"

namespace wps {

BOOL ViewHost::insertMenuItems(HWND, ULONG, HMODULE, ULONG, ULONG) { return FALSE; }

ULONG ViewHost::insertSettingsPage(HWND, const PAGEINFO &) { return 0; }

HWND FakeViewHost::openView(WPObject *, ULONG, std::string_view) {
    open_.fetch_add(1);
    return next_.fetch_add(1);
}

void FakeViewHost::closeView(HWND) { open_.fetch_sub(1); }

} // namespace wps
