// touch.cpp: what a finger's press is.  It is held back until the finger
// tells: a release is a click (the press, then the release), a move after
// kTouchDragHold is a press and a drag, a move beyond kTouchSlop before it
// is a swipe that the front end scrolls with (nothing here until the next
// press), and a finger held still for kTouchMenuHold asks for the pop-up
// menu of what it is on.  The last of these has no event of its own: the
// front end asks nextInputDeadline() and calls fireDueInput() then.  A
// tap pressed within kDoubleTapTime of the last tap's press, on the same
// window and icon and within kDoubleTapSlop units of it, is a double click
// (told on its release, so a second press held still is a press as any).
// A mouse's and a pen's inputs pass straight through.
#include "pm/window.h"

#include <cassert>
#include <cstdlib>
#include <mutex>

namespace pm {
namespace {

using Clock = std::chrono::steady_clock;

enum class Phase { None, Pending, Dragging, Ignored };

struct Press {
    Phase phase = Phase::None;
    HWND frame = NULLHANDLE;
    Input down;
    Clock::time_point at;
    bool heldTold = false;   // fireDueInput has passed kTouchDragHold
    bool second = false;     // the second tap of a double, once released
};

// The last tap that may begin a double; anything else a finger does ends it.
struct Tap {
    bool valid = false;
    HWND frame = NULLHANDLE;
    Input down;
    Clock::time_point at;
};

std::mutex g_mutex;
Press g_press;
Tap g_tap;

bool isPress(Key k) { return k == Key::PointerDown || k == Key::PointerDouble; }
bool ofTouch(const Input &in) {
    return in.device == PointerKind::Touch &&
           (isPress(in.key) || in.key == Key::PointerMove || in.key == Key::PointerUp || in.key == Key::PointerCancel ||
            in.key == Key::ContextMenu);
}

bool onIcon(const Input &in) { return in.hit == Hit::Item || in.hit == Hit::ItemText; }

// The press makes a double of the tap before it: the same part of the
// same window (an icon's picture or title alike), near it and soon after.
bool secondTap(const Tap &tap, HWND frame, const Input &down, Clock::time_point now) {
    if (!tap.valid || tap.frame != frame || now - tap.at > kDoubleTapTime) return false;
    const Input &first = tap.down;
    bool samePart = onIcon(first) ? onIcon(down) && first.item == down.item : first.hit == down.hit;
    return first.target == down.target && samePart && std::abs(first.x - down.x) <= kDoubleTapSlop &&
           std::abs(first.y - down.y) <= kDoubleTapSlop;
}

// The pop-up menu of what the press landed on, as a right-click asks it.
Input menuOf(const Input &down) {
    Input in = down;
    in.key = Key::ContextMenu;
    in.device = PointerKind::Mouse;
    return in;
}

}  // namespace

void deliverInput(HWND frame, const Input &in) { deliverInputAt(frame, in, Clock::now()); }

void deliverInputAt(HWND frame, const Input &in, Clock::time_point now) {
    if (!ofTouch(in)) {
        if (isPress(in.key)) {
            std::lock_guard lock(g_mutex);
            g_tap = Tap{};   // a press of another pointer comes between
        }
        detail::deliverNow(frame, in);
        return;
    }
    fireDueInput(now);
    // What is delivered is delivered with the lock let go: a menu or a
    // drag may run a loop of its own that brings more input.
    std::vector<Input> out;
    HWND to = frame;
    {
        std::lock_guard lock(g_mutex);
        Press &p = g_press;
        if (isPress(in.key)) {
            bool second = in.key == Key::PointerDown && secondTap(g_tap, frame, in, now);
            p = Press{Phase::Pending, frame, in, now};
            p.second = second;
            g_tap = Tap{};
        } else if (in.key == Key::ContextMenu) {
            // The browser's own long press: the window system keeps the time.
        } else if (p.phase == Phase::Pending) {
            to = p.frame;
            if (in.key == Key::PointerUp) {
                out = {p.down, in};
                if (p.second) out.front().key = Key::PointerDouble;
                else if (p.down.key == Key::PointerDown) g_tap = Tap{true, p.frame, p.down, p.at};
                p = Press{};
            } else if (in.key == Key::PointerCancel) {
                p = Press{};
            } else if (in.travel > kTouchSlop) {
                if (now - p.at >= kTouchDragHold) {
                    out = {p.down, in};
                    p.phase = Phase::Dragging;
                } else {
                    p.phase = Phase::Ignored;
                }
            }
        } else if (p.phase == Phase::Dragging) {
            to = p.frame;
            // A drag the front end gave up ends where the finger was.
            Input last = in;
            if (last.key == Key::PointerCancel) last.key = Key::Escape;
            out = {last};
            if (in.key == Key::PointerUp || in.key == Key::PointerCancel) p = Press{};
        } else if (in.key == Key::PointerUp || in.key == Key::PointerCancel) {
            p = Press{};
        }
    }
    for (Input &each : out) {
        each.device = PointerKind::Mouse;
        detail::deliverNow(to, each);
    }
}

std::optional<Clock::time_point> nextInputDeadline() {
    std::lock_guard lock(g_mutex);
    if (g_press.phase != Phase::Pending) return std::nullopt;
    return g_press.at + (g_press.heldTold ? kTouchMenuHold : kTouchDragHold);
}

void fireDueInput(Clock::time_point now) {
    Input menu;
    HWND to = NULLHANDLE;
    {
        std::lock_guard lock(g_mutex);
        if (g_press.phase != Phase::Pending || now - g_press.at < kTouchDragHold) return;
        g_press.heldTold = true;
        if (now - g_press.at < kTouchMenuHold) return;
        menu = menuOf(g_press.down);
        to = g_press.frame;
        // The finger's release after the menu opened is the menu's.
        g_press.phase = Phase::Ignored;
    }
    assert(menu.key == Key::ContextMenu);
    detail::deliverNow(to, menu);
}

bool touchHeld() {
    std::lock_guard lock(g_mutex);
    return g_press.phase == Phase::Dragging || (g_press.phase == Phase::Pending && g_press.heldTold);
}

}  // namespace pm
