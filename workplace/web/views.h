/*
** views.h: the shell's window views as the browser desktop keeps track
** of them: which object and view each open frame belongs to, in the
** order they opened.
*/
#ifndef WORKPLACE_WEB_VIEWS_H
#define WORKPLACE_WEB_VIEWS_H

#include <vector>

#include "wps/shell.h"

namespace workplace::web {

struct OpenView {
    HWND frame = NULLHANDLE;
    WPObject *obj = nullptr;
    ULONG view = 0;
};

class DesktopViews : public wps::WindowViewHost {
public:
    HWND openView(WPObject *obj, ULONG view, std::string_view title) override;
    void closeView(HWND hwnd) override;

    /* Touched on the shell's thread only. */
    const std::vector<OpenView> &open() const { return open_; }
    const OpenView *find(HWND frame) const;

private:
    std::vector<OpenView> open_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_VIEWS_H */
