// notebook.cpp: the notebook: an ordered list of pages, each with a tab
// text and a page window; only the page on top is visible.  Ctrl+PageDown
// and Ctrl+PageUp turn it from anywhere in it; a notebook that is a tab
// stop takes the focus on its tab row, where Left and Right turn it.
#include "pm/window.h"

#include <algorithm>
#include <cstring>

namespace pm::detail {
namespace {

using Pages = std::vector<NotebookPage>;

Pages::iterator pageOf(Window &w, ULONG id) {
    return std::find_if(w.pages.begin(), w.pages.end(), [id](const NotebookPage &p) { return p.id == id; });
}

// topPage may name a page since deleted; the first page then stands in, without being stored. With
// pages 1, 2, 3 and topPage 2, deleting page 2 makes page 1 the top.
ULONG topOf(Window &w) {
    if (pageOf(w, w.topPage) != w.pages.end()) return w.topPage;
    return w.pages.empty() ? 0 : w.pages.front().id;
}

// Shows the top page's window and hides the others; says whether the focus
// may have to move.
bool syncPages(Window &w) {
    // Only style bits change here, so the caller must hold the table's lock and, on true, call
    // refocusAfterChange later. Every change to the pages, their windows or topPage has to be
    // followed by this call, or the visible bits no longer match the top page.
    ULONG top = topOf(w);
    for (auto &p : w.pages)
        if (Window *pw = find(p.window)) {
            if (p.id == top) pw->style |= WS_VISIBLE;
            else pw->style &= ~WS_VISIBLE;
        }
    Window *root = find(rootOf(w.hwnd));
    return root && root->modalDepth > 0;
}

// Returns the new page's id, or 0 when the page it should lie next to is unknown. The id is drawn
// before that check, so a failed insert still uses one up. BKA_FIRST wins over the relative flags,
// and with none of the three the page goes last.
ULONG insertPage(Window &w, ULONG relative, USHORT style, USHORT order) {
    NotebookPage p;
    p.id = w.nextPageId++;
    p.style = style;
    auto at = w.pages.end();
    if (order & BKA_FIRST) at = w.pages.begin();
    else if (order & (BKA_NEXT | BKA_PREV)) {
        at = pageOf(w, relative);
        if (at == w.pages.end()) return 0;
        // insert puts the page before the iterator: right as it stands for BKA_PREV, one step on
        // for BKA_NEXT.
        if (order & BKA_NEXT) ++at;
    }
    w.pages.insert(at, std::move(p));
    return w.nextPageId - 1;
}

// The first flag that matches decides, and first, last and top ignore the relative page. Unlike
// Ctrl+PageDown, next and previous do not go round: past either end the answer is 0.
ULONG queryPageId(Window &w, ULONG relative, USHORT which) {
    if (w.pages.empty()) return 0;
    if (which & BKA_FIRST) return w.pages.front().id;
    if (which & BKA_LAST) return w.pages.back().id;
    if (which & BKA_TOP) return topOf(w);
    auto it = pageOf(w, relative);
    if (it == w.pages.end()) return 0;
    if (which & BKA_NEXT) return (it + 1) != w.pages.end() ? (it + 1)->id : 0;
    if (which & BKA_PREV) return it != w.pages.begin() ? (it - 1)->id : 0;
    return 0;
}

// Ctrl+PageDown and Ctrl+PageUp: the page after or before the top one,
// round the end; 0 for any other key.
ULONG pageForKey(Window &w, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
    if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY) || !(fs & KC_CTRL) || w.pages.empty()) return 0;
    if (vk != VK_PAGEDOWN && vk != VK_PAGEUP) return 0;
    size_t n = w.pages.size();
    // The list is not empty here, so topOf names a real page and the index is below n. Adding n
    // before taking 1 away keeps the unsigned value from going below zero: from page 0 of 3, back
    // is (0 + 3 - 1) % 3 = 2.
    size_t at = static_cast<size_t>(pageOf(w, topOf(w)) - w.pages.begin());
    return w.pages[vk == VK_PAGEDOWN ? (at + 1) % n : (at + n - 1) % n].id;
}

// The tab row's own keys, while the notebook has the focus: Left and Right
// turn to the page before or after (stopping at the ends); Tab, Shift+Tab,
// Up and Down move on as in a dialog.
enum class RowKey { None, Turned, MoveOn, MoveBack };

// The focus test leaves arrows and Tab alone when a control inside a page has the focus. Turned
// means the key is used up, even at an end or with no pages, where topPage stays as it is.
RowKey tabRowKey(Window &w, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
    if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY) || (fs & (KC_CTRL | KC_ALT)) || WinQueryFocus(HWND_DESKTOP) != w.hwnd)
        return RowKey::None;
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT: {
        auto at = pageOf(w, topOf(w));
        if (at == w.pages.end()) return RowKey::Turned;
        if (vk == VK_LEFT && at != w.pages.begin()) w.topPage = (at - 1)->id;
        if (vk == VK_RIGHT && at + 1 != w.pages.end()) w.topPage = (at + 1)->id;
        return RowKey::Turned;
    }
    case VK_TAB: return (fs & KC_SHIFT) ? RowKey::MoveBack : RowKey::MoveOn;
    case VK_DOWN: return RowKey::MoveOn;
    case VK_BACKTAB:
    case VK_UP: return RowKey::MoveBack;
    default: return RowKey::None;
    }
}

}  // namespace

// Works in two steps: the switch reads and changes the pages under the table's lock, and what
// reaches other windows is only noted in passOn, moveOn and refocus. These are acted on after the
// block has released the lock. Plain queries and failures return straight from the switch.
MRESULT notebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    bool refocus = false, passOn = false;
    RowKey moveOn = RowKey::None;
    MRESULT r = nullptr;
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return nullptr;
        ULONG id = LONGFROMMP(mp1);
        // Looked up for every message, though mp1 is a page id only in some; WM_CHAR and the page
        // count must not use it.
        auto page = pageOf(*w, id);
        bool known = page != w->pages.end();
        switch (msg) {
        case BKM_INSERTPAGE:
            r = MRFROMLONG(insertPage(*w, id, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)));
            refocus = syncPages(*w);
            break;
        case BKM_DELETEPAGE:
            // BKA_ALL is tested first, so the page id does not matter then.
            if (SHORT1FROMMP(mp2) & BKA_ALL) w->pages.clear();
            else if (known) w->pages.erase(page);
            else return MRFROMLONG(FALSE);
            refocus = syncPages(*w);
            r = MRFROMLONG(TRUE);
            break;
        case BKM_TURNTOPAGE:
            if (!known) return MRFROMLONG(FALSE);
            w->topPage = id;
            refocus = syncPages(*w);
            r = MRFROMLONG(TRUE);
            break;
        case WM_CHAR:
            // The two key handlers cannot claim the same key: this one needs Ctrl, tabRowKey
            // refuses it.
            if (ULONG to = pageForKey(*w, mp1, mp2)) {
                w->topPage = to;
                refocus = syncPages(*w);
                r = MRFROMLONG(TRUE);
            } else {
                RowKey row = tabRowKey(*w, mp1, mp2);
                if (row == RowKey::Turned) {
                    // The answer is dropped because the notebook itself has the focus, not a
                    // control in the page being hidden.
                    syncPages(*w);
                    r = MRFROMLONG(TRUE);
                } else if (row == RowKey::None) {
                    passOn = true;
                } else {
                    moveOn = row;
                }
            }
            break;
        case BKM_QUERYPAGECOUNT:
            return MRFROMLONG(static_cast<ULONG>(w->pages.size()));
        case BKM_QUERYPAGEID:
            return MRFROMLONG(queryPageId(*w, id, SHORT1FROMMP(mp2)));
        case BKM_QUERYPAGEDATA:
            return MRFROMLONG(known ? page->data : 0);
        case BKM_SETPAGEDATA:
            if (!known) return MRFROMLONG(FALSE);
            page->data = LONGFROMMP(mp2);
            return MRFROMLONG(TRUE);
        case BKM_QUERYPAGEWINDOWHWND:
            return MRFROMLONG(known ? page->window : NULLHANDLE);
        case BKM_SETPAGEWINDOWHWND:
            if (!known) return MRFROMLONG(FALSE);
            page->window = HWNDFROMMP(mp2);
            refocus = syncPages(*w);
            r = MRFROMLONG(TRUE);
            break;
        case BKM_SETTABTEXT: {
            if (!known) return MRFROMLONG(FALSE);
            auto *t = static_cast<PCSZ>(PVOIDFROMMP(mp2));
            page->tab = t ? t : "";
            return MRFROMLONG(TRUE);
        }
        case BKM_QUERYTABTEXT: {
            auto *bt = static_cast<BOOKTEXT *>(PVOIDFROMMP(mp2));
            if (!known) return MRFROMLONG(0);
            // Without a usable buffer the full length is returned, so a caller can ask for the
            // size first.
            if (!bt || !bt->pString || bt->textLen == 0) return MRFROMLONG(static_cast<ULONG>(page->tab.size()));
            // One byte is kept for the terminator: an 8-character tab with textLen 5 gives 4
            // characters, and 4 is returned.
            size_t n = std::min<size_t>(page->tab.size(), bt->textLen - 1);
            std::memcpy(bt->pString, page->tab.data(), n);
            bt->pString[n] = '\0';
            return MRFROMLONG(static_cast<ULONG>(n));
        }
        default:
            passOn = true;
            break;
        }
    }
    if (passOn) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (moveOn != RowKey::None) {
        // With no other tab stop the focus stays, yet the key still counts as handled.
        if (HWND to = nextTabStop(hwnd, moveOn == RowKey::MoveBack)) WinSetFocus(HWND_DESKTOP, to);
        return MRFROMLONG(TRUE);
    }
    if (refocus) {
        Guard g(tableMutex());
        refocusAfterChange(rootOf(hwnd));
    }
    return r;
}

}  // namespace pm::detail
