// stacking.cpp: the window layer.  The top-level frames lie in a stacking
// order, one of them active; a frame that opens goes on top, activating or
// focusing a window raises it, and a window that runs modally stays above
// every other (so a message box is drawn over the dialog that raised it,
// the system-modal ones included).  Frames are kept reachable on the
// desktop: the title bar never leaves it, a frame larger than the desktop
// is fitted to it; frames the system places cascade from the last one, and
// a dialog placed by the pointer (FS_MOUSEALIGN) lies by the last press.
// Everything here is bookkeeping under the table's lock: no window
// procedure and no front end is called.
#include "pm/window.h"

#include <algorithm>
#include <cassert>

namespace pm::detail {
namespace {

constexpr int kDefaultDesktopCx = 640, kDefaultDesktopCy = 400;
// How much of a title bar stays on the desktop at the least, across.
constexpr int kGrip = 40;
// Each cascaded frame lies this far right of and below the one before;
// the first one below the top row of the desktop's own icons.
constexpr int kCascadeStep = 12;
constexpr int kCascadeStart = 8;
constexpr int kCascadeTop = kCellCy + kCascadeStart;

struct Layer {
    std::vector<HWND> stack;    // bottom first
    HWND active = NULLHANDLE;
    int cascadeLeft = -1, cascadeTop = -1;   // the last cascaded frame's top-left
    int pressX = -1, pressY = -1;            // the last press, on the desktop (-1: none yet)
};

Layer &layer() {
    static Layer l;
    return l;
}

Window &desktop() {
    Window *d = find(HWND_DESKTOP);
    assert(d != nullptr);
    if (d->cx <= 0 || d->cy <= 0) d->cx = kDefaultDesktopCx, d->cy = kDefaultDesktopCy;
    return *d;
}

bool runsModally(HWND h) {
    const Window *w = find(h);
    return w && w->modalDepth > 0 && (w->style & WS_VISIBLE);
}

bool anyModal() {
    return std::any_of(layer().stack.begin(), layer().stack.end(), runsModally);
}

// On top, but below the windows that run modally unless it runs so itself.
void raise(HWND h) {
    auto &stack = layer().stack;
    stack.erase(std::remove(stack.begin(), stack.end(), h), stack.end());
    auto at = stack.end();
    if (!runsModally(h)) at = std::find_if(stack.begin(), stack.end(), runsModally);
    stack.insert(at, h);
}

// The topmost visible frame other than `not`, NULLHANDLE for none.
HWND topmostBut(HWND not_) {
    auto &stack = layer().stack;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const Window *w = find(*it);
        if (*it != not_ && w && (w->style & WS_VISIBLE)) return *it;
    }
    return NULLHANDLE;
}

int clampInt(int v, int lo, int hi) { return lo > hi ? lo : std::clamp(v, lo, hi); }

}  // namespace

bool isTopLevel(const Window &w) { return w.parent == HWND_DESKTOP && w.cls == WinClass::Frame; }

void stackCreated(HWND hwnd) {
    Window *w = find(hwnd);
    if (!w || !isTopLevel(*w)) return;
    layer().stack.push_back(hwnd);
    raise(hwnd);
    if (w->style & FS_SHELLPOSITION) cascade(*w);
    keepReachable(*w);
    if (w->style & WS_VISIBLE) activate(hwnd);
}

void stackErased(HWND hwnd) {
    auto &l = layer();
    l.stack.erase(std::remove(l.stack.begin(), l.stack.end(), hwnd), l.stack.end());
    if (l.active == hwnd) l.active = topmostBut(hwnd);
}

void stackHidden(HWND hwnd) {
    auto &l = layer();
    if (l.active == hwnd) l.active = topmostBut(hwnd);
}

HWND stackActive() { return layer().active; }

void activate(HWND top) {
    auto &l = layer();
    if (top == HWND_DESKTOP || top == NULLHANDLE) {
        if (!anyModal()) l.active = NULLHANDLE;
        return;
    }
    Window *w = find(top);
    if (!w || !isTopLevel(*w)) return;
    // While a window runs modally, nothing else becomes active.
    if (anyModal() && !runsModally(top)) return;
    raise(top);
    l.active = top;
}

void keepReachable(Window &w) {
    const Window &d = desktop();
    // A title bar lies above the client: the two together fit the desktop.
    int bar = (w.frameFlags & FCF_TITLEBAR) ? kTitleBarCy : 0;
    if (w.maximized) {
        w.x = 0, w.y = 0, w.cx = d.cx, w.cy = static_cast<int16_t>(d.cy - bar);
        return;
    }
    int cx = std::min<int>(w.cx, d.cx), cy = std::min<int>(w.cy, d.cy - bar);
    // The title bar stays whole on the desktop; without one, the top of
    // the frame stays a title bar's height on it.  A frame as large as the
    // desktop lies on it whole.
    int top = bar ? clampInt(w.y + cy, 0, d.cy - bar) : clampInt(w.y + cy, std::min(kTitleBarCy, cy), d.cy);
    if (cy == d.cy - bar) top = d.cy - bar;
    int grip = std::min(kGrip, cx);
    int x = cx == d.cx ? 0 : clampInt(w.x, grip - cx, d.cx - grip);
    w.x = static_cast<int16_t>(x);
    w.y = static_cast<int16_t>(top - cy);
    w.cx = static_cast<int16_t>(cx);
    w.cy = static_cast<int16_t>(cy);
}

void cascade(Window &w) {
    const Window &d = desktop();
    auto &l = layer();
    int left = l.cascadeLeft + kCascadeStep, top = l.cascadeTop - kCascadeStep;
    // The first one, and one that would run off the desktop, start again.
    if (l.cascadeLeft < 0 || left + w.cx > d.cx || top - w.cy - kTitleBarCy < 0)
        left = kCascadeStart, top = d.cy - kCascadeTop;
    l.cascadeLeft = left, l.cascadeTop = top;
    // The top-left is the title bar's.
    w.x = static_cast<int16_t>(left);
    w.y = static_cast<int16_t>(top - kTitleBarCy - w.cy);
}

void notePress(HWND root, const Input &in) {
    bool framePart = in.hit == Hit::TitleBar || in.hit == Hit::CloseButton || in.hit == Hit::MaxButton ||
                     in.hit == Hit::HideButton || in.hit == Hit::SizeBorder;
    int x = in.x, y = in.y;
    if (!framePart) {
        const Window *t = find(in.target != NULLHANDLE ? in.target : root);
        const Window *r = t ? find(rootOf(t->hwnd)) : nullptr;
        if (!t || !r) return;
        if (t->container) {
            // Content units from the top of the view, as far as it is scrolled.
            int top = r == t ? desktop().cy : r->y + r->cy;
            x = (r == t ? 0 : r->x) + in.x;
            y = top - (in.y - t->container->scrollY);
        } else {
            // The middle of the control, its place summed up to the root.
            x = t->cx / 2, y = t->cy / 2;
            for (const Window *h = t; h; h = h == r ? nullptr : find(h->parent)) x += h->x, y += h->y;
        }
    }
    layer().pressX = x, layer().pressY = y;
}

void placeByPress(Window &w, int dx, int dy) {
    const Window &d = desktop();
    const Layer &l = layer();
    int bar = (w.frameFlags & FCF_TITLEBAR) ? kTitleBarCy : 0;
    int x = l.pressX < 0 ? (d.cx - w.cx) / 2 : l.pressX + dx;
    int y = l.pressY < 0 ? (d.cy - w.cy - bar) / 2 : l.pressY + dy;
    w.x = static_cast<int16_t>(clampInt(x, 0, d.cx - w.cx));
    w.y = static_cast<int16_t>(clampInt(y, 0, d.cy - bar - w.cy));
}

bool toggleMaximized(Window &w) {
    if (!isTopLevel(w) || !(w.style & FS_SIZEBORDER)) return false;
    if (w.maximized) {
        w.maximized = false;
        w.x = w.restoreX, w.y = w.restoreY, w.cx = w.restoreCx, w.cy = w.restoreCy;
    } else {
        w.restoreX = w.x, w.restoreY = w.y, w.restoreCx = w.cx, w.restoreCy = w.cy;
        w.maximized = true;
    }
    keepReachable(w);
    return true;
}

}  // namespace pm::detail

namespace pm {

using namespace detail;

void setDesktopSize(int cx, int cy) {
    Guard g(tableMutex());
    Window &d = desktop();
    d.cx = static_cast<int16_t>(std::clamp(cx, 64, 32000));
    d.cy = static_cast<int16_t>(std::clamp(cy, 64, 32000));
    for (HWND h : layer().stack)
        if (Window *w = find(h)) keepReachable(*w);
}

void desktopSize(int &cx, int &cy) {
    Guard g(tableMutex());
    const Window &d = desktop();
    cx = d.cx, cy = d.cy;
}

std::vector<HWND> stackingOrder() {
    Guard g(tableMutex());
    std::vector<HWND> shown;
    for (HWND h : layer().stack)
        if (const Window *w = find(h); w && (w->style & WS_VISIBLE)) shown.push_back(h);
    return shown;
}

HWND activeWindow() {
    Guard g(tableMutex());
    HWND a = layer().active;
    const Window *w = find(a);
    return w && (w->style & WS_VISIBLE) ? a : NULLHANDLE;
}

void activateWindow(HWND frame) {
    HWND focus = NULLHANDLE;
    {
        Guard g(tableMutex());
        if (frame == HWND_DESKTOP || frame == NULLHANDLE) {
            activate(HWND_DESKTOP);
            if (layer().active != NULLHANDLE) return;
            WinSetFocus(HWND_DESKTOP, desktopClient());
            return;
        }
        Window *w = find(frame);
        if (!w || !isTopLevel(*w)) return;
        activate(frame);
        if (layer().active != frame) return;
        focus = w->lastFocus != NULLHANDLE && find(w->lastFocus) ? w->lastFocus : frame;
    }
    refocusAfterChange(frame);
    Guard g(tableMutex());
    const Window *w = find(frame);
    if (w && w->lastFocus != NULLHANDLE && find(w->lastFocus)) focus = w->lastFocus;
    WinSetFocus(HWND_DESKTOP, focus);
}

HWND desktopClient() {
    Guard g(tableMutex());
    const Window *d = find(HWND_DESKTOP);
    if (!d) return NULLHANDLE;
    for (HWND c : d->children)
        if (const Window *w = find(c); w && w->cls == WinClass::Container && w->id == FID_CLIENT) return c;
    return NULLHANDLE;
}

}  // namespace pm

using namespace pm::detail;

extern "C" {

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
    bool top = isTopLevel(*w);
    if ((fl & SWP_RESTORE) && w->maximized) toggleMaximized(*w);
    if (fl & SWP_MOVE) w->x = static_cast<int16_t>(x), w->y = static_cast<int16_t>(y);
    if (fl & SWP_SIZE) w->cx = static_cast<int16_t>(std::max<LONG>(cx, 0)), w->cy = static_cast<int16_t>(std::max<LONG>(cy, 0));
    if ((fl & SWP_MAXIMIZE) && !w->maximized) toggleMaximized(*w);
    if (!top) return TRUE;
    keepReachable(*w);
    if ((fl & SWP_ZORDER) && hwndInsertBehind == HWND_TOP) raise(hwnd);
    if (fl & SWP_ACTIVATE) activate(hwnd);
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    if (!pswp) return FALSE;
    Guard g(tableMutex());
    const Window *w = find(hwnd);
    if (!w) return FALSE;
    *pswp = SWP{};
    pswp->hwnd = hwnd;
    pswp->x = w->x, pswp->y = w->y, pswp->cx = w->cx, pswp->cy = w->cy;
    if (w->maximized) pswp->fl |= SWP_MAXIMIZE;
    return TRUE;
}

}  // extern "C"
