// focus.cpp: the keyboard focus.  There is one focus window for the whole
// screen; besides, every dialog and top-level window remembers the focus
// inside it, so that a modal loop routes keys to its own window even when
// another thread runs a dialog of its own.
#include "pm/window.h"

#include <algorithm>

using namespace pm::detail;

namespace {

HWND g_focus = NULLHANDLE;

}  // namespace

namespace pm::detail {

void refocusAfterChange(HWND root) {
    Guard g(tableMutex());
    Window *r = find(root);
    if (!r) return;
    HWND f = r->lastFocus;
    // The root itself is a focus only for a root that takes it (the
    // desktop's own icons); a frame's focus is on a control in it.
    if (f != NULLHANDLE && find(f) && (f != root || takesFocus(*r)) && reachable(f, root)) return;
    // Prefer the focus remembered by the nearest visible dialog below the root.
    for (HWND h : allBelow(root)) {
        Window *w = find(h);
        if (!w || !w->isDialog || !reachable(h, root)) continue;
        HWND inner = w->lastFocus;
        if (inner != NULLHANDLE && find(inner) && inner != h && reachable(inner, root)) {
            WinSetFocus(HWND_DESKTOP, inner);
            return;
        }
    }
    // The first control that takes it; a notebook's tab row only when
    // nothing else does (the keyboard reaches it by Tab).
    auto stops = tabStops(root);
    auto control = std::find_if(stops.begin(), stops.end(), [](HWND h) {
        const Window *w = find(h);
        return w && w->cls != WinClass::Notebook;
    });
    WinSetFocus(HWND_DESKTOP, stops.empty() ? root : control != stops.end() ? *control : stops.front());
}

}  // namespace pm::detail

extern "C" {

BOOL WinSetFocus(HWND, HWND hwndSetFocus) {
    Guard g(tableMutex());
    if (hwndSetFocus == NULLHANDLE || hwndSetFocus == HWND_DESKTOP) {
        g_focus = NULLHANDLE;
        return TRUE;
    }
    if (!find(hwndSetFocus)) return FALSE;
    g_focus = hwndSetFocus;
    // The window the focus lands in is the active one: a frame, or the
    // desktop for its own icons.
    if (HWND root = rootOf(hwndSetFocus); Window *r = find(root)) {
        if (isTopLevel(*r)) activate(root);
        else if (r->parent == HWND_DESKTOP && r->cls == WinClass::Container) activate(HWND_DESKTOP);
    }
    // Every dialog around the window, and its top-level window, remember it.
    HWND h = hwndSetFocus;
    for (int depth = 0; h != NULLHANDLE && depth < 256; ++depth) {
        Window *w = find(h);
        if (!w || w->cls == WinClass::Desktop || w->cls == WinClass::Object) break;
        bool topLevel = w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT || w->parent == NULLHANDLE;
        if (w->isDialog || topLevel) w->lastFocus = hwndSetFocus;
        h = w->parent;
    }
    return TRUE;
}

HWND WinQueryFocus(HWND) {
    Guard g(tableMutex());
    if (g_focus != NULLHANDLE && !find(g_focus)) g_focus = NULLHANDLE;
    return g_focus;
}

}  // extern "C"
