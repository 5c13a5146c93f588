// table.cpp: the table of windows.  Handles are 32-bit, handed out upwards
// and never reused while the process lives; the desktop (1) and the object
// window (2) exist from the first use on.
#include "pm/window.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

namespace pm::detail {
namespace {

// Holds all window records in one map keyed by handle and walks the tree they form. Links between
// windows are handles, not pointers, so each step up or down looks the next record up again. Every
// lookup goes through table(), which asserts that the caller already holds tableMutex(). The walks
// towards the root give up after 256 steps, so a loop of parents cannot hang them.
constexpr HWND kFirstHandle = 0x100;

struct Table {
    std::unordered_map<HWND, std::shared_ptr<Window>> windows;
    HWND next = kFirstHandle;

    Table() {
        for (HWND h : {HWND_DESKTOP, HWND_OBJECT}) {
            auto w = std::make_shared<Window>();
            w->hwnd = h;
            w->cls = h == HWND_DESKTOP ? WinClass::Desktop : WinClass::Object;
            w->style = WS_VISIBLE;
            w->proc = WinDefWindowProc;
            windows.emplace(h, std::move(w));
        }
    }
};

}  // namespace

TableMutex &tableMutex() {
    static TableMutex m;
    return m;
}

namespace {

Table &table() {
    assert(tableMutex().heldHere());
    static Table t;
    return t;
}

}  // namespace

Window *find(HWND hwnd) {
    auto &t = table();
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> share(HWND hwnd) {
    auto &t = table();
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second;
}

HWND insert(std::shared_ptr<Window> w) {
    auto &t = table();
    while (t.windows.count(t.next) || t.next < kFirstHandle) ++t.next;
    HWND h = t.next++;
    w->hwnd = h;
    // A parent the table does not know is tolerated: the window is stored all the same, but stands
    // in no child list.
    if (Window *p = find(w->parent)) p->children.push_back(h);
    // Moves from w, so the handle and the parent link have to be set before this.
    t.windows.emplace(h, std::move(w));
    return h;
}

void erase(HWND hwnd) {
    auto &t = table();
    auto it = t.windows.find(hwnd);
    if (it == t.windows.end()) return;
    Window &w = *it->second;
    // Runs while the record is still in the map, so the stacking code can still look the window
    // up.
    stackErased(hwnd);
    if (Window *p = find(w.parent)) {
        auto &c = p->children;
        c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
    // Whoever got the record from share() may keep it after the map lets go; this flag tells them
    // the window is gone.
    w.destroyed = true;
    // A field's text may be a password: it goes with its window, even while
    // someone still holds the record.
    if (w.cls == WinClass::EntryField || w.cls == WinClass::Mle) wipeText(w.text);
    // Drops the table's share. The reference w may dangle from here on, so this stays the last
    // step.
    t.windows.erase(it);
}

bool isWithin(HWND inner, HWND outer) {
    for (int depth = 0; inner != NULLHANDLE && depth < 256; ++depth) {
        // Compared before the lookup, so a handle lies within itself even when the table does not
        // know it.
        if (inner == outer) return true;
        Window *w = find(inner);
        if (!w) return false;
        inner = w->parent;
    }
    return false;
}

HWND rootOf(HWND hwnd) {
    for (int depth = 0; depth < 256; ++depth) {
        Window *w = find(hwnd);
        if (!w) return NULLHANDLE;
        if (w->parent == NULLHANDLE || w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT)
            return hwnd;
        hwnd = w->parent;
    }
    return NULLHANDLE;
}

bool reachable(HWND hwnd, HWND root) {
    for (int depth = 0; hwnd != root && depth < 256; ++depth) {
        Window *w = find(hwnd);
        // When root is a window that is no ancestor, the climb goes past the top and ends here, as
        // NULLHANDLE finds no record.
        if (!w || (w->style & WS_DISABLED) || !(w->style & WS_VISIBLE)) return false;
        hwnd = w->parent;
    }
    return hwnd == root;
}

bool enabledChain(HWND hwnd) {
    for (int depth = 0; depth < 256; ++depth) {
        Window *w = find(hwnd);
        if (!w) return false;
        if (w->style & WS_DISABLED) return false;
        if (w->parent == NULLHANDLE || w->cls == WinClass::Desktop) return true;
        hwnd = w->parent;
    }
    return false;
}

HWND notifyTarget(const Window &w) { return w.owner != NULLHANDLE ? w.owner : w.parent; }

bool takesFocus(const Window &w) {
    switch (w.cls) {
    case WinClass::EntryField:
    case WinClass::Mle:
    case WinClass::Button:
    case WinClass::ListBox:
    case WinClass::Container:
    case WinClass::User:
        return true;
    case WinClass::Notebook:
        // Its tab row, once a page of it is there to turn to: until then
        // the focus waits for the first page.
        return std::any_of(w.pages.begin(), w.pages.end(), [](const NotebookPage &p) { return p.window != NULLHANDLE; });
    default:
        return false;
    }
}

namespace {

void collect(HWND hwnd, std::vector<HWND> &out) {
    Window *w = find(hwnd);
    if (!w) return;
    for (HWND c : w->children) {
        // A window is listed before what lies below it: children A and C, with B inside A, come
        // out as A, B, C.
        out.push_back(c);
        collect(c, out);
    }
}

}  // namespace

std::vector<HWND> allBelow(HWND root) {
    std::vector<HWND> out;
    collect(root, out);
    return out;
}

std::vector<HWND> tabStops(HWND root) {
    std::vector<HWND> out;
    for (HWND h : allBelow(root)) {
        Window *w = find(h);
        // The window's own style is not enough: a tab stop inside a hidden or disabled group is
        // dropped by reachable().
        if (w && takesFocus(*w) && (w->style & WS_TABSTOP) && reachable(h, root)) out.push_back(h);
    }
    return out;
}

}  // namespace pm::detail
