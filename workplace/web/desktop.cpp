/*
** desktop.cpp: the browser desktop's state, the page's requests, and the
** loop between events.
*/
#include "desktop.h"

#include <algorithm>
#include <deque>

#include "../text.h"
#include "icons.h"
#include "pm/pointer.h"
#include "prf/autolockup.h"
#include "pmwin.h"
#include "viewjson.h"
#include "wpfolder.h"

namespace workplace::web {
namespace {

using nlohmann::json;

#define WEB_CALL(cls, method, obj) \
    (reinterpret_cast<somTD_##cls##_##method *>(somResolve((SOMObject *)(obj), cls##ClassData.method)))

/* The icon a class names with wpclsQueryIconData, decoded. */
std::optional<Rgba> classIcon(WPObject *obj) {
    SOMClass *cls = WEB_CALL(SOMObject, somGetClass, obj)(obj);
    if (cls == nullptr) return std::nullopt;
    ICONINFO info{};
    info.cb = sizeof info;
    WEB_CALL(M_WPObject, wpclsQueryIconData, cls)(cls, &info);
    if (info.fFormat != ICON_RESOURCE || info.hmod == NULLHANDLE) return std::nullopt;
    HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, info.hmod, info.resid);
    if (pointer == NULLHANDLE) return std::nullopt;
    auto images = pm::pointerImages(pointer);
    WinDestroyPointer(pointer);
    return images ? pointerIcon(*images) : std::nullopt;
}

/* A locked folder shows "<Private>" as its title's second line. */
bool showsLocked(const std::string &title) {
    size_t nl = title.find('\n');
    return nl != std::string::npos && title.compare(nl + 1, std::string::npos, "<Private>") == 0;
}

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

/* ---- Icons ---------------------------------------------------------------- */

void IconCache::ensure(WPObject *obj) {
    std::string name = classOf(obj);
    {
        std::lock_guard guard(mutex_);
        if (pngs_.count(name) != 0) return;
    }
    std::optional<Rgba> image = classIcon(obj);
    std::optional<std::string> png = encodePng(image ? *image : drawnIcon(isFolder(obj)));
    std::lock_guard guard(mutex_);
    pngs_[name] = png.value_or(std::string());
}

std::optional<std::string> IconCache::png(const std::string &className) const {
    std::lock_guard guard(mutex_);
    auto it = pngs_.find(className);
    if (it == pngs_.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

/* ---- State ---------------------------------------------------------------- */

Desktop::Desktop(EventLoop &loop, IconCache &icons, Send send)
    : loop_(loop), icons_(icons), send_(std::move(send)) {}

json Desktop::state() {
    wps::Shell &shell = host_->shell();
    WPFolder *desktop = shell.desktop();
    json objects = json::array();
    std::deque<WPObject *> next{desktop};
    while (!next.empty()) {
        WPObject *folder = next.front();
        next.pop_front();
        for (WPObject *obj : shell.contents(folder)) {
            std::string title = toTerminal(titleOf(obj));
            icons_.ensure(obj);
            objects.push_back({{"h", handleOf(obj)}, {"parent", handleOf(folder)}, {"title", title},
                               {"cls", classOf(obj)}, {"folder", isFolder(obj)}, {"locked", showsLocked(title)}});
            if (isFolder(obj)) next.push_back(obj);
        }
    }
    return {{"t", "state"}, {"desktop", handleOf(desktop)}, {"objects", std::move(objects)},
            {"windows", windowsState()}, {"lockedUp", shell.lockedUp()}};
}

json Desktop::windowsState() {
    json windows = json::array();
    for (const OpenedViews::View &v : host_->openViews()) {
        json w = {{"frame", v.hwnd}, {"h", handleOf(v.obj)}, {"title", toTerminal(titleOf(v.obj))}};
        if (v.view == OPEN_SETTINGS) {
            w["kind"] = "settings";
            w["view"] = toJson(pm::viewOf(v.hwnd));
        } else {
            w["kind"] = isFolder(v.obj) ? "folder" : "object";
        }
        windows.push_back(std::move(w));
    }
    return windows;
}

void Desktop::publish(bool force) {
    if (host_ == nullptr) return;
    std::string now = state().dump();
    if (!force && now == published_) return;
    published_ = now;
    dirty_ = false;
    send_(now);
}

void Desktop::sendModal(const Modal &modal) {
    send_(json{{"t", modal.messageBox ? "msgbox" : "dialog"}, {"hwnd", modal.hwnd}, {"view", modal.view}}.dump());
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
    send_(json{{"t", "closed"}, {"hwnd", hwnd}}.dump());
}

/* ---- What the page asks for ------------------------------------------------ */

std::optional<OpenedViews::View> Desktop::openView(HWND frame) const {
    for (const OpenedViews::View &v : host_->openViews())
        if (v.hwnd == frame) return v;
    return std::nullopt;
}

WPObject *Desktop::object(const json &message, const char *field) {
    auto it = message.find(field);
    if (it == message.end() || !it->is_number_unsigned()) return nullptr;
    return host_->shell().byHandle(it->get<ULONG>());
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
        send_(json{{"t", "active"}, {"frame", to == HWND_DESKTOP ? HWND{0} : to}}.dump());
        return;
    }
    if (!view) return;
    if (in->key == pm::Key::Close) {
        host_->shell().closeView(view->obj, frame);
        return;
    }
    pm::deliverInput(frame, *in);
}

/* The menu runs through the window system (a modal loop of its own);
** the item chosen goes to the object's wpMenuItemSelected. */
void Desktop::handleMenu(const json &message) {
    if (WPObject *obj = object(message, "h")) host_->shell().runPopupMenu(obj);
}

/* Arrows, Home and End among a view's icons (the page says how many it
** lays out in a row); the page focuses the icon reported. */
void Desktop::handleIconKey(const json &message) {
    WPObject *folder = object(message, "folder");
    std::optional<pm::Input> in = inputOf(message);
    if (folder == nullptr || !isFolder(folder) || !in) return;
    std::vector<WPObject *> icons = host_->shell().contents(folder);
    auto at = std::find(icons.begin(), icons.end(), object(message, "h"));
    if (at == icons.end()) return;
    size_t to = pm::iconAfterKey(static_cast<size_t>(at - icons.begin()), icons.size(),
                                 message.value("perRow", size_t{1}), in->key);
    send_(json{{"t", "cursor"}, {"folder", handleOf(folder)}, {"h", handleOf(icons[to])}}.dump());
}

void Desktop::handleDrag(const json &message, bool drop) {
    WPObject *target = object(message, "target");
    std::vector<WPObject *> dragged;
    for (const json &h : message.value("items", json::array()))
        if (h.is_number_unsigned())
            if (WPObject *obj = host_->shell().byHandle(h.get<ULONG>())) dragged.push_back(obj);
    if (target == nullptr || dragged.empty()) return;
    USHORT op = operationOf(message);
    wps::DragResult r = drop ? host_->shell().drag(dragged, target, op) : host_->shell().dragOver(dragged, target, op);
    send_(json{{"t", drop ? "dropped" : "dragover"}, {"seq", message.value("seq", 0)},
               {"answer", answerName(r.answer)}, {"dropped", r.dropped}}.dump());
}

void Desktop::handle(const json &message) {
    std::string type = message.value("t", std::string());
    wps::Shell &shell = host_->shell();
    if (type == "hello") {
        publish(true);
    } else if (type == "open") {
        if (WPObject *obj = object(message, "h")) shell.open(obj);
    } else if (type == "menu") {
        handleMenu(message);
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
