// view.cpp: the views that front ends draw: a snapshot of a window and its
// children with UTF-8 texts.  The text of an unreadable entry field never
// leaves the window system; only its length does.
#include "pm/cptext.h"
#include "pm/frontend.h"
#include "pm/window.h"

#include <algorithm>
#include <cstdlib>

namespace pm {
namespace {

using detail::Window;
using detail::WinClass;

// Turns window records into a tree of WindowView values for drawing. viewOf takes the table lock,
// finds which window has the focus under the same root and calls build, which fills the common
// fields, adds what the class needs and recurses into notebook pages or children. The enabled
// state is handed down on the way, so a disabled window disables all that is drawn below it. List
// boxes and containers contribute only the items near the part shown, with the total count beside
// them. findById and stripMnemonic work on finished views and plain text and take no lock.
Kind kindOf(const Window &w) {
    switch (w.cls) {
    case WinClass::Frame: return Kind::Frame;
    case WinClass::EntryField: return Kind::EntryField;
    case WinClass::Menu: return Kind::Menu;
    case WinClass::Notebook: return Kind::Notebook;
    case WinClass::ListBox: return Kind::ListBox;
    case WinClass::Container: return Kind::Container;
    case WinClass::Mle: return Kind::Mle;
    case WinClass::Static:
        // Only the low byte of a static's style is compared as its type; the higher bits are flags
        // and must be masked off first.
        if ((w.style & 0xFFu) == SS_GROUPBOX) return Kind::GroupBox;
        return (w.style & 0xFFu) == SS_PICTURE ? Kind::Picture : Kind::Static;
    case WinClass::Button: {
        ULONG t = detail::buttonType(w.style);
        if (t == BS_PUSHBUTTON) return Kind::PushButton;
        if (detail::isCheckType(t)) return Kind::CheckBox;
        if (detail::isRadioType(t)) return Kind::RadioButton;
        return Kind::Other;
    }
    default: return Kind::Other;
    }
}

void menuItems(const Window &w, WindowView &v, int depth) {
    for (const auto &item : w.items) {
        WindowView iv;
        iv.kind = Kind::MenuItem;
        iv.id = item.id;
        iv.style = item.style;
        iv.text = detail::toUtf8(item.text);
        iv.length = item.text.size();
        // Takes in the state of the menu or item above, so a disabled item also disables its whole
        // submenu.
        iv.enabled = v.enabled && !(item.attribute & MIA_DISABLED);
        iv.checkState = (item.attribute & MIA_CHECKED) ? 1 : 0;
        iv.focused = (item.attribute & MIA_HILITED) != 0;
        iv.visible = !(item.style & MIS_SEPARATOR);
        // A submenu's items become children of the item that opens it. The depth limit ends the
        // recursion should submenus ever refer to each other in a circle.
        if (const Window *sub = detail::find(item.submenu); sub && depth < 16) menuItems(*sub, iv, depth + 1);
        v.children.push_back(std::move(iv));
    }
}

void listItems(const Window &w, WindowView &v) {
    const detail::ListData &l = *w.list;
    // A box lower than one row still counts as one, so the range below is not empty for that
    // reason.
    int rows = std::max(1, w.cy / detail::kListRowCy);
    size_t first = static_cast<size_t>(std::max(0, l.top - rows));
    // The range runs from one boxful above the top item to one below those shown. With cy 40 there
    // are 5 rows; top 10 then gives items 5 to 19, or 5 to 11 if the list has only 12.
    size_t last = std::min(l.items.size(), static_cast<size_t>(l.top + 2 * rows));
    v.itemCount = l.items.size();
    v.firstItem = first;
    v.scrollY = l.top * detail::kListRowCy;
    for (size_t i = first; i < last; ++i) {
        ItemView item;
        item.id = static_cast<ULONG>(i);
        item.text = detail::toUtf8(l.items[i].text);
        item.level = l.items[i].level;
        item.selected = item.cursored = static_cast<int>(i) == l.selected;
        v.items.push_back(std::move(item));
    }
}

void containerItems(const Window &w, WindowView &v) {
    const detail::ContainerData &c = *w.container;
    int firstRow = 0, rows = 0;
    detail::shownRows(w, firstRow, rows);
    size_t perRow = static_cast<size_t>(detail::perRow(w));
    size_t first = std::min(c.records.size(), static_cast<size_t>(firstRow) * perRow);
    // Both ends are cut to the record count, so the loop cannot read past it. With firstRow 2, 4
    // per row and 3 rows the range is 8 up to 20; with 10 records it is 8 up to 10.
    size_t last = std::min(c.records.size(), first + static_cast<size_t>(rows) * perRow);
    DragView drag = dragState();
    v.itemCount = c.records.size();
    v.firstItem = first;
    v.cellCx = detail::kCellCx, v.cellCy = detail::kCellCy;
    v.perRow = static_cast<int>(perRow);
    v.contentCy = detail::contentHeight(w);
    v.viewCx = detail::viewWidth(w), v.viewCy = detail::viewHeight(w);
    v.scrollY = c.scrollY;
    if (c.banding) {
        v.band = true;
        // The corners are kept in the order they were dragged, so a drag to the left has X1 below
        // X0: from 50 to 20 gives bandX 20 and bandCx 30.
        v.bandX = std::min(c.bandX0, c.bandX1), v.bandY = std::min(c.bandY0, c.bandY1);
        v.bandCx = std::abs(c.bandX1 - c.bandX0), v.bandCy = std::abs(c.bandY1 - c.bandY0);
    }
    // The flowed ones in the rows shown, then the placed ones found by
    // their place.
    std::vector<size_t> shown;
    for (size_t i = first; i < last; ++i)
        if (!c.records[i].placed()) shown.push_back(i);
    v.placed = !c.placedByY.empty();
    int top = firstRow * detail::kCellCy, bottom = (firstRow + rows) * detail::kCellCy;
    // Starts one cell early, because an icon whose top lies above the first row can still reach
    // into it. For rows 2 to 4 and a cell height h, tops from h up to but not including 5h are
    // taken.
    for (auto it = c.placedByY.lower_bound(top - detail::kCellCy); it != c.placedByY.end() && it->first < bottom; ++it)
        shown.push_back(it->second);
    for (size_t i : shown) {
        const Record &r = c.records[i];
        ItemView item;
        item.id = r.id;
        // The placed records make the list jump, so an item's index cannot be worked out from
        // firstItem and must be carried.
        item.index = i;
        item.text = detail::toUtf8(r.text);
        detail::placeOf(w, i, item.x, item.y);
        item.selected = c.selected.count(r.id) != 0;
        item.cursored = r.id == c.cursor;
        item.inUse = (r.emphasis & CRA_INUSE) != 0;
        item.link = (r.emphasis & CRA_LINK) != 0;
        item.target = r.id == c.dropTarget;
        item.source = drag.active && drag.source == w.hwnd && item.selected;
        v.items.push_back(std::move(item));
    }
}

WindowView build(const Window &w, HWND focus, bool enabled, int depth) {
    WindowView v;
    v.hwnd = w.hwnd;
    v.kind = kindOf(w);
    v.id = w.id;
    v.style = w.style;
    v.masked = w.cls == WinClass::EntryField && (w.style & ES_UNREADABLE);
    v.length = w.text.size();
    if (w.cls == WinClass::Mle) v.length = 0;   // its lines say what it shows
    else if (!v.masked) v.text = detail::toUtf8(w.text);
    v.enabled = enabled && !(w.style & WS_DISABLED);
    v.visible = (w.style & WS_VISIBLE) != 0;
    v.focused = w.hwnd == focus;
    v.isDefault = v.kind == Kind::PushButton && (w.style & BS_DEFAULT);
    v.checkState = w.checkState;
    v.picture = w.picture;
    v.pictureType = w.pictureType;
    v.titleBar = w.cls == WinClass::Frame && (w.frameFlags & FCF_TITLEBAR);
    v.x = w.x, v.y = w.y, v.cx = w.cx, v.cy = w.cy;
    if (detail::isTopLevel(w)) {
        std::vector<HWND> order = stackingOrder();
        auto at = std::find(order.begin(), order.end(), w.hwnd);
        // A window the stacking order does not list gets 0, the same as the first one in it.
        v.zOrder = at == order.end() ? 0 : static_cast<int>(at - order.begin());
        v.active = detail::stackActive() == w.hwnd;
        v.sizeable = (w.style & FS_SIZEBORDER) != 0;
        v.closeButton = (w.frameFlags & FCF_SYSMENU) != 0;
        v.maxButton = (w.frameFlags & FCF_MAXBUTTON) != 0 && v.sizeable;
        v.hideButton = (w.frameFlags & FCF_HIDEBUTTON) != 0 && !w.isDialog;
        v.maximized = w.maximized;
        v.modal = w.modalDepth > 0;
        v.subject = detail::toUtf8(w.subject);
    }
    if (w.cls == WinClass::EntryField) {
        v.caret = std::min(w.caret, w.text.size());
        // Caret and anchor may stand in either order and are cut to the text. Caret 9 and anchor 2
        // in a text of 5 bytes give a caret at 5 and a selection from 2 to 5.
        v.selStart = std::min({w.caret, w.anchor, w.text.size()});
        v.selEnd = std::min(std::max(w.caret, w.anchor), w.text.size());
    }
    if (w.mle) detail::mleView(w, v);
    if (w.list) listItems(w, v);
    if (w.container) containerItems(w, v);
    // The window's own fields are filled by now; only what lies below it is left out, which bounds
    // the recursion.
    if (depth > 32) return v;
    if (w.cls == WinClass::Menu) {
        menuItems(w, v, 0);
        return v;
    }
    if (w.cls == WinClass::Notebook) {
        // The first page counts as the top one when topPage matches no page, as with its initial
        // 0, since page ids start at 1.
        ULONG top = w.pages.empty() ? 0 : w.pages.front().id;
        for (const auto &p : w.pages)
            if (p.id == w.topPage) top = p.id;
        for (const auto &p : w.pages) {
            WindowView pv;
            // A page without a window keeps an empty view, so its tab is still listed.
            if (const Window *pw = detail::find(p.window)) pv = build(*pw, focus, v.enabled, depth + 1);
            // Has to follow build, which sets the kind and visibility of the page's window; both
            // are replaced here, so that only the top page shows.
            pv.kind = Kind::Page;
            pv.tab = detail::toUtf8(p.tab);
            pv.topPage = p.id == top;
            pv.visible = pv.topPage;
            v.children.push_back(std::move(pv));
        }
        return v;
    }
    for (HWND c : w.children)
        if (const Window *cw = detail::find(c)) v.children.push_back(build(*cw, focus, v.enabled, depth + 1));
    return v;
}

}  // namespace

WindowView viewOf(HWND hwnd) {
    detail::Guard g(detail::tableMutex());
    const Window *w = detail::find(hwnd);
    if (!w) return {};
    const Window *root = detail::find(detail::rootOf(hwnd));
    HWND focus = root ? root->lastFocus : NULLHANDLE;
    // The chain starts at the parent because build tests the window's own style. The second test
    // keeps a top-level window enabled even if the desktop is not.
    WindowView v = build(*w, focus, detail::enabledChain(w->parent) || w->parent == HWND_DESKTOP, 0);
    // The window asked for is reported visible whatever its style says; its children keep their
    // own flags.
    v.visible = true;
    return v;
}

const WindowView *findById(const WindowView &view, ULONG id) {
    for (const auto &c : view.children) {
        // Searches depth first and does not test the view passed in. Menu items are never
        // returned, though the search goes on through them. The result points into the caller's
        // view and lives no longer than that.
        if (c.id == id && c.kind != Kind::MenuItem) return &c;
        if (const WindowView *inner = findById(c, id)) return inner;
    }
    return nullptr;
}

std::string stripMnemonic(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '~') {
            out.push_back(text[i]);
            continue;
        }
        // A doubled tilde stands for one real tilde and a single one is dropped: "~File" becomes
        // "File" and "a~~b" becomes "a~b".
        if (i + 1 < text.size() && text[i + 1] == '~') {
            out.push_back('~');
            ++i;
        }
    }
    return out;
}

}  // namespace pm
