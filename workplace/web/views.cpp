/*
** views.cpp: recording the frames the window view host opens and closes.
*/
#include "views.h"

#include <algorithm>

namespace workplace::web {

// Keeps a record of each frame the host opens, in opening order, and drops it on closing, so that
// find can lead from a frame to its object and view.
HWND DesktopViews::openView(WPObject *obj, ULONG view, std::string_view title) {
    HWND frame = WindowViewHost::openView(obj, view, title);
    if (frame != NULLHANDLE) open_.push_back(OpenView{frame, obj, view});
    return frame;
}

void DesktopViews::closeView(HWND hwnd) {
    std::erase_if(open_, [hwnd](const OpenView &v) { return v.frame == hwnd; });
    WindowViewHost::closeView(hwnd);
}

const OpenView *DesktopViews::find(HWND frame) const {
    auto it = std::find_if(open_.begin(), open_.end(), [frame](const OpenView &v) { return v.frame == frame; });
    // Points into open_, so do not hold it across openView or closeView.
    return it != open_.end() ? &*it : nullptr;
}

} // namespace workplace::web
