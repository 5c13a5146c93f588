// defproc.cpp: the default window procedure and the default dialog
// procedure.  The dialog one carries the dialog half of the keyboard model:
// Tab and Shift-Tab (and Down and Up) walk the tab stops, Enter presses the default button,
// Escape sends DID_CANCEL; OK and Cancel commands and WM_CLOSE dismiss.
#include "pm/window.h"

#include <algorithm>

using namespace pm::detail;

HWND pm::detail::nextTabStop(HWND dlg, bool backwards) {
    Guard g(tableMutex());
    HWND root = rootOf(dlg);
    Window *r = find(root);
    if (!r) return NULLHANDLE;
    auto stops = tabStops(root);
    if (stops.empty()) return NULLHANDLE;
    HWND focus = r->lastFocus;
    auto at = std::find(stops.begin(), stops.end(), focus);
    if (at != stops.end()) {
        size_t i = static_cast<size_t>(at - stops.begin()), n = stops.size();
        return stops[backwards ? (i + n - 1) % n : (i + 1) % n];
    }
    // The focus is on no tab stop (a disabled control, the frame): start
    // from its place in template order.
    auto order = allBelow(root);
    auto pos = std::find(order.begin(), order.end(), focus);
    if (pos == order.end()) return backwards ? stops.back() : stops.front();
    if (!backwards) {
        for (auto it = pos + 1; it != order.end(); ++it)
            if (std::count(stops.begin(), stops.end(), *it)) return *it;
        return stops.front();
    }
    for (auto it = pos; it != order.begin();)
        if (--it, std::count(stops.begin(), stops.end(), *it)) return *it;
    return stops.back();
}

namespace {

thread_local int t_forwardDepth = 0;
constexpr int kMaxForwardDepth = 32;

// Keys nobody took travel up the owner chain.
MRESULT forwardToOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND owner = NULLHANDLE;
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return MRFROMLONG(FALSE);
        owner = w->owner;
    }
    if (owner == NULLHANDLE || owner == HWND_DESKTOP || owner == HWND_OBJECT) return MRFROMLONG(FALSE);
    if (t_forwardDepth >= kMaxForwardDepth) return MRFROMLONG(FALSE);
    ++t_forwardDepth;
    MRESULT r = WinSendMsg(owner, msg, mp1, mp2);
    --t_forwardDepth;
    return r;
}

HWND defaultButton(HWND dlg) {
    Guard g(tableMutex());
    for (HWND h : allBelow(dlg)) {
        Window *w = find(h);
        if (w && w->cls == WinClass::Button && buttonType(w->style) == BS_PUSHBUTTON &&
            (w->style & BS_DEFAULT) && reachable(h, dlg))
            return h;
    }
    return NULLHANDLE;
}

MRESULT dialogKey(HWND dlg, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
    if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) return MRFROMLONG(FALSE);
    switch (vk) {
    case VK_TAB:
    case VK_BACKTAB:
    case VK_UP:
    case VK_DOWN:
        // The arrows that the focus does not take move it as Tab does.
        if (HWND to = nextTabStop(dlg, vk == VK_BACKTAB || vk == VK_UP || (vk == VK_TAB && (fs & KC_SHIFT))))
            WinSetFocus(HWND_DESKTOP, to);
        return MRFROMLONG(TRUE);
    case VK_NEWLINE:
    case VK_ENTER:
        if (HWND def = defaultButton(dlg)) {
            WinSendMsg(def, BM_CLICK, MPFROMSHORT(TRUE), MPVOID);
            return MRFROMLONG(TRUE);
        }
        return forwardToOwner(dlg, WM_CHAR, mp1, mp2);
    case VK_ESC:
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return MRFROMLONG(TRUE);
    default:
        return MRFROMLONG(FALSE);
    }
}

}  // namespace

extern "C" {

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CHAR:
        return forwardToOwner(hwnd, msg, mp1, mp2);
    case WM_CLOSE: {
        // A window run modally that does not handle closing ends its loop.
        bool modal = false;
        {
            Guard g(tableMutex());
            Window *w = find(hwnd);
            modal = w && w->modalDepth > 0;
        }
        if (modal) WinDismissDlg(hwnd, 0);
        return nullptr;
    }
    default:
        return nullptr;
    }
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        return MRFROMLONG(FALSE);
    case WM_COMMAND: {
        USHORT id = SHORT1FROMMP(mp1);
        if (id == DID_OK || id == DID_CANCEL) WinDismissDlg(hwndDlg, id);
        return nullptr;
    }
    case WM_CLOSE:
        WinDismissDlg(hwndDlg, DID_CANCEL);
        return nullptr;
    case WM_CHAR:
        return dialogKey(hwndDlg, mp1, mp2);
    default:
        return nullptr;
    }
}

}  // extern "C"
