/*
** opened.cpp: the window views, recorded as they open and close.
*/
#include "opened.h"

#include <algorithm>

namespace workplace {

// Views are appended with rising serials, so walking backwards gives the last opened first: with
// serials 1, 3 and 4 open, a mark of 3 gives 4, then 3. The result is a copy, so the caller may
// close views while going through it.
std::vector<OpenedViews::View> OpenedViews::openedSince(std::uint64_t mark) const {
    std::vector<View> found;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if (it->serial >= mark) found.push_back(*it);
    return found;
}

bool OpenedViews::isOpen(HWND hwnd) const {
    return std::any_of(open_.begin(), open_.end(), [&](const View &v) { return v.hwnd == hwnd; });
}

HWND OpenedViews::openView(WPObject *obj, ULONG view, std::string_view title) {
    HWND hwnd = windows_.openView(obj, view, title);
    // A view that failed to open is not recorded and uses up no serial.
    if (hwnd != NULLHANDLE) open_.push_back(View{next_++, obj, hwnd, view});
    return hwnd;
}

void OpenedViews::closeView(HWND hwnd) {
    // The record goes first, so isOpen() is already false while the window closes. A handle not on
    // record is still passed on.
    std::erase_if(open_, [&](const View &v) { return v.hwnd == hwnd; });
    windows_.closeView(hwnd);
}

BOOL OpenedViews::insertMenuItems(HWND hwndMenu, ULONG position, HMODULE hmod, ULONG menuId, ULONG subMenuId) {
    return windows_.insertMenuItems(hwndMenu, position, hmod, menuId, subMenuId);
}

ULONG OpenedViews::insertSettingsPage(HWND hwndNotebook, const PAGEINFO &page) {
    return windows_.insertSettingsPage(hwndNotebook, page);
}

std::string OpenedViews::shows(HWND view) { return windows_.shows(view); }

std::vector<std::string> OpenedViews::settingsTabs(HWND view) { return windows_.settingsTabs(view); }

HWND OpenedViews::turnToPage(HWND view, std::string_view tab) { return windows_.turnToPage(view, tab); }

bool OpenedViews::runPage(HWND view, std::string_view tab) { return windows_.runPage(view, tab); }

void OpenedViews::refresh() { windows_.refresh(); }

// Not recorded here, so openedSince() does not list a view obtained only this way.
HWND OpenedViews::desktopView(WPFolder *desktop) { return windows_.desktopView(desktop); }

} // namespace workplace
