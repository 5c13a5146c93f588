/*
** incoming.h: files the page brings in, on the shell's thread.  The page
** asks for one upload naming the window it was dropped on (a folder's
** open view, or 0 for the desktop) or the folder's icon it was dropped on, the file's name and size; the shell
** refuses at once a window it does not show, a folder that is locked (or
** is in one) and a size over the limit (settings.h), else makes an empty
** part file in the home and has the server grant the upload (uploads.h).
** The server writes the pieces there and syncs the whole; only then is the
** shell asked (a message through the loop) to commit the data file's row,
** in the folder, titled by the name, unless the folder went or was locked
** meanwhile.  Messages are taken between events only, never while a
** dialog runs.  An upload dropped before that removes its part file; one
** that a kill cut short is swept at the next start.
*/
#ifndef WORKPLACE_WEB_INCOMING_H
#define WORKPLACE_WEB_INCOMING_H

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "../host.h"
#include "../loop.h"
#include "uploads.h"

namespace workplace::web {

class Incoming {
public:
    using Send = std::function<void(std::string message)>;
    using Grant = std::function<std::optional<std::string>(UploadSink sink)>;
    using Cancel = std::function<void(std::string id)>;

    Incoming(EventLoop &loop, Send send) : loop_(loop), send_(std::move(send)) {}
    /* Where uploads are granted; none are until this is set. */
    void grantThrough(Grant grant, Cancel cancel) {
        grant_ = std::move(grant);
        cancel_ = std::move(cancel);
    }

    /* Whether the page was shown that object as an icon in that icon view. */
    using ShownIcon = std::function<bool(HWND iconView, ULONG handle)>;

    /* Takes a message about uploads ("upload", "upload-cancel", and the
    ** server's "uploaded"); false for any other.  A file dropped onto an
    ** icon goes into that folder, when the page was shown the icon. */
    bool handle(Host &host, const nlohmann::json &message, const ShownIcon &shown);

    struct Finished;

private:
    struct Pending {
        ULONG folder;            /* the folder's handle, found again at the end */
        std::string title;       /* UTF-8 */
        std::shared_ptr<Finished> finished;
    };

    void ask(Host &host, const nlohmann::json &message, const ShownIcon &shown);
    void commit(Host &host, const std::string &id);
    /* The folder the page names by a window: the desktop for 0, else a
    ** folder's open view; null for any other. */
    WPFolder *folderOfWindow(Host &host, HWND frame) const;

    EventLoop &loop_;
    Send send_;
    Grant grant_;
    Cancel cancel_;
    std::map<std::string, Pending> pending_;   /* upload id -> */
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_INCOMING_H */
