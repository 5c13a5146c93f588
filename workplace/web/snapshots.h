/*
** snapshots.h: what the page is shown, one snapshot a place: the desktop
** (its icons and the frames of the windows open) and each open view (a
** folder's icons, a Settings notebook's window view, another object's
** title).  Each is pushed on its own and replaces a waiting older one of
** its place.  Nothing of a folder is in them but its icon and title
** unless a view of it is open (a locked folder has none), and nothing at
** all while the desktop is locked up.
*/
#ifndef WORKPLACE_WEB_SNAPSHOTS_H
#define WORKPLACE_WEB_SNAPSHOTS_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../host.h"
#include "iconcache.h"

namespace workplace::web {

struct Snapshot {
    std::string key;               /* "desktop", or "view:" and the frame */
    HWND place = 0;                /* 0 the desktop, else the view's frame */
    std::vector<ULONG> handles;    /* the objects shown as icons, in order */
    nlohmann::json message;
};

/* The desktop's snapshot first, then one for each open view in the order
** they opened.  Makes the icons of the classes shown. */
std::vector<Snapshot> snapshots(Host &host, IconCache &icons);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_SNAPSHOTS_H */
