// cnrdrag.cpp: a drag of a container's selection.  It starts when a press
// on a record moves on (container.cpp) and follows the pointer over
// whatever container it is above: the owner of that container is asked
// (CN_DRAGOVER) whether the record under the pointer, or the container's
// own background, takes the drop by the operation the keys ask for (Ctrl
// copies, Ctrl+Shift makes shadows, none moves), and a target that takes
// it shows target emphasis.  The release drops there (CN_DROP to the
// target's owner, who carries it out and sounds the alarm for what is
// refused); Escape ends the drag with nothing dropped.
#include <algorithm>

#include "pm/cptext.h"
#include "pm/window.h"
#include "wpobject.h"

namespace pm::detail {
namespace {

struct IconDrag {
    bool active = false;
    HWND source = NULLHANDLE;
    size_t count = 0;
    USHORT operation = DO_DEFAULT;
    HWND target = NULLHANDLE;
    ULONG targetItem = 0;
    USHORT answer = DOR_NEVERDROP;
    std::string why;          // code-page text
    bool asked = false;
    int pressX = 0, pressY = 0;   // where the drag was grabbed, in the source's content
};

IconDrag g_drag;   // under the table's lock

USHORT operationOf(unsigned modifiers) {
    if ((modifiers & kCtrl) && (modifiers & kShift)) return DO_LINK;
    if (modifiers & kCtrl) return DO_COPY;
    return DO_DEFAULT;
}

bool isContainer(HWND h) {
    const Window *w = find(h);
    return w && w->cls == WinClass::Container;
}

void clearEmphasis() {
    if (g_drag.target) setDropTarget(g_drag.target, 0);
}

// The pointer is over `in.target`: asks its owner when the place or the
// operation changed since the last time.
void over(const Input &in) {
    HWND target = NULLHANDLE, owner = NULLHANDLE, source = NULLHANDLE;
    ULONG item = 0, id = 0;
    USHORT op = operationOf(in.modifiers);
    {
        Guard g(tableMutex());
        target = isContainer(in.target) ? in.target : NULLHANDLE;
        item = target && (in.hit == Hit::Item || in.hit == Hit::ItemText) ? in.item : 0;
        if (g_drag.asked && target == g_drag.target && item == g_drag.targetItem && op == g_drag.operation) return;
        clearEmphasis();
        g_drag.target = target, g_drag.targetItem = item, g_drag.operation = op, g_drag.asked = true;
        g_drag.answer = DOR_NEVERDROP;
        g_drag.why.clear();
        if (!target) return;
        const Window *w = find(target);
        owner = notifyTarget(*w);
        id = w->id;
        source = g_drag.source;
    }
    CNRDRAGINFO info{target, item, source, op, DOR_NEVERDROP, "", 0, 0, 0, 0};
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, CN_DRAGOVER), MPFROMP(&info));
    info.szWhy[sizeof info.szWhy - 1] = '\0';
    Guard g(tableMutex());
    if (!g_drag.active || g_drag.target != target || g_drag.targetItem != item) return;
    g_drag.answer = info.usAnswer;
    g_drag.why = info.szWhy;
    if (info.usAnswer == DOR_DROP) setDropTarget(target, item);
}

void drop(const Input &in) {
    over(in);
    HWND target = NULLHANDLE, owner = NULLHANDLE, source = NULLHANDLE;
    ULONG item = 0, id = 0;
    USHORT op = DO_DEFAULT;
    int pressX = 0, pressY = 0;
    {
        Guard g(tableMutex());
        clearEmphasis();
        target = g_drag.target, item = g_drag.targetItem, source = g_drag.source, op = g_drag.operation;
        pressX = g_drag.pressX, pressY = g_drag.pressY;
        g_drag = IconDrag{};
        const Window *w = find(target);
        if (!w) return;
        owner = notifyTarget(*w);
        id = w->id;
    }
    // Where it was let go: a drop lies there.
    CNRDRAGINFO info{target, item, source, op, DOR_NEVERDROP, "", std::max(0, in.x), std::max(0, in.y),
                     in.x - pressX, in.y - pressY};
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, CN_DROP), MPFROMP(&info));
}

}  // namespace

void startIconDrag(HWND source, const Input &in) {
    {
        Guard g(tableMutex());
        g_drag = IconDrag{};
        g_drag.active = true;
        g_drag.source = source;
        g_drag.count = pm::selectedRecords(source, false).size();
        if (const Window *w = find(source); w && w->container)
            g_drag.pressX = w->container->pressX, g_drag.pressY = w->container->pressY;
    }
    over(in);
}

bool iconDragActive() {
    Guard g(tableMutex());
    return g_drag.active;
}

bool iconDrag(const Input &in) {
    if (!iconDragActive()) return false;
    switch (in.key) {
    case Key::PointerMove: over(in); return true;
    case Key::PointerUp: drop(in); return true;
    case Key::Escape: {
        Guard g(tableMutex());
        clearEmphasis();
        g_drag = IconDrag{};
        return true;
    }
    case Key::PointerDown:
    case Key::PointerDouble: {
        // A press without the release of the drag: the drag is over.
        Guard g(tableMutex());
        clearEmphasis();
        g_drag = IconDrag{};
        return false;
    }
    default: return false;
    }
}

}  // namespace pm::detail

namespace pm {

DragView dragState() {
    detail::Guard g(detail::tableMutex());
    const detail::IconDrag &d = detail::g_drag;
    DragView v;
    if (!d.active) return v;
    v.active = true;
    v.source = d.source;
    v.count = d.count;
    v.operation = d.operation == DO_DEFAULT ? DO_MOVE : d.operation;
    v.target = d.target;
    v.targetItem = d.targetItem;
    v.answer = d.answer;
    v.why = detail::toUtf8(d.why);
    return v;
}

}  // namespace pm
