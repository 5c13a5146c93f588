// input.cpp: the window half of the keyboard model.  A key goes as WM_CHAR
// to the focus of the running window; a disabled or hidden focus takes
// nothing, so its key goes to the dialog around it.  Pointer events go to
// the window under the pointer, within the running window; a drag of icons
// and a frame's own parts (title bar, buttons, border) come first.  A
// press on a list box or a container captures the pointer: its moves and
// its release go to that control until the release, wherever the pointer
// is (the control reads where from `target`, `hit` and `item`).
#include "pm/cptext.h"
#include "pm/modal.h"
#include "pm/window.h"

#include <algorithm>

namespace pm::detail {
namespace {

HWND keyTarget(HWND root) {
    Guard g(tableMutex());
    Window *r = find(root);
    if (!r) return NULLHANDLE;
    HWND f = r->lastFocus;
    if (f == NULLHANDLE || !find(f) || !isWithin(f, root)) return root;
    if (f == root || reachable(f, root)) return f;
    // Climb to the nearest dialog that can still hear it.
    for (HWND h = find(f)->parent; h != NULLHANDLE && h != root;) {
        Window *w = find(h);
        if (!w) break;
        if (w->isDialog && reachable(h, root)) return h;
        h = w->parent;
    }
    return root;
}

void sendKey(HWND root, USHORT fs, USHORT ch, USHORT vk) {
    HWND target = keyTarget(root);
    if (target) WinSendMsg(target, WM_CHAR, MPFROM2SHORT(fs, 1), MPFROM2SHORT(ch, vk));
}

void activateControl(HWND root, HWND target) {
    HWND notebook = NULLHANDLE;
    ULONG page = 0;
    bool focus = false, press = false;
    {
        Guard g(tableMutex());
        Window *t = find(target);
        if (!t || target == root || !isWithin(target, root)) return;
        if (Window *p = find(t->parent); p && p->cls == WinClass::Notebook) {
            auto it = std::find_if(p->pages.begin(), p->pages.end(),
                                   [target](const NotebookPage &pg) { return pg.window == target; });
            if (it != p->pages.end() && reachable(p->hwnd, root)) {
                notebook = p->hwnd;
                page = it->id;
            }
        }
        if (!notebook) {
            if (!reachable(target, root)) return;
            focus = takesFocus(*t);
            press = t->cls == WinClass::Button;
        }
    }
    if (notebook) {
        WinSendMsg(notebook, BKM_TURNTOPAGE, MPFROMLONG(page), MPVOID);
        return;
    }
    if (focus) WinSetFocus(HWND_DESKTOP, target);
    if (press) WinSendMsg(target, BM_CLICK, MPFROMSHORT(FALSE), MPVOID);
}

// The notebook a page key is for: the one around the key's target, else
// the first one that shows in the window.
HWND notebookFor(HWND root) {
    HWND from = keyTarget(root);
    Guard g(tableMutex());
    for (HWND h = from; h != NULLHANDLE && h != root;) {
        Window *w = find(h);
        if (!w) break;
        if (w->cls == WinClass::Notebook) return h;
        h = w->parent;
    }
    for (HWND h : allBelow(root)) {
        Window *w = find(h);
        if (w && w->cls == WinClass::Notebook && reachable(h, root)) return h;
    }
    return NULLHANDLE;
}

// Ctrl+PageDown and Ctrl+PageUp turn a notebook wherever the focus is in
// it; without Ctrl the keys go to the focus.
void pageKey(HWND root, USHORT vk, unsigned modifiers) {
    if (!(modifiers & kCtrl)) {
        sendKey(root, KC_VIRTUALKEY, 0, vk);
        return;
    }
    if (HWND notebook = notebookFor(root))
        WinSendMsg(notebook, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY | KC_CTRL, 1), MPFROM2SHORT(0, vk));
    refocusAfterChange(root);
}

bool isRunMenu(HWND root, HWND target) {
    Guard g(tableMutex());
    Window *w = find(target);
    return target == root && w && w->cls == WinClass::Menu;
}

// The pointer went down on a control: it takes the focus if it can.
void pointTo(HWND root, HWND target) {
    bool focus = false;
    {
        Guard g(tableMutex());
        Window *t = find(target);
        focus = t && target != root && isWithin(target, root) && reachable(target, root) && takesFocus(*t);
    }
    if (focus) WinSetFocus(HWND_DESKTOP, target);
}

// Inputs that a control takes whole (pointer events on list boxes,
// containers and multi-line entry fields, their scrolling and size, a
// paste) go to it as one message.
bool takesWhole(HWND hwnd) {
    Guard g(tableMutex());
    const Window *w = find(hwnd);
    return w && (w->cls == WinClass::ListBox || w->cls == WinClass::Container || w->cls == WinClass::Mle);
}

// A multi-line entry field holds UTF-8: a typed character reaches it as
// the front end's text, whole, never through the code page.
bool takesCharacterWhole(HWND hwnd, const Input &in) {
    if (in.modifiers & (kCtrl | kAlt)) return false;
    Guard g(tableMutex());
    const Window *w = find(hwnd);
    return w && w->cls == WinClass::Mle;
}

// The same, for a control of the running window only: nothing outside it
// takes input while it runs.
bool takesWholeWithin(HWND root, HWND hwnd) {
    {
        Guard g(tableMutex());
        if (hwnd == NULLHANDLE || !find(hwnd) || (hwnd != root && !isWithin(hwnd, root))) return false;
    }
    return takesWhole(hwnd);
}

HWND g_capture = NULLHANDLE;   // under the table's lock: the control a press went to

void capture(HWND hwnd) {
    Guard g(tableMutex());
    g_capture = hwnd;
}

// The control that has the pointer until the release, if any; the release
// lets it go.
HWND captured(Key key) {
    Guard g(tableMutex());
    HWND h = g_capture;
    if (key == Key::PointerUp) g_capture = NULLHANDLE;
    return h != NULLHANDLE && find(h) ? h : NULLHANDLE;
}

void sendWhole(HWND target, const Input &in) { WinSendMsg(target, kInputMsg, MPFROMP(&in), MPVOID); }

USHORT shiftFlag(unsigned modifiers) {
    return static_cast<USHORT>(((modifiers & kShift) ? KC_SHIFT : 0) | ((modifiers & kCtrl) ? KC_CTRL : 0) |
                               ((modifiers & kAlt) ? KC_ALT : 0));
}

void virtualKey(HWND root, USHORT vk, unsigned modifiers) {
    sendKey(root, static_cast<USHORT>(KC_VIRTUALKEY | shiftFlag(modifiers)), 0, vk);
}

// A character; with Ctrl a control key (Ctrl+A, Ctrl+C), which the focus
// reads as the letter with KC_CTRL.
void characterKey(HWND root, const Input &in) {
    unsigned char ch = 0;
    // A character the code page cannot hold still reaches the focus,
    // marked so, for it to refuse it.
    if (!characterOf(in.text, ch)) {
        sendKey(root, KC_INVALIDCHAR, 0, 0);
        return;
    }
    USHORT fs = KC_CHAR;
    if (in.modifiers & kCtrl) fs |= KC_CTRL;
    if (in.modifiers & kAlt) fs |= KC_ALT;
    sendKey(root, fs, ch, 0);
}

}  // namespace

void deliver(HWND root, const Input &in) {
    // A drag of icons, then a frame's own parts, take what is theirs.
    HWND held = in.key == Key::PointerMove || in.key == Key::PointerUp ? captured(in.key) : NULLHANDLE;
    if (in.key == Key::PointerDown || in.key == Key::PointerDouble) capture(NULLHANDLE);
    if (in.key == Key::PointerDown || in.key == Key::PointerDouble || in.key == Key::ContextMenu) {
        Guard g(tableMutex());
        notePress(root, in);
    }
    if (iconDrag(in)) return;
    if (frameGesture(root, in)) return;
    switch (in.key) {
    case Key::Char:
        if (HWND target = keyTarget(root); takesCharacterWhole(target, in)) sendWhole(target, in);
        else characterKey(root, in);
        break;
    case Key::Space: sendKey(root, static_cast<USHORT>(KC_CHAR | KC_VIRTUALKEY | shiftFlag(in.modifiers)), ' ', VK_SPACE); break;
    case Key::Tab: sendKey(root, KC_VIRTUALKEY, '\t', VK_TAB); break;
    case Key::BackTab: sendKey(root, KC_VIRTUALKEY | KC_SHIFT, 0, VK_BACKTAB); break;
    case Key::Enter: sendKey(root, KC_CHAR | KC_VIRTUALKEY, '\r', VK_NEWLINE); break;
    case Key::Escape: sendKey(root, KC_CHAR | KC_VIRTUALKEY, 0x1B, VK_ESC); break;
    case Key::Backspace: sendKey(root, KC_CHAR | KC_VIRTUALKEY, 0x08, VK_BACKSPACE); break;
    case Key::Close:
    case Key::EndOfInput: WinSendMsg(root, WM_CLOSE, MPVOID, MPVOID); break;
    case Key::Activate: activateControl(root, in.target); break;
    case Key::Left: virtualKey(root, VK_LEFT, in.modifiers); break;
    case Key::Right: virtualKey(root, VK_RIGHT, in.modifiers); break;
    case Key::Up: virtualKey(root, VK_UP, in.modifiers); break;
    case Key::Down: virtualKey(root, VK_DOWN, in.modifiers); break;
    case Key::Home: virtualKey(root, VK_HOME, in.modifiers); break;
    case Key::End: virtualKey(root, VK_END, in.modifiers); break;
    case Key::Delete: virtualKey(root, VK_DELETE, in.modifiers); break;
    case Key::F2: virtualKey(root, VK_F2, in.modifiers); break;
    case Key::F10:
        sendKey(root, static_cast<USHORT>(KC_VIRTUALKEY | ((in.modifiers & kShift) ? KC_SHIFT : 0)), 0, VK_F10);
        break;
    case Key::MenuKey: sendKey(root, KC_VIRTUALKEY, 0, VK_MENU); break;
    case Key::PageUp: pageKey(root, VK_PAGEUP, in.modifiers); break;
    case Key::PageDown: pageKey(root, VK_PAGEDOWN, in.modifiers); break;
    case Key::F6: switchWindow(root, in.modifiers); break;
    // The help of the window: the desktop's icons ask their owner.
    case Key::F1: {
        HWND to = root;
        {
            Guard g(tableMutex());
            const Window *w = find(root);
            if (w && w->cls == WinClass::Container && w->parent == HWND_DESKTOP) to = w->owner;
        }
        if (to != NULLHANDLE) WinSendMsg(to, WM_HELP, MPVOID, MPVOID);
        break;
    }
    // Shift+F4 closes the active window: the window system's close key.
    case Key::F4:
        if (in.modifiers & kShift) WinSendMsg(root, WM_CLOSE, MPVOID, MPVOID);
        else virtualKey(root, VK_F4, in.modifiers);
        break;
    case Key::Paste: {
        HWND target = keyTarget(root);
        if (target) sendWhole(target, in);
        break;
    }
    // A press focuses what it lands on; the release over it presses it.
    case Key::PointerDown:
        if (isRunMenu(root, in.target)) menuPointer(root, in.y, false);
        else pointTo(root, in.target);
        if (takesWholeWithin(root, in.target)) {
            capture(in.target);
            sendWhole(in.target, in);
        }
        break;
    case Key::PointerUp:
        if (held) sendWhole(held, in);
        else if (isRunMenu(root, in.target)) menuPointer(root, in.y, true);
        else if (takesWholeWithin(root, in.target)) sendWhole(in.target, in);
        else activateControl(root, in.target);
        break;
    case Key::ContextMenu: {
        // Anywhere on a view's frame but its icons: the view's own menu.
        pm::Input aimed = in;
        if (!takesWhole(aimed.target)) {
            HWND top = NULLHANDLE;
            {
                Guard g(tableMutex());
                top = rootOf(in.target ? in.target : root);
            }
            aimed.target = WinWindowFromID(top, FID_CLIENT);
            aimed.hit = Hit::None, aimed.item = 0;
        }
        if (takesWholeWithin(root, aimed.target)) sendWhole(aimed.target, aimed);
        break;
    }
    case Key::PointerMove:
        if (held) sendWhole(held, in);
        else if (takesWholeWithin(root, in.target)) sendWhole(in.target, in);
        break;
    case Key::PointerCancel: break;
    case Key::PointerDouble:
    case Key::Wheel:
    case Key::Scrolled:
    case Key::Sized:
        if (takesWholeWithin(root, in.target)) sendWhole(in.target, in);
        break;
    }
}

}  // namespace pm::detail

namespace pm {

void detail::deliverNow(HWND frame, const Input &in) {
    // Ctrl+Esc is the window system's own between events, whatever has
    // the keyboard: the window list.
    if (in.key == Key::Escape && (in.modifiers & kCtrl)) {
        runWindowList();
        return;
    }
    if (frame == HWND_DESKTOP || frame == NULLHANDLE) {
        if (in.key == Key::Sized && (in.target == HWND_DESKTOP || in.target == NULLHANDLE)) {
            setDesktopSize(in.x, in.y);
            return;
        }
        frame = desktopClient();
        if (frame == NULLHANDLE) return;
    }
    // A press (of either button: the menu's too) activates and raises the
    // window it lands in, then does what it was aimed at.
    bool press = in.key == Key::PointerDown || in.key == Key::PointerDouble || in.key == Key::ContextMenu;
    if (press && !detail::iconDragActive()) {
        HWND top = NULLHANDLE;
        {
            detail::Guard g(detail::tableMutex());
            top = detail::rootOf(frame);
            const detail::Window *w = detail::find(top);
            if (w && !detail::isTopLevel(*w)) top = HWND_DESKTOP;
        }
        activateWindow(top);
    }
    // What the front end shows of a view, and the wheel over it, change
    // neither the active window nor the focus.
    bool report = in.key == Key::Sized || in.key == Key::Scrolled || in.key == Key::Wheel;
    if (!report) detail::refocusAfterChange(frame);
    detail::deliver(frame, in);
}

void refreshFocus(HWND frame) { detail::refocusAfterChange(frame); }

}  // namespace pm
