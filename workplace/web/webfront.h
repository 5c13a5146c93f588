/*
** webfront.h: the browser desktop as a front end of the window system.
** Modal dialogs and message boxes are shown on the page and take their
** inputs from it; modeless views are reported to the desktop, which
** pushes them after the event.
*/
#ifndef WORKPLACE_WEB_WEBFRONT_H
#define WORKPLACE_WEB_WEBFRONT_H

#include "desktop.h"
#include "pm/frontend.h"

namespace workplace::web {

class WebFrontEnd : public pm::FrontEnd {
public:
    explicit WebFrontEnd(Desktop &desktop) : desktop_(desktop) {}

    void opened(const pm::WindowView &view) override;
    pm::Input next(const pm::WindowView &view) override;
    void closed(HWND hwnd) override;
    void messageBoxOpened(const pm::MessageBoxView &box) override;
    pm::Input nextForMessageBox(const pm::MessageBoxView &box) override;
    void messageBoxClosed(const pm::MessageBoxView &box) override;
    void viewOpened(HWND frame) override;
    void viewClosed(HWND frame) override;

private:
    Desktop &desktop_;
    /* Message boxes have no window: each gets a number of its own. */
    std::vector<HWND> boxes_;
    HWND nextBox_ = 0xB0000000u;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_WEBFRONT_H */
