// menu.cpp: menu windows: a list of items (text, id, style, attributes, an
// optional submenu window), filled from a menu template or item by item.
#include "pm/resources.h"
#include "pm/window.h"

#include <algorithm>
#include <cstring>

namespace pm::detail {
namespace {

// Where an item was found. A null menu means not found, and index counts only when menu is set. It
// holds a bare pointer and a position, so it is good only under the table lock and until the items
// change.
struct Place {
    Window *menu = nullptr;
    size_t index = 0;
};

// Looks through a menu's own items before any submenu, so an id at the upper level wins over the
// same id deeper down. Submenu handles can be set by message and might form a loop; the depth
// limit ends the descent then.
Place locate(HWND hwnd, USHORT id, bool deep, int depth = 0) {
    Window *w = find(hwnd);
    if (!w || w->cls != WinClass::Menu || depth > 32) return {};
    for (size_t i = 0; i < w->items.size(); ++i)
        if (w->items[i].id == id) return {w, i};
    if (deep)
        for (auto &item : w->items)
            if (item.submenu != NULLHANDLE)
                if (Place p = locate(item.submenu, id, true, depth + 1); p.menu) return p;
    return {};
}

MRESULT insertItem(Window &w, const MENUITEM *mi, PCSZ text) {
    if (!mi) return MRFROMSHORT(MIT_ERROR);
    MenuEntry e;
    e.style = mi->afStyle;
    e.attribute = mi->afAttribute;
    e.id = mi->id;
    e.submenu = mi->hwndSubMenu;
    e.handle = mi->hItem;
    // Text is kept only for an item with MIS_TEXT; otherwise the entry's text stays empty whatever
    // was passed.
    if (text && (mi->afStyle & MIS_TEXT)) e.text = text;
    size_t pos = w.items.size();
    // A negative position or one past the end appends. With 3 items, 1 inserts before the second,
    // while -1 and 9 both give 3; the answer is the position really used.
    if (mi->iPosition >= 0 && static_cast<size_t>(mi->iPosition) < pos) pos = static_cast<size_t>(mi->iPosition);
    w.items.insert(w.items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(e));
    return MRFROMSHORT(static_cast<USHORT>(pos));
}

// MENUITEM has no place for the text, which callers fetch with MM_QUERYITEMTEXT.
void fillItem(const MenuEntry &e, size_t pos, MENUITEM *mi) {
    mi->iPosition = static_cast<SHORT>(pos);
    mi->afStyle = e.style;
    mi->afAttribute = e.attribute;
    mi->id = e.id;
    mi->hwndSubMenu = e.submenu;
    mi->hItem = e.handle;
}

}  // namespace

// Most item messages are answered under the table lock. Deletion leaves the switch with its result
// in `r` and the submenu in `doomed`, to be finished after the lock is released.
MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND doomed = NULLHANDLE;
    MRESULT r = nullptr;
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return nullptr;
        // Split before the message is known, so the halves do not fit each case: MM_INSERTITEM has
        // a pointer in mp1, and MM_QUERYITEMTEXT has the buffer size in the upper half, which is
        // why it searches this menu alone.
        USHORT id = SHORT1FROMMP(mp1);
        bool deep = SHORT2FROMMP(mp1) != 0;
        switch (msg) {
        case MM_INSERTITEM:
            return insertItem(*w, static_cast<const MENUITEM *>(PVOIDFROMMP(mp1)), static_cast<PCSZ>(PVOIDFROMMP(mp2)));
        case MM_DELETEITEM: {
            Place p = locate(hwnd, id, deep);
            if (p.menu) {
                // The handle has to be copied out before the erase destroys the entry holding it.
                doomed = p.menu->items[p.index].submenu;
                p.menu->items.erase(p.menu->items.begin() + static_cast<std::ptrdiff_t>(p.index));
            }
            // Counts the items of the menu addressed, so the number stays the same when the item
            // was removed from a submenu or not found.
            r = MRFROMSHORT(static_cast<USHORT>(w->items.size()));
            break;
        }
        case MM_QUERYITEM: {
            Place p = locate(hwnd, id, deep);
            auto *mi = static_cast<MENUITEM *>(PVOIDFROMMP(mp2));
            if (!p.menu || !mi) return MRFROMLONG(FALSE);
            fillItem(p.menu->items[p.index], p.index, mi);
            return MRFROMLONG(TRUE);
        }
        case MM_SETITEM: {
            auto *mi = static_cast<const MENUITEM *>(PVOIDFROMMP(mp2));
            // The item is found by the id inside the structure; of mp1 only the upper half, the
            // deep flag, is used. Id, text and position stay as they were.
            Place p = mi ? locate(hwnd, mi->id, deep) : Place{};
            if (!p.menu) return MRFROMLONG(FALSE);
            MenuEntry &e = p.menu->items[p.index];
            e.style = mi->afStyle;
            e.attribute = mi->afAttribute;
            e.submenu = mi->hwndSubMenu;
            e.handle = mi->hItem;
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYITEMCOUNT:
            return MRFROMSHORT(static_cast<USHORT>(w->items.size()));
        case MM_QUERYITEMTEXT: {
            Place p = locate(hwnd, id, false);
            auto *buf = static_cast<char *>(PVOIDFROMMP(mp2));
            USHORT cch = SHORT2FROMMP(mp1);
            if (!p.menu || !buf || cch == 0) return MRFROMSHORT(0);
            const std::string &t = p.menu->items[p.index].text;
            // Leaves room for the terminator: with cch 1 the buffer gets an empty string and the
            // answer is 0.
            size_t n = std::min<size_t>(t.size(), cch - 1u);
            std::memcpy(buf, t.data(), n);
            buf[n] = '\0';
            return MRFROMSHORT(static_cast<USHORT>(n));
        }
        case MM_QUERYITEMTEXTLENGTH: {
            Place p = locate(hwnd, id, false);
            return MRFROMSHORT(p.menu ? static_cast<USHORT>(p.menu->items[p.index].text.size()) : 0);
        }
        case MM_SETITEMTEXT: {
            Place p = locate(hwnd, id, false);
            if (!p.menu) return MRFROMLONG(FALSE);
            auto *t = static_cast<PCSZ>(PVOIDFROMMP(mp2));
            p.menu->items[p.index].text = t ? t : "";
            return MRFROMLONG(TRUE);
        }
        case MM_ITEMPOSITIONFROMID: {
            Place p = locate(hwnd, id, false);
            // MIT_NONE tells a missing item from one at position 0.
            return MRFROMSHORT(p.menu ? static_cast<USHORT>(p.index) : static_cast<USHORT>(MIT_NONE));
        }
        case MM_ITEMIDFROMPOSITION: {
            auto pos = static_cast<SHORT>(SHORT1FROMMP(mp1));
            if (pos < 0 || static_cast<size_t>(pos) >= w->items.size()) return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
            return MRFROMSHORT(w->items[static_cast<size_t>(pos)].id);
        }
        case MM_QUERYITEMATTR: {
            Place p = locate(hwnd, id, deep);
            return MRFROMSHORT(p.menu ? static_cast<USHORT>(p.menu->items[p.index].attribute & SHORT1FROMMP(mp2)) : 0);
        }
        case MM_SETITEMATTR: {
            Place p = locate(hwnd, id, deep);
            if (!p.menu) return MRFROMLONG(FALSE);
            USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
            USHORT &a = p.menu->items[p.index].attribute;
            // Only bits in the mask change: attribute 5 with mask 6 and data 2 keeps bit 1, takes
            // bit 2 from the data and clears bit 4, giving 3.
            a = static_cast<USHORT>((a & ~mask) | (data & mask));
            return MRFROMLONG(TRUE);
        }
        default:
            break;
        }
    }
    if (msg == MM_DELETEITEM) {
        // Destroyed once this block's lock is released and the entry is gone, so the deleted item
        // no longer refers to a window being torn down.
        if (doomed) WinDestroyWindow(doomed);
        return r;
    }
    // trackedMenuKey answers TRUE only while this menu is running modally; at other times the key
    // gets default handling.
    if (msg == WM_CHAR && trackedMenuKey(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

namespace {

// Builds a menu and, by recursion, its submenus. Each submenu is a child of the menu above it,
// takes its item's id as window id, and has the same owner as the top menu.
HWND buildMenu(HWND parent, HWND owner, ULONG id, const std::vector<res::MenuItem> &items, int depth) {
    HWND menu = createWindow(parent, owner, WinClass::Menu, {}, nullptr, {}, 0, 0, 0, 0, 0, id);
    // Past the depth limit the menu window is still created and returned, but stays without items.
    // A failed creation returns a null handle, which the item above then stores as having no
    // submenu.
    if (!menu || depth > 16) return menu;
    for (const auto &it : items) {
        HWND sub = NULLHANDLE;
        if ((it.style & MIS_SUBMENU) && !it.submenu.empty()) sub = buildMenu(menu, owner, it.id, it.submenu, depth + 1);
        Guard g(tableMutex());
        // The lock is not held across items, since building a submenu creates windows in between;
        // the menu is therefore looked up again for each item, and the item is dropped if the menu
        // has gone.
        if (Window *w = find(menu))
            w->items.push_back(MenuEntry{it.style, it.attribute, it.id, it.text, sub, 0});
    }
    return menu;
}

}  // namespace

}  // namespace pm::detail

extern "C" HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
    if (hmod == NULLHANDLE) return NULLHANDLE;
    auto t = pm::templateSource()->menu(hmod, idMenu);
    if (!t) return NULLHANDLE;
    // Without a frame the menu becomes a child of the desktop, while its owner stays NULLHANDLE.
    HWND parent = hwndFrame != NULLHANDLE ? hwndFrame : HWND_DESKTOP;
    return pm::detail::buildMenu(parent, hwndFrame, idMenu, t->items, 0);
}
