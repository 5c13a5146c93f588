// switcher.cpp: F6 from one window to the next.  The stops are the desktop
// and the visible top-level frames in the order they were made (a fixed
// round, whatever the stacking order, so that F6 again and again visits
// every window); a window that runs modally keeps the keys to itself, so
// it switches nothing.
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
    // Arriving activates and raises the window, which takes the focus it
    // remembers; the desktop's focus is on its own icons.
    activateWindow(to);
    return to;
}

}  // namespace pm
