/*
** desktop.h: the browser desktop on the shell's thread: what the page is
** shown (snapshots.h: the desktop's icons and each open view; the modal
** dialogs and message boxes) and what it asks for (open, pop-up menus and
** their items, keys and clicks for windows, drags).  After every event it
** pushes the snapshots that changed; the page draws them and decides
** nothing itself.  A request naming an object is honoured only when the
** page was shown that object at the place it names and the object is
** still there.
*/
#ifndef WORKPLACE_WEB_DESKTOP_H
#define WORKPLACE_WEB_DESKTOP_H

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../host.h"
#include "../loop.h"
#include "iconcache.h"
#include "shown.h"

namespace workplace::web {

class Desktop {
public:
    /* One message for the page; a message with a key replaces the one of
    ** that key that still waits to be written. */
    using Send = std::function<void(std::string message, std::string key)>;
    /* The most objects one drag may name. */
    static constexpr size_t kMaxDragged = 64;

    Desktop(EventLoop &loop, IconCache &icons, Send send);

    /* Runs until SIGINT, SIGTERM or requestStop(); the host then stops. */
    void run(Host &host);

    /* ---- For the front end (modal loops on the shell's thread) ---- */
    void modalOpened(HWND hwnd, nlohmann::json view, bool messageBox);
    /* Waits for the input the page sends for the modal window on top; the
    ** view is sent first when it changed. */
    pm::Input modalNext(HWND hwnd, nlohmann::json view);
    void modalClosed(HWND hwnd);
    /* A modeless window opened or closed: pushed after the event. */
    void viewsChanged() { dirty_ = true; }

private:
    struct Modal {
        HWND hwnd;
        bool messageBox;
        nlohmann::json view;   /* as last sent */
    };

    void handle(const nlohmann::json &message);
    void handleInput(const nlohmann::json &message);
    void handleIconKey(const nlohmann::json &message);
    void handleDrag(const nlohmann::json &message, bool drop);
    void publish(bool force = false);
    void sendModal(const Modal &modal);
    /* The object that message[field] names at the place message[placeField]
    ** names, when the page was shown it there and it is still there, or
    ** the place's own object (the desktop, a window's object); else null. */
    WPObject *shownObject(const nlohmann::json &message, const char *field, const char *placeField);
    /* The folder a place shows: the desktop, or an open folder view's. */
    WPObject *placeFolder(HWND place) const;
    /* The open view of that frame; nullopt for another window. */
    std::optional<OpenedViews::View> openView(HWND frame) const;
    void makeTopPages();
    int idleTimeout() const;

    EventLoop &loop_;
    IconCache &icons_;
    Send send_;
    Host *host_ = nullptr;
    std::vector<Modal> modals_;
    std::map<std::string, std::string> published_;   /* key -> as last sent */
    Shown shown_;
    bool dirty_ = true;
    std::chrono::steady_clock::time_point lastInput_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_DESKTOP_H */
