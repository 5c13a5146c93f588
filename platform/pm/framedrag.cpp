// framedrag.cpp: what the pointer does to a frame's own parts.  A press on
// the title bar starts a move, on a sizing border a resize (within the
// smallest size a frame may have; dialogs and message boxes have no sizing
// border); the frame follows each move of the pointer and stays reachable.
// The release ends the gesture and tells the frame once (WM_MOVE, WM_SIZE);
// Escape during it puts the frame back.  The close, maximize and hide
// buttons act on their release over them; a double click on the title bar
// maximizes or restores.
#include "pm/window.h"

namespace pm::detail {
namespace {

struct Gesture {
    HWND frame = NULLHANDLE;
    Hit hit = Hit::None;
    unsigned edges = 0;
    int x0 = 0, y0 = 0;                      // where the press was, on the desktop
    int16_t x = 0, y = 0, cx = 0, cy = 0;    // the frame then
};

Gesture g_gesture;   // under the table's lock

bool isPointer(Key k) {
    return k == Key::PointerDown || k == Key::PointerMove || k == Key::PointerUp || k == Key::PointerDouble;
}

bool isFramePart(Hit hit) {
    return hit == Hit::TitleBar || hit == Hit::CloseButton || hit == Hit::MaxButton || hit == Hit::HideButton ||
           hit == Hit::SizeBorder;
}

// One edge of a resize: the moving side follows the pointer, the other
// stays, and the size never goes below `least`.
void resizeAlong(int origin, int size, int delta, bool lowSide, int least, int16_t &outOrigin, int16_t &outSize) {
    int newSize = lowSide ? size - delta : size + delta;
    if (newSize < least) newSize = least;
    outOrigin = static_cast<int16_t>(lowSide ? origin + size - newSize : origin);
    outSize = static_cast<int16_t>(newSize);
}

void follow(Window &w, const Input &in) {
    const Gesture &g = g_gesture;
    int dx = in.x - g.x0, dy = in.y - g.y0;
    if (g.hit == Hit::TitleBar) {
        w.x = static_cast<int16_t>(g.x + dx);
        w.y = static_cast<int16_t>(g.y + dy);
    } else {
        w.x = g.x, w.y = g.y, w.cx = g.cx, w.cy = g.cy;
        if (g.edges & (kLeftEdge | kRightEdge))
            resizeAlong(g.x, g.cx, dx, (g.edges & kLeftEdge) != 0, kMinFrameCx, w.x, w.cx);
        if (g.edges & (kBottomEdge | kTopEdge))
            resizeAlong(g.y, g.cy, dy, (g.edges & kBottomEdge) != 0, kMinFrameCy, w.y, w.cy);
    }
    keepReachable(w);
}

enum class Tell { Nothing, Moved, Sized, Close, Hide };

// The end of a gesture: what the frame is to be told.
Tell finish(Window &w, const Input &in) {
    Gesture g = g_gesture;
    g_gesture = Gesture{};
    switch (g.hit) {
    case Hit::TitleBar:
        return w.x != g.x || w.y != g.y ? Tell::Moved : Tell::Nothing;
    case Hit::SizeBorder:
        return w.x != g.x || w.y != g.y || w.cx != g.cx || w.cy != g.cy ? Tell::Sized : Tell::Nothing;
    case Hit::CloseButton:
    case Hit::MaxButton:
    case Hit::HideButton: {
        // A button acts when the pointer is released over it.
        bool over = in.hit == g.hit && (in.target == g.frame || rootOf(in.target) == g.frame);
        if (!over) return Tell::Nothing;
        if (g.hit == Hit::CloseButton) return Tell::Close;
        if (g.hit == Hit::HideButton) return Tell::Hide;
        return toggleMaximized(w) ? Tell::Sized : Tell::Nothing;
    }
    default:
        return Tell::Nothing;
    }
}

void tell(HWND frame, Tell what) {
    switch (what) {
    case Tell::Moved: WinSendMsg(frame, WM_MOVE, MPVOID, MPVOID); break;
    case Tell::Sized: WinSendMsg(frame, WM_SIZE, MPVOID, MPVOID); break;
    case Tell::Close: WinSendMsg(frame, WM_CLOSE, MPVOID, MPVOID); break;
    case Tell::Hide: hideWindow(frame); break;
    case Tell::Nothing: break;
    }
}

}  // namespace

bool frameGesture(HWND root, const Input &in) {
    HWND frame = NULLHANDLE;
    Tell what = Tell::Nothing;
    {
        Guard g(tableMutex());
        if (g_gesture.frame != NULLHANDLE) {
            Window *w = find(g_gesture.frame);
            if (!w) {
                g_gesture = Gesture{};
            } else if (in.key == Key::Escape) {
                w->x = g_gesture.x, w->y = g_gesture.y, w->cx = g_gesture.cx, w->cy = g_gesture.cy;
                g_gesture = Gesture{};
                return true;
            } else if (in.key == Key::PointerMove) {
                if (g_gesture.hit == Hit::TitleBar || g_gesture.hit == Hit::SizeBorder) follow(*w, in);
                return true;
            } else if (in.key == Key::PointerUp) {
                frame = g_gesture.frame;
                what = finish(*w, in);
            } else if (isPointer(in.key)) {
                g_gesture = Gesture{};   // a press without the release of the one before
            } else {
                return false;
            }
        }
        if (frame == NULLHANDLE) {
            if (!isPointer(in.key) || !isFramePart(in.hit)) return false;
            HWND top = rootOf(in.target != NULLHANDLE ? in.target : root);
            Window *w = find(top);
            if (!w || !isTopLevel(*w)) return true;
            bool sizeable = (w->style & FS_SIZEBORDER) != 0;
            if (in.key == Key::PointerDouble) {
                if (in.hit == Hit::TitleBar && toggleMaximized(*w)) frame = top, what = Tell::Sized;
            } else if (in.key == Key::PointerDown) {
                bool start = in.hit == Hit::CloseButton || in.hit == Hit::MaxButton || in.hit == Hit::HideButton ||
                             (in.hit == Hit::TitleBar && !w->maximized) ||
                             (in.hit == Hit::SizeBorder && sizeable && !w->maximized && in.edges != 0);
                if (start) g_gesture = Gesture{top, in.hit, in.edges, in.x, in.y, w->x, w->y, w->cx, w->cy};
            }
        }
    }
    tell(frame, what);
    return true;
}

}  // namespace pm::detail
