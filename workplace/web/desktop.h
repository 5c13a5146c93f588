/*
** desktop.h: the browser desktop on the shell's thread: what the page is
** shown (the objects, the open windows, the modal dialogs and message
** boxes) and what it asks for (open, pop-up menus and their items, keys
** and clicks for windows, drags).  After every event it pushes what
** changed; the page draws it and decides nothing itself.
*/
#ifndef WORKPLACE_WEB_DESKTOP_H
#define WORKPLACE_WEB_DESKTOP_H

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../host.h"
#include "../loop.h"

namespace workplace::web {

/* Class icons as PNG, made on the shell's thread and served from the
** server's. */
class IconCache {
public:
    /* Makes the class's icon unless it is there already. */
    void ensure(WPObject *obj);
    std::optional<std::string> png(const std::string &className) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> pngs_;
};

class Desktop {
public:
    using Send = std::function<void(std::string message)>;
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
    void handleMenu(const nlohmann::json &message);
    void handleIconKey(const nlohmann::json &message);
    void handleDrag(const nlohmann::json &message, bool drop);
    void publish(bool force = false);
    nlohmann::json state();
    nlohmann::json windowsState();
    void sendModal(const Modal &modal);
    WPObject *object(const nlohmann::json &message, const char *field);
    /* The open view of that frame; nullopt for another window. */
    std::optional<OpenedViews::View> openView(HWND frame) const;
    void makeTopPages();
    int idleTimeout() const;

    EventLoop &loop_;
    IconCache &icons_;
    Send send_;
    Host *host_ = nullptr;
    std::vector<Modal> modals_;
    std::string published_;
    bool dirty_ = true;
    std::chrono::steady_clock::time_point lastInput_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_DESKTOP_H */
