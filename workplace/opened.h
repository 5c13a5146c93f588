/*
** opened.h: the views of the shell in windows of the window system, with
** a record of which are open in the order they opened, so that the views
** a command opened can be closed when it ends while those it found open
** stay.
*/
#ifndef WORKPLACE_OPENED_H
#define WORKPLACE_OPENED_H

#include <cstdint>
#include <vector>

#include "wps/host/shell.h"

namespace workplace {

class OpenedViews : public wps::ViewHost {
public:
    struct View {
        std::uint64_t serial;
        WPObject *obj;
        HWND hwnd;
        ULONG view;    /* OPEN_* */
    };

    /* Every view opened from now on has this serial or a later one. */
    std::uint64_t mark() const { return next_; }
    /* The views open now that opened at or after the mark, last first. */
    std::vector<View> openedSince(std::uint64_t mark) const;
    bool isOpen(HWND hwnd) const;

    HWND openView(WPObject *obj, ULONG view, std::string_view title) override;
    void closeView(HWND hwnd) override;
    BOOL insertMenuItems(HWND hwndMenu, ULONG position, HMODULE hmod, ULONG menuId, ULONG subMenuId) override;
    ULONG insertSettingsPage(HWND hwndNotebook, const PAGEINFO &page) override;
    std::string shows(HWND view) override;
    std::vector<std::string> settingsTabs(HWND view) override;
    HWND turnToPage(HWND view, std::string_view tab) override;
    bool runPage(HWND view, std::string_view tab) override;
    void refresh() override;
    HWND desktopView(WPFolder *desktop) override;

private:
    wps::WindowViewHost windows_;
    std::vector<View> open_;
    std::uint64_t next_ = 0;
};

} // namespace workplace

#endif /* WORKPLACE_OPENED_H */
