/*
** outgoing.h: a data file's bytes to the person's side, on the shell's
** thread: the picture of each picture view the page is shown, and
** "Save to computer".  Each is an offer to the server (offers.h) under a
** fresh token that this side makes; the server reads the content file.
** A picture's token stands for one view of one page: it is kept while the
** view is shown with the same contents, withdrawn once it is not (closed,
** under the lock-up's cover, its folder locked) and all are made anew for
** a new page.  A download is one-time, for one minute, and withdrawn after
** any event that leaves its data file inside a locked folder or gone, or
** the desktop locked up.
*/
#ifndef WORKPLACE_WEB_OUTGOING_H
#define WORKPLACE_WEB_OUTGOING_H

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../host.h"
#include "offers.h"

namespace workplace::web {

class Outgoing {
public:
    using Send = std::function<void(std::string message)>;
    explicit Outgoing(Send send) : send_(std::move(send)) {}
    /* Where offers go; none are made until this is set. */
    void offerThrough(Offers *offers) { offers_ = offers; }

    /* A snapshot of every view is made between these two: the URL of each
    ** picture control shown there (empty where none can be made), and the
    ** pictures no longer shown withdrawn. */
    void beginShowing();
    std::string pictureUrl(Host &host, HWND frame, const pm::WindowView &picture);
    void endShowing();
    /* Downloads whose data file is locked away or gone withdrawn. */
    void settle(Host &host);
    /* A new page: every offer goes. */
    void withdrawAll();

    /* "Save to computer": the page is sent a one-time address. */
    void saveToComputer(Host &host, WPObject *obj);

private:
    struct Shown {
        std::string content, token;
        bool seen = false;
    };
    Send send_;
    Offers *offers_ = nullptr;
    std::map<HWND, Shown> pictures_;            /* by view frame */
    struct Download {
        std::string token;
        ULONG handle;   /* the data file's */
        std::chrono::steady_clock::time_point expires;
    };
    std::vector<Download> downloads_;   /* oldest first */
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_OUTGOING_H */
