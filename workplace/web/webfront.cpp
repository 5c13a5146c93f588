/*
** webfront.cpp: the window system's modal loops reaching the page.
*/
#include "webfront.h"

namespace workplace::web {

// Hands the window system's calls on to the desktop, with the window's handle tying together the
// opening, the inputs and the closing of one modal window.
void WebFrontEnd::opened(const pm::WindowView &view) { desktop_.modalOpened(view.hwnd, nullptr); }

pm::Input WebFrontEnd::next(const pm::WindowView &view) { return desktop_.modalNext(view.hwnd); }

void WebFrontEnd::closed(HWND hwnd) { desktop_.modalClosed(hwnd); }

void WebFrontEnd::messageBoxOpened(const pm::MessageBoxView &box) { desktop_.modalOpened(box.hwnd, &box); }

pm::Input WebFrontEnd::nextForMessageBox(const pm::MessageBoxView &box) { return desktop_.modalNext(box.hwnd); }

void WebFrontEnd::messageBoxClosed(const pm::MessageBoxView &box) { desktop_.modalClosed(box.hwnd); }

// The handle is not passed on: opening and closing make the same call, which tells only that the
// views changed.
void WebFrontEnd::viewOpened(HWND) { desktop_.viewsChanged(); }

void WebFrontEnd::viewClosed(HWND) { desktop_.viewsChanged(); }

void WebFrontEnd::alarm(ULONG type) { desktop_.alarm(type); }

void WebFrontEnd::copyText(const std::string &utf8) { desktop_.copied(utf8); }

} // namespace workplace::web
