// listbox.cpp: the list box: one line per item, each with a handle and an
// indentation level, at most one selected.  Up and Down move the selection
// an item, PageUp and PageDown a window's height of items, Home and End to
// the ends (stopping there); a letter selects the next item whose text
// starts with it, round the end; Enter, and a double click, tell the owner
// LN_ENTER; every change of the selection tells it LN_SELECT.  The item
// selected is kept in the rows shown; the wheel and the front end's own
// scrolling move the rows shown alone.  Other keys go on to the owner.
#include "pm/window.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pm::detail {
namespace {

// Counts whole rows only, and at least one. A window lower than a row would otherwise page by zero
// items and leave keepInSight no row to put the selection in.
int rowsOf(const Window &w) { return std::max(1, w.cy / kListRowCy); }

// Moves the top row by the least that shows the selection. With 5 rows, top 0 and item 7 selected,
// top becomes 3 and rows 3 to 7 show. The caller holds the table lock, as for the other helpers
// here that take a Window.
void keepInSight(Window &w) {
    ListData &l = *w.list;
    int rows = rowsOf(w), n = static_cast<int>(l.items.size());
    if (l.selected >= 0) {
        if (l.selected < l.top) l.top = l.selected;
        if (l.selected >= l.top + rows) l.top = l.selected - rows + 1;
    }
    // Done last and also without a selection: after items go, it pulls top back so that the last
    // page stays full. With 6 items and 5 rows top is at most 1; a list shorter than the window
    // gives 0.
    l.top = std::clamp(l.top, 0, std::max(0, n - rows));
}

// Selects `to` (clamped); true when the selection changed.
bool select(Window &w, int to) {
    ListData &l = *w.list;
    // An empty list has to leave here, since the clamp below would get an upper bound of -1, under
    // its lower bound.
    if (l.items.empty()) return false;
    to = std::clamp(to, 0, static_cast<int>(l.items.size()) - 1);
    bool changed = to != l.selected;
    l.selected = to;
    // Runs even when the selection stays the same, so a key pressed at the end of the list still
    // brings back an item that the wheel had moved out of sight.
    keepInSight(w);
    return changed;
}

// Skips leading spaces, so indented text is found by its first visible letter. Empty or blank text
// gives '\0'. The cast to unsigned char matters because tolower is undefined for negative values
// other than EOF.
char firstLetter(const std::string &text) {
    for (char c : text)
        if (c != ' ') return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return '\0';
}

// The outcome of an input, worked out under the table lock and acted on after it is released.
// Nothing means the input was used but the owner hears of no change; NotMine sends the message to
// the default procedure.
enum class Tell { Nothing, Select, Enter, SelectAndEnter, NotMine };

Tell key(Window &w, USHORT fs, USHORT ch, USHORT vk) {
    ListData &l = *w.list;
    int n = static_cast<int>(l.items.size()), at = l.selected, page = rowsOf(w);
    if (fs & KC_VIRTUALKEY) {
        switch (vk) {
        // With nothing selected, the arrow and page keys choose the first item instead of moving.
        // Otherwise select clamps the target: PageUp from item 2 with a page of 5 asks for -3 and
        // gets 0. A key that cannot move further gives Nothing and so still counts as used.
        case VK_UP: return select(w, at < 0 ? 0 : at - 1) ? Tell::Select : Tell::Nothing;
        case VK_DOWN: return select(w, at < 0 ? 0 : at + 1) ? Tell::Select : Tell::Nothing;
        case VK_PAGEUP: return select(w, at < 0 ? 0 : at - page) ? Tell::Select : Tell::Nothing;
        case VK_PAGEDOWN: return select(w, at < 0 ? 0 : at + page) ? Tell::Select : Tell::Nothing;
        case VK_HOME: return select(w, 0) ? Tell::Select : Tell::Nothing;
        case VK_END: return select(w, n - 1) ? Tell::Select : Tell::Nothing;
        case VK_NEWLINE:
        // Enter means something to the list only when an item is selected; otherwise it is passed
        // on.
        case VK_ENTER: return at >= 0 ? Tell::Enter : Tell::NotMine;
        default: break;
        }
    }
    if ((fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT)) && ch > 0x20 && ch != 0x7F && !(fs & KC_VIRTUALKEY)) {
        char wanted = static_cast<char>(std::tolower(ch & 0xFF));
        // Starts after the selected item and ends on it, so repeating a letter steps through the
        // matches. With 4 items and item 2 selected the order is 3, 0, 1, 2; with none selected it
        // is 0 to 3. An empty list skips the loop, and with it the division by n.
        for (int k = 1; k <= n; ++k) {
            int i = ((at < 0 ? -1 : at) + k) % n;
            if (firstLetter(l.items[static_cast<size_t>(i)].text) == wanted)
                return select(w, i) ? Tell::Select : Tell::Nothing;
        }
        // A letter that matches no item is still used up here and does not reach the default
        // procedure.
        return Tell::Nothing;
    }
    return Tell::NotMine;
}

Tell pointer(Window &w, const Input &in) {
    ListData &l = *w.list;
    // The index is checked against the list as it stands under the lock before select or a cast
    // relies on it.
    bool onItem = (in.hit == Hit::Item || in.hit == Hit::ItemText) && in.item < l.items.size();
    switch (in.key) {
    case Key::PointerDown:
        return onItem && select(w, static_cast<int>(in.item)) ? Tell::Select : Tell::Nothing;
    case Key::PointerDouble:
        if (!onItem) return Tell::Nothing;
        // A double click on the item already selected reports Enter alone; on another item the
        // owner must hear of the new selection first.
        return select(w, static_cast<int>(in.item)) ? Tell::SelectAndEnter : Tell::Enter;
    case Key::Wheel:
        // Here y counts rows and is added to top, while Scrolled below gives a distance from the
        // start that is divided down to whole rows. Both stop where the last page is full.
        l.top = std::clamp(l.top + in.y, 0, std::max(0, static_cast<int>(l.items.size()) - rowsOf(w)));
        return Tell::Nothing;
    case Key::Scrolled:   // `y` units from the top: whole rows
        l.top = std::clamp(in.y / kListRowCy, 0, std::max(0, static_cast<int>(l.items.size()) - rowsOf(w)));
        return Tell::Nothing;
    default:
        return Tell::Nothing;
    }
}

// Looks the window up afresh for each notification. For SelectAndEnter the owner's handler for
// LN_SELECT may destroy the list; the second lookup then fails and LN_ENTER is not sent.
void tell(HWND hwnd, Tell what) {
    if (what == Tell::SelectAndEnter) {
        tell(hwnd, Tell::Select);
        what = Tell::Enter;
    }
    if (what != Tell::Select && what != Tell::Enter) return;
    HWND owner = NULLHANDLE;
    ULONG id = 0;
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return;
        owner = notifyTarget(*w);
        id = w->id;
    }
    // Sent after the guard's block has ended, so this function does not hold the table while the
    // owner's code runs.
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, what == Tell::Enter ? LN_ENTER : LN_SELECT), MPFROMHWND(hwnd));
}

// Reads the index as signed, so 0xFFFF is -1 and is refused. The pointer goes into the vector: use
// it under the lock and before the next insertion or deletion.
ListItem *itemAt(Window &w, MPARAM mp1) {
    auto i = static_cast<SHORT>(SHORT1FROMMP(mp1));
    if (i < 0 || static_cast<size_t>(i) >= w.list->items.size()) return nullptr;
    return &w.list->items[static_cast<size_t>(i)];
}

}  // namespace

// Item messages are answered inside the lock. Keys and pointer input only set `what` there; the
// notification or default handling follows once the lock is released.
MRESULT listBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Tell what = Tell::Nothing;
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w || !w->list) return WinDefWindowProc(hwnd, msg, mp1, mp2);
        ListData &l = *w->list;
        switch (msg) {
        case LM_QUERYITEMCOUNT: return MRFROMLONG(static_cast<ULONG>(l.items.size()));
        case LM_INSERTITEM: {
            auto at = static_cast<SHORT>(SHORT1FROMMP(mp1));
            // A negative index or one past the end appends: with 3 items, both -1 and 7 give
            // position 3.
            size_t pos = at < 0 || static_cast<size_t>(at) > l.items.size() ? l.items.size() : static_cast<size_t>(at);
            auto *text = static_cast<PCSZ>(PVOIDFROMMP(mp2));
            l.items.insert(l.items.begin() + static_cast<std::ptrdiff_t>(pos), ListItem{text ? text : "", 0, 0});
            // Keeps the same item selected as it shifts: with item 2 selected, inserting at 2
            // makes it 3, while inserting at 3 changes nothing.
            if (l.selected >= static_cast<int>(pos)) ++l.selected;
            return MRFROMSHORT(static_cast<USHORT>(pos));
        }
        case LM_DELETEITEM: {
            auto at = static_cast<SHORT>(SHORT1FROMMP(mp1));
            if (!itemAt(*w, mp1)) return MRFROMLONG(static_cast<ULONG>(l.items.size()));
            l.items.erase(l.items.begin() + at);
            // Deleting the selected item leaves none selected; deleting one before it moves the
            // index down, so 3 becomes 2.
            if (l.selected == at) l.selected = -1;
            else if (l.selected > at) --l.selected;
            keepInSight(*w);
            return MRFROMLONG(static_cast<ULONG>(l.items.size()));
        }
        case LM_DELETEALL:
            l.items.clear();
            l.selected = -1, l.top = 0;
            return MRFROMLONG(TRUE);
        case LM_SELECTITEM: {
            auto at = static_cast<SHORT>(SHORT1FROMMP(mp1));
            if (at == LIT_NONE || !mp2) {
                l.selected = -1;
                return MRFROMLONG(TRUE);
            }
            if (!itemAt(*w, mp1)) return MRFROMLONG(FALSE);
            // The result is dropped because TRUE here means that the item exists, even if it was
            // selected already.
            select(*w, at);
            return MRFROMLONG(TRUE);
        }
        case LM_QUERYSELECTION: return MRFROMSHORT(static_cast<USHORT>(l.selected < 0 ? LIT_NONE : l.selected));
        case LM_SETTOPINDEX:
            l.top = std::clamp<int>(static_cast<SHORT>(SHORT1FROMMP(mp1)), 0,
                                    std::max(0, static_cast<int>(l.items.size()) - 1));
            return MRFROMLONG(TRUE);
        case LM_QUERYTOPINDEX: return MRFROMSHORT(static_cast<USHORT>(l.top));
        case LM_SETITEMTEXT: {
            ListItem *it = itemAt(*w, mp1);
            auto *text = static_cast<PCSZ>(PVOIDFROMMP(mp2));
            if (!it) return MRFROMLONG(FALSE);
            it->text = text ? text : "";
            return MRFROMLONG(TRUE);
        }
        case LM_QUERYITEMTEXTLENGTH: {
            ListItem *it = itemAt(*w, mp1);
            // A bad index answers LIT_NONE, which keeps it apart from the length 0 of an empty
            // text.
            return MRFROMSHORT(it ? static_cast<USHORT>(it->text.size()) : static_cast<USHORT>(LIT_NONE));
        }
        case LM_QUERYITEMTEXT: {
            ListItem *it = itemAt(*w, mp1);
            auto *buf = static_cast<char *>(PVOIDFROMMP(mp2));
            USHORT cch = SHORT2FROMMP(mp1);
            if (!it || !buf || cch == 0) return MRFROMSHORT(0);
            // cch includes the terminator: a buffer of 5 takes "wind" from "window" and the answer
            // is 4. The test for 0 above keeps cch - 1u from wrapping round.
            size_t n = std::min<size_t>(it->text.size(), cch - 1u);
            std::memcpy(buf, it->text.data(), n);
            buf[n] = '\0';
            return MRFROMSHORT(static_cast<USHORT>(n));
        }
        case LM_SETITEMHANDLE:
        case LM_SETITEMLEVEL: {
            ListItem *it = itemAt(*w, mp1);
            if (!it) return MRFROMLONG(FALSE);
            if (msg == LM_SETITEMHANDLE) it->handle = LONGFROMMP(mp2);
            else it->level = static_cast<int>(LONGFROMMP(mp2));
            return MRFROMLONG(TRUE);
        }
        case LM_QUERYITEMHANDLE:
        case LM_QUERYITEMLEVEL: {
            ListItem *it = itemAt(*w, mp1);
            if (!it) return MRFROMLONG(0);
            return MRFROMLONG(msg == LM_QUERYITEMHANDLE ? it->handle : static_cast<ULONG>(it->level));
        }
        case WM_CHAR: {
            USHORT fs = SHORT1FROMMP(mp1);
            // Key releases, and keys for a list that enabledChain reports as not enabled, go to
            // the default procedure.
            what = (fs & KC_KEYUP) || !enabledChain(hwnd) ? Tell::NotMine
                                                          : key(*w, fs, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
            break;
        }
        case kInputMsg: {
            const auto *in = static_cast<const Input *>(PVOIDFROMMP(mp1));
            if (!in || !enabledChain(hwnd)) return MRFROMLONG(FALSE);
            what = pointer(*w, *in);
            break;
        }
        default:
            what = Tell::NotMine;
            break;
        }
    }
    if (what == Tell::NotMine) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    tell(hwnd, what);
    return MRFROMLONG(TRUE);
}

}  // namespace pm::detail
