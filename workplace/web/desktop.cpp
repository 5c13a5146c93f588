/*
** desktop.cpp: pushing the snapshots, the page's requests (each checked
** against what the page was shown), and the loop between events.
*/
#include "desktop.h"

#include <algorithm>

#include "../text.h"
#include "prf/autolockup.h"
#include "pmwin.h"
#include "snapshots.h"
#include "viewjson.h"
#include "wpfolder.h"

namespace workplace::web {
namespace {

using nlohmann::json;

USHORT operationOf(const json &message) {
    std::string op = message.value("op", std::string("default"));
    if (op == "copy") return DO_COPY;
    if (op == "link") return DO_LINK;
    if (op == "move") return DO_MOVE;
    return DO_DEFAULT;
}

const char *answerName(USHORT answer) {
    switch (answer) {
    case DOR_DROP: return "drop";
    case DOR_NODROPOP: return "nodropop";
    case DOR_NEVERDROP: return "neverdrop";
    default: return "nodrop";
    }
}

} // namespace

/* ---- State ---------------------------------------------------------------- */

Desktop::Desktop(EventLoop &loop, IconCache &icons, Send send)
    : loop_(loop), icons_(icons), send_(std::move(send)) {}

void Desktop::publish(bool force) {
    if (host_ == nullptr) return;
    std::map<std::string, std::string> sent;
    shown_.clear();
    for (Snapshot &s : snapshots(*host_, icons_)) {
        shown_.record(s.place, std::move(s.handles));
        std::string text = s.message.dump();
        auto before = published_.find(s.key);
        if (force || before == published_.end() || before->second != text) send_(text, s.key);
        sent.emplace(std::move(s.key), std::move(text));
    }
    published_ = std::move(sent);
    dirty_ = false;
}

void Desktop::sendModal(const Modal &modal) {
    send_(json{{"t", modal.messageBox ? "msgbox" : "dialog"}, {"hwnd", modal.hwnd}, {"view", modal.view}}.dump(),
          "modal:" + std::to_string(modal.hwnd));
}

/* ---- Modal windows -------------------------------------------------------- */

void Desktop::modalOpened(HWND hwnd, json view, bool messageBox) {
    publish();
    modals_.push_back(Modal{hwnd, messageBox, std::move(view)});
    sendModal(modals_.back());
}

pm::Input Desktop::modalNext(HWND hwnd, json view) {
    if (!modals_.empty() && modals_.back().hwnd == hwnd && view != modals_.back().view) {
        modals_.back().view = std::move(view);
        sendModal(modals_.back());
    }
    /* The desktop behind is pushed again only when a view came or went:
    ** a key in a dialog costs one view, not the whole desktop. */
    if (dirty_) publish();
    std::string text;
    for (;;) {
        if (loop_.waitModal(text) == EventLoop::Woken::Stop) return pm::Input::of(pm::Key::EndOfInput);
        json message = json::parse(text, nullptr, false);
        if (!message.is_object()) continue;
        try {
            std::string type = message.value("t", std::string());
            if (type == "hello") {
                /* A new page: everything again, the modal windows in order. */
                publish(true);
                for (const Modal &m : modals_) sendModal(m);
                continue;
            }
            /* System-modal: what is not for the window on top is dropped. */
            if (type != "input" || message.value("root", HWND{0}) != hwnd) continue;
            if (auto in = inputOf(message)) {
                lastInput_ = std::chrono::steady_clock::now();
                return *in;
            }
        } catch (const json::exception &) {
            /* A message of the wrong shape does nothing. */
        }
    }
}

void Desktop::modalClosed(HWND hwnd) {
    std::erase_if(modals_, [hwnd](const Modal &m) { return m.hwnd == hwnd; });
    send_(json{{"t", "closed"}, {"hwnd", hwnd}}.dump(), {});
}

/* ---- What the page asks for ------------------------------------------------ */

std::optional<OpenedViews::View> Desktop::openView(HWND frame) const {
    for (const OpenedViews::View &v : host_->openViews())
        if (v.hwnd == frame) return v;
    return std::nullopt;
}

WPObject *Desktop::placeFolder(HWND place) const {
    if (place == 0) return host_->shell().desktop();
    std::optional<OpenedViews::View> v = openView(place);
    return v && v->view != OPEN_SETTINGS && isFolder(v->obj) ? v->obj : nullptr;
}

WPObject *Desktop::shownObject(const json &message, const char *field, const char *placeField) {
    auto named = message.find(field);
    auto at = message.find(placeField);
    if (named == message.end() || !named->is_number_unsigned() || at == message.end() || !at->is_number_unsigned())
        return nullptr;
    if (host_->shell().lockedUp()) return nullptr;
    ULONG handle = named->get<ULONG>();
    HWND place = at->get<HWND>();
    if (place == 0) {
        WPFolder *desktop = host_->shell().desktop();
        if (desktop != nullptr && handle == handleOf(desktop)) return desktop;
    } else if (std::optional<OpenedViews::View> v = openView(place); v && handle == handleOf(v->obj)) {
        return v->obj;
    }
    if (!shown_.at(place, handle)) return nullptr;
    /* Still where it was shown: a move since is not acted on. */
    WPObject *obj = host_->shell().byHandle(handle);
    WPObject *folder = placeFolder(place);
    return obj != nullptr && folder != nullptr && folderOf(obj) == folder ? obj : nullptr;
}

void Desktop::handleInput(const json &message) {
    HWND frame = message.value("root", HWND{0});
    std::optional<OpenedViews::View> view = openView(frame);
    std::optional<pm::Input> in = inputOf(message);
    if (!in) return;
    /* F6 from the desktop (root 0) or a window: the page shows the
    ** window the window system switched to (0 the desktop). */
    if (in->key == pm::Key::F6) {
        HWND to = pm::switchWindow(view ? frame : HWND_DESKTOP, in->modifiers);
        send_(json{{"t", "active"}, {"frame", to == HWND_DESKTOP ? HWND{0} : to}}.dump(), "active");
        return;
    }
    if (!view) return;
    if (in->key == pm::Key::Close) {
        host_->shell().closeView(view->obj, frame);
        return;
    }
    pm::deliverInput(frame, *in);
}

/* Arrows, Home and End among a place's icons as the page was shown them
** (it says how many it lays out in a row); it focuses the icon reported. */
void Desktop::handleIconKey(const json &message) {
    std::optional<pm::Input> in = inputOf(message);
    if (!in || shownObject(message, "h", "in") == nullptr) return;
    HWND place = message["in"].get<HWND>();
    const std::vector<ULONG> *icons = shown_.icons(place);
    if (icons == nullptr) return;
    auto at = std::find(icons->begin(), icons->end(), message["h"].get<ULONG>());
    if (at == icons->end()) return;
    size_t to = pm::iconAfterKey(static_cast<size_t>(at - icons->begin()), icons->size(),
                                 message.value("perRow", size_t{1}), in->key);
    send_(json{{"t", "cursor"}, {"in", place}, {"h", (*icons)[to]}}.dump(), "cursor");
}

void Desktop::handleDrag(const json &message, bool drop) {
    auto refuse = [&] {
        send_(json{{"t", drop ? "dropped" : "dragover"}, {"seq", message.value("seq", 0)},
                   {"answer", answerName(DOR_NEVERDROP)}, {"dropped", false}}.dump(),
              drop ? std::string() : "dragover");
    };
    WPObject *target = shownObject(message, "target", "to");
    auto items = message.find("items");
    if (target == nullptr || items == message.end() || !items->is_array()) return refuse();
    /* Each object once, however often the message names it. */
    std::vector<WPObject *> dragged;
    for (const json &h : *items) {
        WPObject *obj = shownObject(json{{"h", h}, {"in", message.value("from", json())}}, "h", "in");
        if (obj == nullptr) return refuse();
        if (std::find(dragged.begin(), dragged.end(), obj) != dragged.end()) continue;
        if (dragged.size() == kMaxDragged) return refuse();
        dragged.push_back(obj);
    }
    if (dragged.empty()) return refuse();
    USHORT op = operationOf(message);
    wps::DragResult r = drop ? host_->shell().drag(dragged, target, op) : host_->shell().dragOver(dragged, target, op);
    send_(json{{"t", drop ? "dropped" : "dragover"}, {"seq", message.value("seq", 0)},
               {"answer", answerName(r.answer)}, {"dropped", r.dropped}}.dump(),
          drop ? std::string() : "dragover");
}

void Desktop::handle(const json &message) {
    std::string type = message.value("t", std::string());
    wps::Shell &shell = host_->shell();
    if (type == "hello") {
        publish(true);
    } else if (type == "open") {
        if (WPObject *obj = shownObject(message, "h", "in")) shell.open(obj);
    } else if (type == "menu") {
        /* The menu runs through the window system (a modal loop of its
        ** own); the item chosen goes to the object's wpMenuItemSelected. */
        if (WPObject *obj = shownObject(message, "h", "in")) shell.runPopupMenu(obj);
    } else if (type == "input") {
        handleInput(message);
    } else if (type == "iconkey") {
        handleIconKey(message);
    } else if (type == "tab") {
        HWND frame = message.value("frame", HWND{0});
        if (!openView(frame)) return;
        shell.turnToPage(frame, toShell(message.value("tab", std::string())));
        pm::refreshFocus(frame);
    } else if (type == "dragover" || type == "drop") {
        handleDrag(message, type == "drop");
    }
}

/* A Settings notebook opens on its first page, and a page turned to from
** the keyboard is made when it first shows. */
void Desktop::makeTopPages() {
    for (const OpenedViews::View &v : host_->openViews()) {
        if (v.view != OPEN_SETTINGS || !openView(v.hwnd)) continue;
        pm::WindowView shown = pm::viewOf(v.hwnd);
        std::vector<std::string> tabs = host_->shell().settingsTabs(v.hwnd);
        for (const auto &notebook : shown.children) {
            for (size_t i = 0; i < notebook.children.size() && i < tabs.size(); ++i) {
                const pm::WindowView &page = notebook.children[i];
                if (!page.topPage || !page.children.empty()) continue;
                host_->shell().turnToPage(v.hwnd, tabs[i]);
                pm::refreshFocus(v.hwnd);
            }
        }
    }
}

/* Until the desktop locks itself (a lock-up without a password set does
** nothing); -1 when it never does. */
int Desktop::idleTimeout() const {
    ULONG minutes = prf::autoLockupMinutes();
    if (minutes == 0) return -1;
    auto due = lastInput_ + std::chrono::minutes(minutes);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

void Desktop::run(Host &host) {
    host_ = &host;
    lastInput_ = std::chrono::steady_clock::now();
    publish(true);
    host.resumeLockUp();
    std::string text;
    for (;;) {
        EventLoop::Woken woken = loop_.waitEvent(text, idleTimeout());
        if (woken == EventLoop::Woken::Stop) break;
        if (woken == EventLoop::Woken::Timeout) {
            host.shell().lockUp();
            lastInput_ = std::chrono::steady_clock::now();
        }
        if (woken == EventLoop::Woken::Message) {
            lastInput_ = std::chrono::steady_clock::now();
            json message = json::parse(text, nullptr, false);
            if (message.is_object()) {
                try {
                    handle(message);
                } catch (const json::exception &) {
                    /* A message of the wrong shape does nothing. */
                }
            }
        }
        host.endOfEvent();
        makeTopPages();
        publish();
    }
}

} // namespace workplace::web
