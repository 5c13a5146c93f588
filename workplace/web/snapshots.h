/*
** snapshots.h: what the page is shown, one snapshot a place: the window
** layer (the frames on the desktop, bottom first, with their places and
** which is active; a drag of icons in progress; the tone setting), the
** desktop's icon view and each open view (a folder's icon view, a
** Settings notebook's window, a data file's contents, another object's title).  An icon view is
** what the window system shows of it at its size and scroll position:
** the icons in sight and a margin, never the whole folder.  Each is
** pushed on its own and replaces a waiting older one of its place.
** Nothing of a folder is in them but its icon and title unless a view of
** it is open (a locked folder has none), and while the desktop is locked
** up nothing but the lock-up's own modal windows over the cover (a dialog
** left open beneath it is not shown).
*/
#ifndef WORKPLACE_WEB_SNAPSHOTS_H
#define WORKPLACE_WEB_SNAPSHOTS_H

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../host.h"
#include "iconcache.h"

namespace workplace::web {

struct Snapshot {
    std::string key;               /* "layer", "desktop", or "view:" and the frame */
    HWND place = 0;                /* 0 the desktop, else the view's frame */
    HWND icons = 0;                /* the place's icon view (or a text's field, sized by the page), 0 for none */
    std::vector<ULONG> handles;    /* the objects it showed as icons, in order */
    nlohmann::json message;
};

/* The windows shown over the cover while the desktop is locked up. */
using OverCover = std::vector<HWND>;
/* The address the page draws a picture control of a view's frame from
** (outgoing.h); empty for none. */
using PictureUrl = std::function<std::string(HWND frame, const pm::WindowView &picture)>;
/* The layer alone: cheap, for the inputs of a dialog. */
Snapshot layerSnapshot(Host &host, const OverCover &overCover);
/* The layer, the desktop's icons, then each open view in the order they
** opened.  Makes the icons of the classes shown.  A data file's view is
** its controls, a picture control with its address. */
std::vector<Snapshot> snapshots(Host &host, IconCache &icons, const OverCover &overCover, const PictureUrl &pictureUrl);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_SNAPSHOTS_H */
