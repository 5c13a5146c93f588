/*
** webfront.h: the browser desktop as a front end of the window system.
** Modal dialogs, menus and message boxes are shown on the page and take
** their inputs from it; modeless views are reported to the desktop, which
** pushes them after the event; the alarm and text copied out of a field
** reach the page.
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
    void alarm(ULONG type) override;
    void copyText(const std::string &utf8) override;

private:
    Desktop &desktop_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_WEBFRONT_H */
