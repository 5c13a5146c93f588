/*
** webfront.cpp: the window system's modal loops reaching the page.
*/
#include "webfront.h"

#include "viewjson.h"

namespace workplace::web {

void WebFrontEnd::opened(const pm::WindowView &view) { desktop_.modalOpened(view.hwnd, toJson(view), false); }

pm::Input WebFrontEnd::next(const pm::WindowView &view) { return desktop_.modalNext(view.hwnd, toJson(view)); }

void WebFrontEnd::closed(HWND hwnd) { desktop_.modalClosed(hwnd); }

void WebFrontEnd::messageBoxOpened(const pm::MessageBoxView &box) {
    boxes_.push_back(nextBox_++);
    desktop_.modalOpened(boxes_.back(), toJson(box), true);
}

pm::Input WebFrontEnd::nextForMessageBox(const pm::MessageBoxView &box) {
    return desktop_.modalNext(boxes_.empty() ? NULLHANDLE : boxes_.back(), toJson(box));
}

void WebFrontEnd::messageBoxClosed(const pm::MessageBoxView &) {
    if (boxes_.empty()) return;
    desktop_.modalClosed(boxes_.back());
    boxes_.pop_back();
}

void WebFrontEnd::viewOpened(HWND) { desktop_.viewsChanged(); }

void WebFrontEnd::viewClosed(HWND) { desktop_.viewsChanged(); }

} // namespace workplace::web
