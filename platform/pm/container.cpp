// container.cpp: the container, a view of icons.  Its owner gives it
// records (container.h); it lays them out in rows of cells in their order
// and keeps, by record id, which are selected, the cursor, the anchor of a
// range, how far the view is scrolled and an edit of a title in place.
//
// Keys: the arrows, Home, End, PageUp and PageDown move the cursor (alone
// it selects the record it lands on; with Shift a range from the anchor;
// with Ctrl it moves without selecting), keeping it in sight; Space toggles
// the cursored record; Ctrl+A selects all, Ctrl+\ nothing; Enter tells
// the owner CN_ENTER, Shift+F10 and the menu key CN_CONTEXTMENU, F2 edits
// the cursored title (when the owner's CN_BEGINEDIT allows it); Enter ends
// the edit (CN_ENDEDIT), Escape cancels it.  Other keys (Delete among them)
// go on to the owner.
//
// The pointer: a press on a record selects it alone (Ctrl toggles it,
// Shift selects the range to it), a second press on the title of the one
// record selected edits it, a double click tells CN_ENTER; a press on the
// background drops the selection and draws a selection rectangle while it
// moves (with Ctrl adding to the selection; Escape puts the selection back);
// a press on a record that moves on becomes a drag of the selection
// (cnrdrag.cpp); the pointer's menu request names the record under it
// (selecting it alone unless it was selected), or none for the background.
// The front end tells the container the size it shows (the cursored icon
// stays in sight when it was) and how far it scrolled it; the wheel
// scrolls a row a notch.
#include "pm/container.h"
#include "pm/window.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace pm::detail {
namespace {

constexpr ULONG kEditFieldId = 0x7FF0;
// The edit field lies over the title, at the foot of the cell.
constexpr int kLineCyOfTitle = 8;
constexpr USHORT kTitleLimit = 255;
// A press that moves this far is a drag.
constexpr int kDragDistance = 4;

ContainerData *dataOf(HWND hwnd) {
    Window *w = find(hwnd);
    return w && w->container ? w->container.get() : nullptr;
}

size_t indexOf(const ContainerData &c, ULONG id) {
    for (size_t i = 0; i < c.records.size(); ++i)
        if (c.records[i].id == id) return i;
    return c.records.size();
}

int rowsShown(const Window &w) { return std::max(1, viewHeight(w) / kCellCy); }

void clampScroll(Window &w) {
    ContainerData &c = *w.container;
    c.scrollY = std::clamp(c.scrollY, 0, std::max(0, contentHeight(w) - viewHeight(w)));
}

void keepCursorInSight(Window &w) {
    ContainerData &c = *w.container;
    size_t i = indexOf(c, c.cursor);
    if (i < c.records.size()) {
        int x = 0, y = 0;
        placeOf(w, i, x, y);
        if (y < c.scrollY) c.scrollY = y;
        if (y + kCellCy > c.scrollY + viewHeight(w)) c.scrollY = y + kCellCy - viewHeight(w);
    }
    clampScroll(w);
}

bool cursorInSight(const Window &w) {
    const ContainerData &c = *w.container;
    size_t i = indexOf(c, c.cursor);
    if (i >= c.records.size()) return false;
    int x = 0, y = 0;
    placeOf(w, i, x, y);
    return y >= c.scrollY && y + kCellCy <= c.scrollY + viewHeight(w);
}

void selectRange(ContainerData &c, ULONG from, ULONG to, bool add) {
    size_t a = indexOf(c, from), b = indexOf(c, to);
    if (a == c.records.size()) a = b;
    if (a > b) std::swap(a, b);
    if (!add) c.selected.clear();
    for (size_t i = a; i <= b && i < c.records.size(); ++i) c.selected.insert(c.records[i].id);
}

void selectOnly(ContainerData &c, ULONG id) {
    c.selected.clear();
    if (id) c.selected.insert(id);
}

void toggle(ContainerData &c, ULONG id) {
    if (!id) return;
    if (!c.selected.erase(id)) c.selected.insert(id);
}

// ---- What the owner is told, with the table let go ----

struct Notice {
    USHORT code = 0;
    ULONG record = 0;
    bool beginEdit = false;
    bool endEdit = false;    // apply the edit
    bool cancelEdit = false;
    bool notMine = false;    // the key goes on to the owner
};

HWND ownerOf(HWND hwnd, ULONG &id) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    if (!w) return NULLHANDLE;
    id = w->id;
    return notifyTarget(*w);
}

MRESULT notify(HWND hwnd, USHORT code, ULONG record) {
    ULONG id = 0;
    HWND owner = ownerOf(hwnd, id);
    CNRNOTIFY n{hwnd, record};
    return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMP(&n));
}

void closeEdit(HWND hwnd, bool apply) {
    HWND field = NULLHANDLE;
    ULONG record = 0;
    std::string text;
    {
        Guard g(tableMutex());
        ContainerData *c = dataOf(hwnd);
        if (!c || !c->editField) return;
        field = std::exchange(c->editField, NULLHANDLE);
        record = std::exchange(c->editing, 0);
        if (Window *f = find(field)) text = f->text;
    }
    WinDestroyWindow(field);
    WinSetFocus(HWND_DESKTOP, hwnd);
    if (!apply) return;
    ULONG id = 0;
    HWND owner = ownerOf(hwnd, id);
    CNREDITDATA e{hwnd, record, text.c_str()};
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, CN_ENDEDIT), MPFROMP(&e));
}

void beginEdit(HWND hwnd, ULONG record) {
    if (!record || !notify(hwnd, CN_BEGINEDIT, record)) return;
    std::string title;
    int x = 0, y = 0;
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w || !w->container || w->container->editField) return;
        ContainerData &c = *w->container;
        size_t i = indexOf(c, record);
        if (i == c.records.size()) return;
        // Only the title's first line is the person's to edit.
        title = c.records[i].text.substr(0, c.records[i].text.find_first_of("\r\n"));
        placeOf(*w, i, x, y);
    }
    HWND field = createWindow(hwnd, hwnd, WinClass::EntryField, {}, nullptr, {}, WS_VISIBLE | ES_AUTOSCROLL | ES_MARGIN,
                              x, y + kCellCy - kLineCyOfTitle, kCellCx, kLineCyOfTitle, kEditFieldId);
    if (!field) return;
    {
        Guard g(tableMutex());
        Window *f = find(field);
        setTextLimit(*f, kTitleLimit);
        storeText(*f, title);
        f->anchor = 0;
        ContainerData *c = dataOf(hwnd);
        c->editField = field;
        c->editing = record;
    }
    WinSetFocus(HWND_DESKTOP, field);
}

// ---- Keys ----

// The record `step` records on from the cursor for a key.
ULONG cursorAfter(const Window &w, USHORT vk) {
    const ContainerData &c = *w.container;
    size_t n = c.records.size();
    if (n == 0) return 0;
    size_t at = std::min(indexOf(c, c.cursor), n - 1);
    size_t row = static_cast<size_t>(perRow(w)), page = row * static_cast<size_t>(rowsShown(w));
    Key key = Key::EndOfInput;
    switch (vk) {
    case VK_LEFT: key = Key::Left; break;
    case VK_RIGHT: key = Key::Right; break;
    case VK_UP: key = Key::Up; break;
    case VK_DOWN: key = Key::Down; break;
    case VK_HOME: key = Key::Home; break;
    case VK_END: key = Key::End; break;
    case VK_PAGEUP: return c.records[at > page ? at - page : 0].id;
    case VK_PAGEDOWN: return c.records[std::min(at + page, n - 1)].id;
    default: return 0;
    }
    return c.records[iconAfterKey(at, n, row, key)].id;
}

Notice key(Window &w, USHORT fs, USHORT ch, USHORT vk) {
    ContainerData &c = *w.container;
    Notice n;
    bool shift = (fs & KC_SHIFT) != 0, ctrl = (fs & KC_CTRL) != 0;
    if (fs & KC_VIRTUALKEY) {
        switch (vk) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PAGEUP:
        case VK_PAGEDOWN: {
            ULONG to = cursorAfter(w, vk);
            if (!to) return n;
            c.cursor = to;
            if (shift) selectRange(c, c.anchor, to, ctrl);
            else if (!ctrl) selectOnly(c, to), c.anchor = to;
            keepCursorInSight(w);
            return n;
        }
        case VK_SPACE:
            toggle(c, c.cursor);
            c.anchor = c.cursor;
            return n;
        case VK_NEWLINE:
        case VK_ENTER:
            if (c.editField) n.endEdit = true;
            else if (c.cursor) n.code = CN_ENTER, n.record = c.cursor;
            return n;
        case VK_ESC:
            if (c.editField) {
                n.cancelEdit = true;
            } else if (c.banding) {
                c.selected = c.before;
                c.banding = false;
            } else {
                n.notMine = true;
            }
            return n;
        case VK_F2:
            n.beginEdit = c.cursor != 0;
            n.record = c.cursor;
            return n;
        case VK_F10:   // Shift+F10, and the menu key (VK_MENU)
            n.code = CN_CONTEXTMENU;
            n.record = c.selected.count(c.cursor) || c.selected.empty() ? c.cursor : 0;
            return n;
        default:
            break;
        }
    }
    if ((fs & KC_CHAR) && ctrl && !(fs & KC_VIRTUALKEY)) {
        if ((ch | 0x20) == 'a') {
            for (const Record &r : c.records) c.selected.insert(r.id);
            return n;
        }
        if (ch == '\\') {
            c.selected.clear();
            return n;
        }
    }
    n.notMine = true;
    return n;
}

// ---- The pointer ----

// What of an icon's cell is the icon: its picture at the top, centred, and
// its title's lines below it, as wide as their text (4 units a character);
// the rest of the cell is margin.
constexpr int kPictureTop = 2, kPictureCx = 20, kPictureCy = 16;

struct Box {
    int x, y, cx, cy;
    bool meets(int left, int top, int right, int bottom) const {
        return x < right && left < x + cx && y < bottom && top < y + cy;
    }
};

bool iconMeets(const Record &r, int x, int y, int left, int top, int right, int bottom) {
    const Box picture{x + (kCellCx - kPictureCx) / 2, y + kPictureTop, kPictureCx, kPictureCy};
    if (picture.meets(left, top, right, bottom)) return true;
    int lineY = y + kPictureTop + kPictureCy;
    size_t from = 0;
    for (;;) {
        size_t end = r.text.find('\n', from);
        size_t chars = (end == std::string::npos ? r.text.size() : end) - from;
        int cx = std::min(kCellCx, static_cast<int>(chars) * 4 + 2);
        if (Box{x + (kCellCx - cx) / 2, lineY, cx, kLineCyOfTitle}.meets(left, top, right, bottom)) return true;
        if (end == std::string::npos || lineY + 2 * kLineCyOfTitle > y + kCellCy) return false;
        from = end + 1;
        lineY += kLineCyOfTitle;
    }
}

// The icons the rectangle covers part of the picture or the title of, not
// those whose cell's margin it only touches.
void bandSelect(Window &w) {
    ContainerData &c = *w.container;
    int left = std::min(c.bandX0, c.bandX1), right = std::max(c.bandX0, c.bandX1);
    int top = std::min(c.bandY0, c.bandY1), bottom = std::max(c.bandY0, c.bandY1);
    c.selected = c.bandAdds ? c.before : std::set<ULONG>{};
    // A press that has not moved yet draws no rectangle.
    if (left == right || top == bottom) return;
    for (size_t i = 0; i < c.records.size(); ++i) {
        int x = 0, y = 0;
        placeOf(w, i, x, y);
        if (iconMeets(c.records[i], x, y, left, top, right, bottom)) c.selected.insert(c.records[i].id);
    }
}

Notice press(Window &w, const Input &in) {
    ContainerData &c = *w.container;
    Notice n;
    bool onRecord = in.hit == Hit::Item || in.hit == Hit::ItemText;
    ULONG id = onRecord && indexOf(c, in.item) < c.records.size() ? in.item : 0;
    if (c.editField && id != c.editing) n.endEdit = true;
    if (!id) {
        c.banding = true;
        c.bandAdds = (in.modifiers & kCtrl) != 0;
        c.before = c.selected;
        c.bandX0 = c.bandX1 = in.x;
        c.bandY0 = c.bandY1 = in.y;
        bandSelect(w);
        return n;
    }
    c.pressed = id;
    c.pressedWasSelected = c.selected.size() == 1 && c.selected.count(id) && c.editing != id;
    c.pressedOnText = in.hit == Hit::ItemText;
    c.pressX = in.x, c.pressY = in.y;
    if (in.modifiers & kShift) selectRange(c, c.anchor, id, (in.modifiers & kCtrl) != 0);
    else if (in.modifiers & kCtrl) toggle(c, id), c.anchor = id;
    else if (!c.selected.count(id)) selectOnly(c, id), c.anchor = id;
    c.cursor = id;
    return n;
}

Notice pointer(HWND hwnd, Window &w, const Input &in, bool &startDrag) {
    ContainerData &c = *w.container;
    Notice n;
    switch (in.key) {
    case Key::PointerDown: return press(w, in);
    case Key::PointerMove:
        if (c.banding) {
            c.bandX1 = in.x, c.bandY1 = in.y;
            bandSelect(w);
        } else if (c.pressed && (in.target != hwnd || in.item != c.pressed ||
                                 std::abs(in.x - c.pressX) >= kDragDistance ||
                                 std::abs(in.y - c.pressY) >= kDragDistance)) {
            // A record dragged that is not selected is dragged alone.
            if (!c.selected.count(c.pressed)) selectOnly(c, c.pressed), c.anchor = c.pressed;
            c.pressed = 0;
            startDrag = true;
        }
        return n;
    case Key::PointerUp: {
        if (c.banding) {
            c.banding = false;
            return n;
        }
        ULONG id = std::exchange(c.pressed, 0);
        bool again = id && id == in.item && c.pressedWasSelected && c.pressedOnText && in.hit == Hit::ItemText &&
                     !(in.modifiers & (kCtrl | kShift));
        // A plain click on one of several selected records selects it alone.
        if (id && !(in.modifiers & (kCtrl | kShift))) selectOnly(c, id), c.anchor = id;
        if (again) n.beginEdit = true, n.record = id;
        return n;
    }
    case Key::PointerDouble: {
        ULONG id = (in.hit == Hit::Item || in.hit == Hit::ItemText) ? in.item : 0;
        c.pressed = 0;
        if (c.editField) n.cancelEdit = true;
        if (id && indexOf(c, id) < c.records.size()) n.code = CN_ENTER, n.record = id;
        return n;
    }
    case Key::ContextMenu: {
        ULONG id = (in.hit == Hit::Item || in.hit == Hit::ItemText) && indexOf(c, in.item) < c.records.size() ? in.item : 0;
        // The menu of an icon that is not selected is that icon's alone.
        if (id && !c.selected.count(id)) selectOnly(c, id), c.anchor = id;
        if (id) c.cursor = id;
        if (c.editField) n.endEdit = true;
        n.code = CN_CONTEXTMENU;
        n.record = id;
        return n;
    }
    case Key::Wheel:
        c.scrollY += in.y * kCellCy;
        clampScroll(w);
        return n;
    case Key::Scrolled:
        c.scrollY = in.y;
        clampScroll(w);
        return n;
    case Key::Sized: {
        // The icon the keyboard is on stays in sight when it was.
        bool inSight = cursorInSight(w);
        c.viewCx = std::max(0, in.x);
        c.viewCy = std::max(0, in.y);
        if (inSight) keepCursorInSight(w);
        else clampScroll(w);
        return n;
    }
    default:
        return n;
    }
}

MRESULT carryOut(HWND hwnd, const Notice &n) {
    if (n.endEdit || n.cancelEdit) closeEdit(hwnd, n.endEdit);
    if (n.beginEdit) beginEdit(hwnd, n.record);
    if (n.code) notify(hwnd, n.code, n.record);
    return MRFROMLONG(TRUE);
}

}  // namespace

int viewWidth(const Window &w) {
    return w.container && w.container->viewCx > 0 ? w.container->viewCx : std::max<int>(w.cx, kCellCx);
}

int viewHeight(const Window &w) {
    return w.container && w.container->viewCy > 0 ? w.container->viewCy : std::max<int>(w.cy, kCellCy);
}

int perRow(const Window &w) { return std::max(1, viewWidth(w) / kCellCx); }

void cellOf(const Window &w, size_t index, int &x, int &y) {
    size_t row = static_cast<size_t>(perRow(w));
    x = static_cast<int>(index % row) * kCellCx;
    y = static_cast<int>(index / row) * kCellCy;
}

void placeOf(const Window &w, size_t index, int &x, int &y) {
    const Record &r = w.container->records[index];
    if (r.placed()) x = r.x, y = r.y;
    else cellOf(w, index, x, y);
}

int contentHeight(const Window &w) {
    size_t n = w.container ? w.container->records.size() : 0, row = static_cast<size_t>(perRow(w));
    int flowed = static_cast<int>((n + row - 1) / row) * kCellCy;
    if (!w.container || w.container->placedByY.empty()) return flowed;
    return std::max(flowed, w.container->placedByY.rbegin()->first + kCellCy);
}

void shownRows(const Window &w, int &firstRow, int &rows) {
    // The rows in sight and two more on each side.
    constexpr int kMargin = 2;
    int scroll = w.container ? w.container->scrollY : 0;
    firstRow = std::max(0, scroll / kCellCy - kMargin);
    rows = rowsShown(w) + 2 * kMargin + 1;
}

void setDropTarget(HWND container, ULONG record) {
    Guard g(tableMutex());
    if (ContainerData *c = dataOf(container)) c->dropTarget = record;
}

MRESULT containerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Notice n;
    bool startDrag = false;
    Input in;
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w || !w->container) return WinDefWindowProc(hwnd, msg, mp1, mp2);
        switch (msg) {
        case WM_CHAR: {
            USHORT fs = SHORT1FROMMP(mp1);
            if ((fs & KC_KEYUP) || !enabledChain(hwnd)) n.notMine = true;
            else n = key(*w, fs, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
            break;
        }
        case kInputMsg: {
            const auto *p = static_cast<const Input *>(PVOIDFROMMP(mp1));
            if (!p || !enabledChain(hwnd)) return MRFROMLONG(FALSE);
            in = *p;
            n = pointer(hwnd, *w, in, startDrag);
            break;
        }
        default:
            n.notMine = true;
            break;
        }
    }
    if (n.notMine) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (startDrag) startIconDrag(hwnd, in);
    return carryOut(hwnd, n);
}

}  // namespace pm::detail

namespace pm {

using namespace detail;

bool setRecords(HWND container, std::vector<Record> records) {
    HWND closing = NULLHANDLE;
    {
        Guard g(tableMutex());
        Window *w = find(container);
        if (!w || !w->container) return false;
        ContainerData &c = *w->container;
        std::set<ULONG> ids;
        std::erase_if(records, [&](const Record &r) { return r.id == 0 || !ids.insert(r.id).second; });
        c.records = std::move(records);
        c.placedByY.clear();
        for (size_t i = 0; i < c.records.size(); ++i)
            if (c.records[i].placed()) c.placedByY.emplace(c.records[i].y, i);
        std::erase_if(c.selected, [&](ULONG id) { return !ids.count(id); });
        if (!ids.count(c.anchor)) c.anchor = 0;
        if (c.dropTarget && !ids.count(c.dropTarget)) c.dropTarget = 0;
        if (!ids.count(c.cursor)) c.cursor = c.records.empty() ? 0 : c.records.front().id;
        if (c.editing && !ids.count(c.editing)) closing = c.editField;
        clampScroll(*w);
    }
    if (closing) closeEdit(container, false);
    return true;
}

std::vector<ULONG> selectedRecords(HWND container, bool orCursor) {
    Guard g(tableMutex());
    std::vector<ULONG> out;
    ContainerData *c = dataOf(container);
    if (!c) return out;
    for (const Record &r : c->records)
        if (c->selected.count(r.id)) out.push_back(r.id);
    if (out.empty() && orCursor && c->cursor) out.push_back(c->cursor);
    return out;
}

bool recordPlace(HWND container, ULONG id, int &x, int &y) {
    Guard g(tableMutex());
    const Window *w = find(container);
    if (!w || !w->container) return false;
    size_t i = indexOf(*w->container, id);
    if (i == w->container->records.size()) return false;
    placeOf(*w, i, x, y);
    return true;
}

ULONG cursoredRecord(HWND container) {
    Guard g(tableMutex());
    ContainerData *c = dataOf(container);
    return c ? c->cursor : 0;
}

}  // namespace pm
