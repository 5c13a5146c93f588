/*
** desktop.cpp: pushing the snapshots, the page's inputs (each checked
** against what the page was shown), and the loop between events.
*/
#include "desktop.h"

#include <algorithm>

#include "../text.h"
#include "pmwin.h"
#include "../settings.h"
#include "snapshots.h"
#include "viewjson.h"

namespace workplace::web {
namespace {

using nlohmann::json;

/* Whether `inner` is `outer` or lies inside it. */
bool within(HWND inner, HWND outer) {
    for (int depth = 0; inner != NULLHANDLE && depth < 64; ++depth) {
        if (inner == outer) return true;
        HWND parent = WinQueryWindow(inner, QW_PARENT);
        if (parent == inner) break;
        inner = parent;
    }
    return false;
}

bool isPointerMove(pm::Key key) { return key == pm::Key::PointerMove || key == pm::Key::PointerUp; }

bool isPointer(pm::Key key) {
    return isPointerMove(key) || key == pm::Key::PointerDown || key == pm::Key::PointerDouble || key == pm::Key::ContextMenu;
}

} // namespace

/* ---- State ---------------------------------------------------------------- */

Desktop::Desktop(EventLoop &loop, IconCache &icons, Send send)
    : loop_(loop), icons_(icons), send_(std::move(send)), incoming_(loop, [this](std::string m) { send_(std::move(m), {}); }) {}

void Desktop::send(const std::string &key, std::string text, bool force) {
    auto before = published_.find(key);
    if (!force && before != published_.end() && before->second == text) return;
    send_(text, key);
    published_[key] = std::move(text);
}

void Desktop::publish(bool force) {
    if (host_ == nullptr) return;
    std::map<std::string, std::string> before = std::move(published_);
    published_.clear();
    shown_.clear();
    for (Snapshot &s : snapshots(*host_, icons_)) {
        if (s.icons != NULLHANDLE) shown_.record(s.icons, std::move(s.handles));
        std::string text = s.message.dump();
        auto was = before.find(s.key);
        if (force || was == before.end() || was->second != text) send_(text, s.key);
        published_.emplace(std::move(s.key), std::move(text));
    }
    dirty_ = false;
}

void Desktop::publishLayer() {
    if (host_ == nullptr) return;
    Snapshot layer = layerSnapshot(*host_);
    send(layer.key, layer.message.dump(), false);
}

json Desktop::modalView(const Modal &modal) const {
    json m = {{"t", modal.messageBox ? "msgbox" : "dialog"}, {"hwnd", modal.hwnd}, {"view", toJson(pm::viewOf(modal.hwnd))}};
    if (modal.messageBox) {
        m["title"] = modal.title;
        m["text"] = modal.text;
        m["style"] = modal.style;
    }
    return m;
}

void Desktop::sendModal(Modal &modal, bool force) {
    std::string text = modalView(modal).dump();
    if (!force && text == modal.sent) return;
    modal.sent = text;
    send_(std::move(text), "modal:" + std::to_string(modal.hwnd));
}

void Desktop::alarm(ULONG type) { send_(json{{"t", "alarm"}, {"type", type}}.dump(), {}); }

void Desktop::copied(const std::string &utf8) { send_(json{{"t", "copied"}, {"text", utf8}}.dump(), {}); }

/* ---- What the page asks for ------------------------------------------------ */

std::optional<OpenedViews::View> Desktop::openView(HWND frame) const {
    for (const OpenedViews::View &v : host_->openViews())
        if (v.hwnd == frame) return v;
    return std::nullopt;
}

std::optional<pm::Input> Desktop::checkedInput(const json &message, HWND root) const {
    std::optional<pm::Input> in = inputOf(message);
    if (!in) return std::nullopt;
    HWND window = root != 0 ? root : host_->shell().desktopView();
    if (window == NULLHANDLE) return std::nullopt;
    if (in->target != NULLHANDLE && !within(in->target, window)) {
        /* A pointer held down goes on over other views (a drag). */
        if (!isPointerMove(in->key) || !shown_.shows(in->target)) return std::nullopt;
    }
    /* An icon named in an icon view is one that view showed. */
    bool onItem = in->hit == pm::Hit::Item || in->hit == pm::Hit::ItemText;
    if (onItem && shown_.shows(in->target) && !shown_.at(in->target, in->item)) return std::nullopt;
    return in;
}

bool Desktop::shownSize(const json &message) {
    std::optional<pm::Input> in = inputOf(message);
    if (!in || (in->key != pm::Key::Sized && in->key != pm::Key::Scrolled)) return false;
    if (in->key == pm::Key::Sized && in->target == NULLHANDLE) {
        pm::setDesktopSize(in->x, in->y);
    } else if (shown_.shows(in->target)) {
        HWND desktopIcons = host_->shell().desktopView();
        HWND frame = in->target == desktopIcons ? HWND_DESKTOP : WinQueryWindow(in->target, QW_PARENT);
        pm::deliverInput(frame, *in);
    }
    return true;
}

void Desktop::handle(const json &message) {
    std::string type = message.value("t", std::string());
    wps::Shell &shell = host_->shell();
    if (type == "hello") {
        publish(true);
    } else if (type == "input") {
        if (shownSize(message)) return;
        HWND root = message.value("root", HWND{0});
        if (root != 0 && !openView(root)) return;
        if (std::optional<pm::Input> in = checkedInput(message, root)) pm::deliverInput(root != 0 ? root : HWND_DESKTOP, *in);
    } else if (type == "tab") {
        HWND frame = message.value("frame", HWND{0});
        if (!openView(frame)) return;
        shell.turnToPage(frame, toShell(message.value("tab", std::string())));
        pm::refreshFocus(frame);
    } else if (type == "tone") {
        setAlarmTone(message.value("on", true));
    } else {
        incoming_.handle(*host_, message, [this](HWND view, ULONG handle) { return shown_.at(view, handle); });
    }
}

/* ---- Modal windows -------------------------------------------------------- */

void Desktop::modalOpened(HWND hwnd, const pm::MessageBoxView *box) {
    publish();
    Modal m{hwnd, box != nullptr, {}, {}, 0, {}};
    if (box != nullptr) m.title = box->title, m.text = box->text, m.style = box->style;
    modals_.push_back(std::move(m));
    sendModal(modals_.back(), true);
}

pm::Input Desktop::modalNext(HWND hwnd) {
    if (!modals_.empty() && modals_.back().hwnd == hwnd) sendModal(modals_.back());
    /* The desktop behind is pushed again only when a view came or went,
    ** the layer only after the pointer (a dialog moved by its title bar):
    ** a key in a dialog costs its own view alone. */
    if (dirty_) publish();
    else if (pointerSince_) publishLayer();
    pointerSince_ = false;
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
                for (Modal &m : modals_) sendModal(m, true);
                continue;
            }
            if (type == "tone") {
                setAlarmTone(message.value("on", true));
                publishLayer();
                continue;
            }
            if (type != "input") continue;
            if (shownSize(message)) {
                publish();
                if (!modals_.empty()) sendModal(modals_.back());
                continue;
            }
            /* System-modal: what is not for the window on top is dropped. */
            if (message.value("root", HWND{0}) != hwnd) continue;
            if (std::optional<pm::Input> in = checkedInput(message, hwnd)) {
                lastInput_ = std::chrono::steady_clock::now();
                pointerSince_ = isPointer(in->key);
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

/* ---- The loop between events ----------------------------------------------- */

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
    ULONG minutes = autoLockupMinutes();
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
