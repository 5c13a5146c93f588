// switcher.cpp: F6 from one window to the next.  The stops are the desktop
// and the visible top-level frames in the order they were made; a window
// that runs modally keeps the keys to itself, so it switches nothing.
#include "pm/frontend.h"
#include "pm/window.h"

#include <algorithm>
#include <vector>

namespace pm::detail {
namespace {

std::vector<HWND> windowStops() {
    std::vector<HWND> stops{HWND_DESKTOP};
    const Window *desktop = find(HWND_DESKTOP);
    if (!desktop) return stops;
    for (HWND h : desktop->children) {
        const Window *w = find(h);
        if (w && !w->destroyed && w->cls == WinClass::Frame && (w->style & WS_VISIBLE)) stops.push_back(h);
    }
    return stops;
}

}  // namespace
}  // namespace pm::detail

namespace pm {

HWND switchWindow(HWND from, unsigned modifiers) {
    using namespace detail;
    HWND to = HWND_DESKTOP;
    {
        Guard g(tableMutex());
        HWND root = from == NULLHANDLE || !find(from) ? HWND_DESKTOP : rootOf(from);
        if (const Window *r = find(root); r && r->modalDepth > 0) return root;
        std::vector<HWND> stops = windowStops();
        auto at = std::find(stops.begin(), stops.end(), root);
        size_t i = at == stops.end() ? 0 : static_cast<size_t>(at - stops.begin()), n = stops.size();
        to = stops[(modifiers & kShift) ? (i + n - 1) % n : (i + 1) % n];
    }
    // The window shown takes the focus it remembers; the desktop's own
    // icons are its front end's to draw.
    if (to == HWND_DESKTOP) {
        WinSetFocus(HWND_DESKTOP, NULLHANDLE);
        return to;
    }
    refocusAfterChange(to);
    HWND focus = to;
    {
        Guard g(tableMutex());
        const Window *w = find(to);
        if (w && w->lastFocus != NULLHANDLE && find(w->lastFocus)) focus = w->lastFocus;
    }
    WinSetFocus(HWND_DESKTOP, focus);
    return to;
}

}  // namespace pm
