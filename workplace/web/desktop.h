/*
** desktop.h: the browser desktop on the shell's thread: what the page is
** shown (snapshots.h: the window layer, the desktop's icons and each open
** view; the modal dialogs, message boxes and menus) and what the person
** did there, handed to the window system as its inputs (pm::deliverInput
** for the desktop and the views' frames, the modal loops' next() for the
** window that runs modally).  After every event it pushes the snapshots
** that changed; the page draws them and decides nothing itself.  An input
** is taken only for a window the page was shown: a control of the window
** it names, an icon view it was shown (a drag crosses views), an icon
** that view showed.
**
** One dispatcher (step) takes every message of the page, parsed once,
** and the loop's timers, whether a modal loop runs or not: between events
** an input goes to the window system (pm::deliverInput); inside a modal
** loop it is that loop's input when it is for the window on top, and
** dropped otherwise.  What the page shows (Sized, Scrolled), a new page
** (hello) and the tone are taken either way.  The idle lock-up fires
** inside a modal loop too: it covers at once and runs above the dialog
** that is open, and while locked up nothing but the cover and the
** lock-up's own windows reaches the page.  The commands of the home's
** socket are the loop's too (serving.h).
*/
#ifndef WORKPLACE_WEB_DESKTOP_H
#define WORKPLACE_WEB_DESKTOP_H

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

/* The JSON type by name only: its body is compiled where messages are
** built and read (desktop.cpp), not in every file that runs a desktop. */
#include <nlohmann/json_fwd.hpp>

#include "../host.h"
#include "../loop.h"
#include "iconcache.h"
#include "incoming.h"
#include "outgoing.h"
#include "shown.h"

namespace workplace::web {

class Desktop : public ComputerFiles {
public:
    /* One message for the page; a message with a key replaces the one of
    ** that key that still waits to be written.  Any thread. */
    using Send = std::function<void(std::string message, std::string key)>;

    Desktop(EventLoop &loop, IconCache &icons, Send send);

    /* Files the page brings in (incoming.h) are granted there. */
    Incoming &incoming() { return incoming_; }
    /* Pictures and downloads (outgoing.h) are offered there. */
    Outgoing &outgoing() { return outgoing_; }

    /* The page's way to the person's computer: its file picker for a
    ** folder, a download of a data file. */
    void pickFiles(WPFolder *folder) override;
    void saveToComputer(WPObject *dataFile) override;

    /* Runs until SIGINT, SIGTERM or requestStop(); the host then stops. */
    void run(Host &host);

    /* ---- For the front end (modal loops on the shell's thread) ---- */
    /* A dialog or menu (`box` null) or a message box (its title, text and
    ** style) starts its modal loop. */
    void modalOpened(HWND hwnd, const pm::MessageBoxView *box);
    /* Waits for the input the page sends for the modal window on top; its
    ** view is sent first when it changed. */
    pm::Input modalNext(HWND hwnd);
    void modalClosed(HWND hwnd);
    /* A modeless window opened or closed: pushed after the event. */
    void viewsChanged() { dirty_ = true; }
    /* WinAlarm sounded (any thread): the page shows it and plays a tone. */
    void alarm(ULONG type);
    /* Text copied out of an entry field, for the page's clipboard. */
    void copied(const std::string &utf8);

private:
    struct Modal {
        HWND hwnd;
        bool messageBox;
        std::string title, text;   /* a message box's */
        ULONG style = 0;
        std::string sent;          /* as last sent */
    };

    /* The one dispatcher: waits for the next message or timer, between
    ** events (`modal` null) or inside the modal loop of `modal`, and deals
    ** with it.  The input for `modal` when that is what came; nullopt
    ** otherwise, `stop` set when the loop ends. */
    std::optional<pm::Input> step(HWND modal, bool &stop);
    std::optional<pm::Input> dispatch(const nlohmann::json &message, HWND modal);
    /* The windows the page may be shown over the lock-up's cover. */
    std::vector<HWND> overCover() const;
    void publish(bool force = false);
    void publishLayer();
    void send(const std::string &key, std::string text, bool force);
    nlohmann::json modalView(const Modal &modal) const;
    void sendModal(Modal &modal, bool force = false);
    /* The page's input for the window `root` (0: the desktop's icon view),
    ** when every window and icon it names is one the page was shown
    ** there; nullopt otherwise. */
    std::optional<pm::Input> checkedInput(const nlohmann::json &message, HWND root) const;
    /* What the page shows of the desktop and of an icon view (Sized,
    ** Scrolled): taken at any time, a dialog running or not.  True when
    ** the message was one. */
    bool shownSize(const nlohmann::json &message);
    /* The open view of that frame; nullopt for another window. */
    std::optional<OpenedViews::View> openView(HWND frame) const;
    void makeTopPages();
    /* Until the idle lock-up is due; -1 for never (none set, or locked
    ** up already). */
    int idleTimeout() const;
    void idleLockUp();

    EventLoop &loop_;
    IconCache &icons_;
    Send send_;
    Host *host_ = nullptr;
    std::vector<Modal> modals_;
    /* While locked up: the first of modals_ that is the lock-up's own;
    ** those beneath it are not shown. */
    std::optional<size_t> lockupBase_;
    std::map<std::string, std::string> published_;   /* key -> as last sent */
    Shown shown_;
    bool dirty_ = true;
    bool pointerSince_ = false;   /* the last input of a dialog was the pointer's */
    std::chrono::steady_clock::time_point lastInput_;
    Incoming incoming_;
    Outgoing outgoing_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_DESKTOP_H */
