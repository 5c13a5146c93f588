/*
** shown.h: what the page was last shown, place by place: the desktop
** (place 0) and each open view (its frame), with the objects each showed
** as icons, in order.  The desktop honours a request only for an object
** recorded at the place the request names (desktop.cpp checks that it is
** still there).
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
    void clear() { places_.clear(); }
    void record(HWND place, std::vector<ULONG> handles) { places_[place] = std::move(handles); }
    bool at(HWND place, ULONG handle) const;
    /* The icons of a place in the order shown; null for a place not shown. */
    const std::vector<ULONG> *icons(HWND place) const;

private:
    std::map<HWND, std::vector<ULONG>> places_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_SHOWN_H */
