/*
** shown.h: what the page was last shown, icon view by icon view: the
** desktop's and each open folder window's, with the objects each showed
** as icons (the slice in sight and its margin).  The desktop honours an
** input that names an icon only when the icon view it is aimed at showed
** that object in the last snapshot the page was sent.
*/
#ifndef WORKPLACE_WEB_SHOWN_H
#define WORKPLACE_WEB_SHOWN_H

#include <map>
#include <utility>
#include <vector>

#include "pmtypes.h"

namespace workplace::web {

class Shown {
public:
    void clear() { views_.clear(); }
    void record(HWND iconView, std::vector<ULONG> handles) { views_[iconView] = std::move(handles); }
    /* Whether the page was shown this icon view at all. */
    bool shows(HWND iconView) const { return views_.contains(iconView); }
    bool at(HWND iconView, ULONG handle) const;

private:
    std::map<HWND, std::vector<ULONG>> views_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_SHOWN_H */
