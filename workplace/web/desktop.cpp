/*
** desktop.cpp: pushing the snapshots, the page's inputs (each checked
** against what the page was shown), and the loop between events.
*/
#include "desktop.h"

#include <algorithm>

#include <nlohmann/json.hpp>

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
    // The walk goes up from inner by QW_PARENT and ends at a null handle, at a window that is its
    // own parent, or after 64 steps, so that no chain of handles can hold the shell's thread here.
    for (int depth = 0; inner != NULLHANDLE && depth < 64; ++depth) {
        if (inner == outer) return true;
        HWND parent = WinQueryWindow(inner, QW_PARENT);
        if (parent == inner) break;
        inner = parent;
    }
    return false;
}

// The two keys of a drag under way: checkedInput lets these alone reach a view other than the one
// the message names.
bool isPointerMove(pm::Key key) { return key == pm::Key::PointerMove || key == pm::Key::PointerUp; }

bool isPointer(pm::Key key) {
    return isPointerMove(key) || key == pm::Key::PointerDown || key == pm::Key::PointerDouble || key == pm::Key::ContextMenu;
}

} // namespace

/* ---- State ---------------------------------------------------------------- */

Desktop::Desktop(EventLoop &loop, IconCache &icons, Send send)
    : loop_(loop), icons_(icons), send_(std::move(send)), incoming_(loop, [this](std::string m) { send_(std::move(m), {}); }),
      outgoing_([this](std::string m) { send_(std::move(m), {}); }) {}

void Desktop::pickFiles(WPFolder *folder) {
    if (host_ != nullptr) incoming_.pick(folder);
}

void Desktop::saveToComputer(WPObject *dataFile) {
    if (host_ != nullptr) outgoing_.saveToComputer(*host_, dataFile);
}

// For a single key: the other entries of published_ stay as they are, where publish() builds the
// whole map anew.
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
    /* What is no longer shown, or is locked away, is served no more. */
    outgoing_.settle(*host_);
    outgoing_.beginShowing();
    std::vector<Snapshot> all = snapshots(*host_, icons_, overCover(), [this](HWND frame, const pm::WindowView &picture) {
        return outgoing_.pictureUrl(*host_, frame, picture);
    });
    outgoing_.endShowing();
    for (Snapshot &s : all) {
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
    Snapshot layer = layerSnapshot(*host_, overCover());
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

// The handle is part of the key, so a newer view of one dialog takes the place of its own waiting
// one and never that of a dialog beneath it.
void Desktop::sendModal(Modal &modal, bool force) {
    std::string text = modalView(modal).dump();
    if (!force && text == modal.sent) return;
    modal.sent = text;
    send_(std::move(text), "modal:" + std::to_string(modal.hwnd));
}

// Sent without a key, so that a second alarm does not replace one still waiting. It touches no
// state of the desktop but send_, which any thread may call.
void Desktop::alarm(ULONG type) { send_(json{{"t", "alarm"}, {"type", type}}.dump(), {}); }

void Desktop::copied(const std::string &utf8) { send_(json{{"t", "copied"}, {"text", utf8}}.dump(), {}); }

/* ---- What the page asks for ------------------------------------------------ */

std::optional<OpenedViews::View> Desktop::openView(HWND frame) const {
    for (const OpenedViews::View &v : host_->openViews())
        if (v.hwnd == frame) return v;
    return std::nullopt;
}

// The target must be the window of `root` or lie inside it; a null target passes, as it names no
// control. For root 0 the window is the desktop's icon view, and without one nothing is taken.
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
    // Judged by the last publish(), not by the folder as it is now. A target that shown_ does not
    // know as an icon view has no list to compare with.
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
    dirty_ = true;   /* what the view shows changed */
    return true;
}

std::optional<pm::Input> Desktop::step(HWND modal, bool &stop) {
    std::string text;
    /* A finger held still is answered by the clock: the wait ends by the
    ** window system's next deadline too. */
    int wait = idleTimeout();
    std::optional<std::chrono::steady_clock::time_point> due = pm::nextInputDeadline();
    if (due) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
        int ms = static_cast<int>(std::max<long long>(0, left.count()));
        if (wait < 0 || ms < wait) wait = ms;
    }
    EventLoop::Woken woken = modal != NULLHANDLE ? loop_.waitModal(text, wait) : loop_.waitEvent(text, wait);
    switch (woken) {
    case EventLoop::Woken::Stop: stop = true; return std::nullopt;
    case EventLoop::Woken::Timeout:
        if (due && std::chrono::steady_clock::now() >= *due) {
            pm::fireDueInput(std::chrono::steady_clock::now());
            publishLayer();
        } else {
            idleLockUp();
        }
        return std::nullopt;
    case EventLoop::Woken::Message: break;
    default: return std::nullopt;   /* a command of the home's socket ran */
    }
    lastInput_ = std::chrono::steady_clock::now();
    json message = json::parse(text, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    try {
        return dispatch(message, modal);
    } catch (const json::exception &) {
        /* A message of the wrong shape does nothing. */
        return std::nullopt;
    }
}

std::optional<pm::Input> Desktop::dispatch(const json &message, HWND modal) {
    std::string type = message.value("t", std::string());
    if (type == "hello") {
        /* A new page: everything again, the modal windows in order; what
        ** was offered to the page before is not this one's. */
        outgoing_.withdrawAll();
        publish(true);
        size_t first = lockupBase_.value_or(0);
        for (size_t i = first; i < modals_.size(); ++i) sendModal(modals_[i], true);
    } else if (type == "tone") {
        setAlarmTone(message.value("on", true));
        publishLayer();
    } else if (type == "input") {
        if (shownSize(message)) return std::nullopt;
        HWND root = message.value("root", HWND{0});
        if (modal != NULLHANDLE) {
            /* System-modal: what is not for the window on top is dropped. */
            if (root != modal) return std::nullopt;
            std::optional<pm::Input> in = checkedInput(message, modal);
            if (in) pointerSince_ = isPointer(in->key);
            return in;
        }
        if (root != 0 && !openView(root)) return std::nullopt;
        if (std::optional<pm::Input> in = checkedInput(message, root))
            pm::deliverInput(root != 0 ? root : HWND_DESKTOP, *in);
    } else if (type == "tab" && modal == NULLHANDLE) {
        HWND frame = message.value("frame", HWND{0});
        if (!openView(frame)) return std::nullopt;
        host_->shell().turnToPage(frame, toShell(message.value("tab", std::string())));
        pm::refreshFocus(frame);
    } else {
        incoming_.handle(*host_, message, [this](HWND view, ULONG handle) { return shown_.at(view, handle); },
                         modal != NULLHANDLE);
    }
    return std::nullopt;
}

/* ---- Modal windows -------------------------------------------------------- */

std::vector<HWND> Desktop::overCover() const {
    std::vector<HWND> over;
    if (lockupBase_)
        for (size_t i = *lockupBase_; i < modals_.size(); ++i) over.push_back(modals_[i].hwnd);
    return over;
}

void Desktop::modalOpened(HWND hwnd, const pm::MessageBoxView *box) {
    if (!lockupBase_ && host_ != nullptr && host_->shell().lockedUp()) {
        /* The lock-up's dialog: what runs beneath it leaves the page until
        ** the lock-up ends. */
        lockupBase_ = modals_.size();
        for (const Modal &m : modals_) send_(json{{"t", "closed"}, {"hwnd", m.hwnd}}.dump(), {});
    }
    Modal m{hwnd, box != nullptr, {}, {}, 0, {}};
    if (box != nullptr) m.title = box->title, m.text = box->text, m.style = box->style;
    modals_.push_back(std::move(m));
    publish();
    sendModal(modals_.back(), true);
}

pm::Input Desktop::modalNext(HWND hwnd) {
    for (;;) {
        if (!modals_.empty() && modals_.back().hwnd == hwnd) sendModal(modals_.back());
        /* The desktop behind is pushed again only when a view came or went,
        ** the layer only after the pointer (a dialog moved by its title bar):
        ** a key in a dialog costs its own view alone. */
        if (dirty_) publish();
        else if (pointerSince_) publishLayer();
        pointerSince_ = false;
        bool stop = false;
        std::optional<pm::Input> in = step(hwnd, stop);
        if (stop) return pm::Input::of(pm::Key::EndOfInput);
        if (in) return *in;
    }
}

void Desktop::modalClosed(HWND hwnd) {
    std::erase_if(modals_, [hwnd](const Modal &m) { return m.hwnd == hwnd; });
    send_(json{{"t", "closed"}, {"hwnd", hwnd}}.dump(), {});
    if (lockupBase_ && modals_.size() <= *lockupBase_) {
        /* The lock-up ended: what runs beneath it shows again. */
        lockupBase_.reset();
        dirty_ = true;
        for (Modal &m : modals_) sendModal(m, true);
    }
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
            // Pages and tabs are matched by position, so the shorter list ends the loop.
            for (size_t i = 0; i < notebook.children.size() && i < tabs.size(); ++i) {
                const pm::WindowView &page = notebook.children[i];
                // A page that has children was made already; this lets the function run after
                // every event without turning to the same page again.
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
    if (minutes == 0 || host_ == nullptr || host_->shell().lockedUp()) return -1;
    auto due = lastInput_ + idleMinute() * minutes;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

/* Between events or inside a dialog: the cover comes at once. */
void Desktop::idleLockUp() {
    lastInput_ = std::chrono::steady_clock::now();
    host_->shell().lockUp();
    lastInput_ = std::chrono::steady_clock::now();
}

void Desktop::run(Host &host) {
    host_ = &host;
    lastInput_ = std::chrono::steady_clock::now();
    publish(true);
    host.resumeLockUp();
    for (;;) {
        bool stop = false;
        (void)step(NULLHANDLE, stop);   /* between events every input is delivered */
        if (stop) break;
        /* An upload that became whole while a dialog ran is committed
        ** now, before the views are brought up to date. */
        incoming_.settle(host);
        host.endOfEvent();
        makeTopPages();
        publish();
    }
}

} // namespace workplace::web
