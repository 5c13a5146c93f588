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
** meanwhile.  While a dialog runs nothing new is taken: an ask is refused
** at once ("a dialog is open on the desktop"), before a byte is sent; an
** upload already under way goes on, and its row is committed once the
** dialog has ended (settle); a cancel is taken at any time.  An upload
** dropped before its commit removes its part file; one that a kill cut
** short is swept at the next start.
**
** "~Add files..." of a folder's menu asks the page to pick files for that
** folder (pick): the page is sent a pick id, which its file picker's asks
** then name instead of a window, as a drop names the window.
*/
#ifndef WORKPLACE_WEB_INCOMING_H
#define WORKPLACE_WEB_INCOMING_H

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    bool handle(Host &host, const nlohmann::json &message, const ShownIcon &shown, bool dialogOpen);
    /* Commits the uploads that became whole while a dialog ran; between
    ** events. */
    void settle(Host &host);
    /* Has the page's file picker opened for the folder. */
    void pick(WPFolder *folder);

    struct Finished;

private:
    struct Pending {
        ULONG folder;            /* the folder's handle, found again at the end */
        std::string title;       /* UTF-8 */
        std::shared_ptr<Finished> finished;
    };

    void ask(Host &host, const nlohmann::json &message, const ShownIcon &shown, bool dialogOpen);
    /* The folder a pick id names; null for none. */
    WPFolder *pickedFolder(Host &host, const std::string &id) const;
    void commit(Host &host, const std::string &id);
    /* The folder the page names by a window: the desktop for 0, else a
    ** folder's open view; null for any other. */
    WPFolder *folderOfWindow(Host &host, HWND frame) const;

    EventLoop &loop_;
    Send send_;
    Grant grant_;
    Cancel cancel_;
    std::map<std::string, Pending> pending_;   /* upload id -> */
    /* The last few picks: their ids and the folders' handles. */
    static constexpr std::size_t kPicks = 4;
    std::vector<std::pair<std::string, ULONG>> picks_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_INCOMING_H */
