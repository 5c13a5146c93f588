// winapi.cpp: the plain window calls: creating, sending, text, ids, styles,
// window words, enabled and visible state, relations, destroying.
#include "pm/window.h"

#include <algorithm>
#include <cassert>
#include <cstring>

using namespace pm::detail;

namespace {

// Copies at most cchMax-1 bytes and a terminator; returns the bytes copied.
ULONG copyOut(const std::string &text, LONG cchMax, PCH buffer) {
    if (!buffer || cchMax <= 0) return 0;
    // The test above keeps cchMax at 1 or more, so the subtraction cannot wrap. With cchMax 5,
    // "window" is copied as "wind" and 4 is returned.
    size_t n = std::min(text.size(), static_cast<size_t>(cchMax) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<ULONG>(n);
}

}  // namespace

extern "C" {

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP proc = nullptr;
    {
        // Only the procedure's address is taken out under the lock. The record must not be used
        // after this block, as another thread may erase it.
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return nullptr;
        proc = w->proc;
    }
    // The lock is recursive, so a Guard held by the caller would outlast the block above. Send
    // messages only with no lock held.
    assert(!tableMutex().heldHere());   // procedures call back into the window system
    return proc ? proc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSendMsg(item, msg, mp1, mp2) : nullptr;
}

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND, ULONG id, PVOID pCtlData, PVOID) {
    WinClass cls;
    std::string name;
    PFNWP proc = nullptr;
    if (!resolveClass(pszClass, cls, name, proc)) return NULLHANDLE;
    HWND h = createWindow(hwndParent, hwndOwner, cls, std::move(name), proc, pszName ? pszName : "",
                          flStyle, x, y, cx, cy, id);
    if (!h) return NULLHANDLE;
    // A non-zero answer to WM_CREATE refuses the window. It is already in the table by then, so it
    // goes the normal way out and gets WM_DESTROY too.
    if (WinSendMsg(h, WM_CREATE, MPFROMP(pCtlData), MPVOID)) {
        WinDestroyWindow(h);
        return NULLHANDLE;
    }
    return h;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
    Guard g(tableMutex());
    return find(hwnd) ? TRUE : FALSE;
}

ULONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    if (!w) {
        // An unknown window still leaves an empty string, so a caller that ignores the result does
        // not read old bytes.
        if (pchBuffer && cchBufferMax > 0) *pchBuffer = '\0';
        return 0;
    }
    return copyOut(w->text, cchBufferMax, pchBuffer);
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    if (!w) return FALSE;
    // A null text is stored as an empty one. storeText applies the rules of the class, so the
    // stored text may be shorter than the one given.
    storeText(*w, pszText ? pszText : "");
    return TRUE;
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item) {
        if (pchBuffer && cchBufferMax > 0) *pchBuffer = '\0';
        return 0;
    }
    return WinQueryWindowText(item, cchBufferMax, pchBuffer);
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSetWindowText(item, pszText) : FALSE;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    Guard g(tableMutex());
    Window *p = find(hwndParent);
    if (!p) return NULLHANDLE;
    // Looks at direct children only; when several share an id, the one created first wins.
    for (HWND c : p->children)
        if (Window *w = find(c); w && w->id == id) return c;
    return NULLHANDLE;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    if (!w) return NULLHANDLE;
    if (cmd == QW_OWNER) return w->owner;
    if (cmd == QW_PARENT) return w->parent;
    // Top and bottom, like next and previous below, follow the child list, which is in creation
    // order and not the stacking order.
    if (cmd == QW_TOP) return w->children.empty() ? NULLHANDLE : w->children.front();
    if (cmd == QW_BOTTOM) return w->children.empty() ? NULLHANDLE : w->children.back();
    Window *p = find(w->parent);
    if (!p || (cmd != QW_NEXT && cmd != QW_PREV)) return NULLHANDLE;
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    if (cmd == QW_NEXT) return (it + 1) < p->children.end() ? *(it + 1) : NULLHANDLE;
    return it != p->children.begin() ? *(it - 1) : NULLHANDLE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return FALSE;
        bool was = !(w->style & WS_DISABLED);
        if (fEnable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
        // The message goes out only on a real change. Comparing with FALSE lets any non-zero
        // fEnable count as true.
        if (was == (fEnable != FALSE)) return TRUE;
    }
    WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? TRUE : FALSE), MPVOID);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    // Looks at the window's own flag only: a child of a disabled window is still enabled here,
    // whereas WinIsWindowVisible asks every ancestor.
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return FALSE;
        bool was = (w->style & WS_VISIBLE) != 0;
        if (fShow) {
            w->style |= WS_VISIBLE;
            // Cleared even if the window was visible already, so showing it always takes it off
            // the put-aside state.
            w->putAside = false;
        } else {
            w->style &= ~WS_VISIBLE;
        }
        if (!fShow) stackHidden(hwnd);
        if (was == (fShow != FALSE)) return TRUE;
    }
    // Sent after the block has released the lock, as WinSendMsg requires.
    WinSendMsg(hwnd, WM_SHOW, MPFROMLONG(fShow ? TRUE : FALSE), MPVOID);
    return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
    Guard g(tableMutex());
    for (int depth = 0; depth < 256; ++depth) {
        Window *w = find(hwnd);
        // One hidden ancestor is enough to make the window invisible, whatever its own style says.
        if (!w || !(w->style & WS_VISIBLE)) return FALSE;
        if (w->parent == NULLHANDLE || w->cls == WinClass::Desktop) return TRUE;
        hwnd = w->parent;
    }
    return FALSE;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    if (!w) return FALSE;
    if (index == QWL_USER) w->userWord = ul;
    else if (index == QWL_STYLE) w->style = ul;
    else return FALSE;
    return TRUE;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    if (!w) return 0;
    if (index == QWL_USER) return w->userWord;
    if (index == QWL_STYLE) return w->style;
    return 0;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    // The same index names two slots: a pointer set here is not what WinQueryWindowULong returns
    // for QWL_USER.
    if (!w || index != QWL_USER) return FALSE;
    w->userPtr = p;
    return TRUE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    return w && index == QWL_USER ? w->userPtr : nullptr;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    // Keeps the low 16 bits: an id of 0x12345 reads back as 0x2345.
    return w && index == QWS_ID ? static_cast<USHORT>(w->id) : 0;
}

BOOL WinDestroyWindow(HWND hwnd) {
    std::vector<HWND> doomed;
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
        doomed.push_back(hwnd);
        // The handles are gathered before any message goes out, parents ahead of their children.
        // Handles rather than pointers are kept, because a procedure may destroy some of these
        // windows itself.
        for (HWND c : allBelow(hwnd)) doomed.push_back(c);
    }
    // The window hears of its end first, then its children, while all of
    // them can still be reached.
    for (HWND h : doomed) WinSendMsg(h, WM_DESTROY, MPVOID, MPVOID);
    Guard g(tableMutex());
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // Must be asked before the erasing, while the parent links it climbs still exist.
    bool lostFocus = focus != NULLHANDLE && isWithin(focus, hwnd);
    // Backwards, so children go before their parents and each can still be unlinked from its
    // parent's list. A handle that is already gone is ignored by erase.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) erase(*it);
    // The focus follows the activation to the window that is active now.
    if (lostFocus) {
        Window *a = find(stackActive());
        // Prefers the window that last had the focus inside the active one, if it still exists,
        // then the active window itself; with none active the focus is cleared.
        WinSetFocus(HWND_DESKTOP, !a ? NULLHANDLE : a->lastFocus && find(a->lastFocus) ? a->lastFocus : a->hwnd);
    }
    return TRUE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    if (!w || !pfnwp || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return nullptr;
    // Never null on success, so the new procedure can pass messages on to it; the fallback is the
    // one WinSendMsg uses.
    PFNWP old = w->proc ? w->proc : WinDefWindowProc;
    w->proc = pfnwp;
    return old;
}

}  // extern "C"
