// input.cpp: the window half of the keyboard model.  A key goes as WM_CHAR
// to the focus of the running window; a disabled or hidden focus takes
// nothing, so its key goes to the dialog around it.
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

void activate(HWND root, HWND target) {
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

}  // namespace

void deliver(HWND root, const Input &in) {
    switch (in.key) {
    case Key::Char: {
        // A character the code page cannot hold still reaches the focus,
        // marked so, for it to refuse it.
        unsigned char ch = 0;
        if (characterOf(in.text, ch)) sendKey(root, KC_CHAR, ch, 0);
        else sendKey(root, KC_INVALIDCHAR, 0, 0);
        break;
    }
    case Key::Space: sendKey(root, KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE); break;
    case Key::Tab: sendKey(root, KC_VIRTUALKEY, '\t', VK_TAB); break;
    case Key::BackTab: sendKey(root, KC_VIRTUALKEY | KC_SHIFT, 0, VK_BACKTAB); break;
    case Key::Enter: sendKey(root, KC_CHAR | KC_VIRTUALKEY, '\r', VK_NEWLINE); break;
    case Key::Escape: sendKey(root, KC_CHAR | KC_VIRTUALKEY, 0x1B, VK_ESC); break;
    case Key::Backspace: sendKey(root, KC_CHAR | KC_VIRTUALKEY, 0x08, VK_BACKSPACE); break;
    case Key::Close:
    case Key::EndOfInput: WinSendMsg(root, WM_CLOSE, MPVOID, MPVOID); break;
    case Key::Activate: activate(root, in.target); break;
    case Key::Left: sendKey(root, KC_VIRTUALKEY, 0, VK_LEFT); break;
    case Key::Right: sendKey(root, KC_VIRTUALKEY, 0, VK_RIGHT); break;
    case Key::Up: sendKey(root, KC_VIRTUALKEY, 0, VK_UP); break;
    case Key::Down: sendKey(root, KC_VIRTUALKEY, 0, VK_DOWN); break;
    case Key::Home: sendKey(root, KC_VIRTUALKEY, 0, VK_HOME); break;
    case Key::End: sendKey(root, KC_VIRTUALKEY, 0, VK_END); break;
    case Key::F10:
        sendKey(root, static_cast<USHORT>(KC_VIRTUALKEY | ((in.modifiers & kShift) ? KC_SHIFT : 0)), 0, VK_F10);
        break;
    case Key::MenuKey: sendKey(root, KC_VIRTUALKEY, 0, VK_MENU); break;
    case Key::PageUp: pageKey(root, VK_PAGEUP, in.modifiers); break;
    case Key::PageDown: pageKey(root, VK_PAGEDOWN, in.modifiers); break;
    case Key::F6: switchWindow(root, in.modifiers); break;
    // A press focuses what it lands on; the release over it presses it.
    case Key::PointerDown:
        if (isRunMenu(root, in.target)) menuPointer(root, in.y, false);
        else pointTo(root, in.target);
        break;
    case Key::PointerUp:
        if (isRunMenu(root, in.target)) menuPointer(root, in.y, true);
        else activate(root, in.target);
        break;
    case Key::PointerMove: break;
    }
}

}  // namespace pm::detail

namespace pm {

void deliverInput(HWND frame, const Input &in) {
    detail::refocusAfterChange(frame);
    detail::deliver(frame, in);
}

void refreshFocus(HWND frame) { detail::refocusAfterChange(frame); }

}  // namespace pm
