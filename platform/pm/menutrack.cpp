// menutrack.cpp: a pop-up menu run modally, by the keyboard model's rules:
// Up and Down (Home, End) move the highlight over the items that can be
// chosen, Enter chooses the highlighted item, a mnemonic letter chooses its
// item, Escape and closing end the menu with nothing chosen.  A pointer
// press highlights the item at its row, the release chooses it.
#include "pm/frontend.h"
#include "pm/window.h"

#include <cctype>

namespace pm::detail {

bool choosable(const MenuEntry &e) {
    return !(e.style & MIS_SEPARATOR) && !e.text.empty() && !(e.attribute & MIA_DISABLED) && e.submenu == NULLHANDLE;
}

int hilited(const Window &w) {
    for (size_t i = 0; i < w.items.size(); ++i)
        if (w.items[i].attribute & MIA_HILITED) return static_cast<int>(i);
    return -1;
}

void hilite(Window &w, int at) {
    for (size_t i = 0; i < w.items.size(); ++i) {
        if (static_cast<int>(i) == at) w.items[i].attribute |= MIA_HILITED;
        else w.items[i].attribute &= static_cast<USHORT>(~MIA_HILITED);
    }
}

// The next choosable item from `from` in steps of `step`, wrapping; -1 for none.
int nextChoosable(const Window &w, int from, int step) {
    int n = static_cast<int>(w.items.size());
    for (int k = 1; k <= n; ++k) {
        int i = ((from + step * k) % n + n) % n;
        if (choosable(w.items[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

char mnemonicOf(const std::string &text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '~') continue;
        if (text[i + 1] == '~') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return '\0';
}

namespace {

// What a key does to the menu: the id chosen (0 when the key only moved
// the highlight or did nothing), or -1 when the menu ends without a choice.
long menuKey(Window &w, USHORT fs, USHORT ch, USHORT vk) {
    int n = static_cast<int>(w.items.size());
    int at = hilited(w);
    if (fs & KC_VIRTUALKEY) {
        switch (vk) {
        case VK_DOWN: hilite(w, nextChoosable(w, at < 0 ? -1 : at, 1)); return 0;
        case VK_UP: hilite(w, nextChoosable(w, at < 0 ? n : at, -1)); return 0;
        case VK_HOME: hilite(w, nextChoosable(w, -1, 1)); return 0;
        case VK_END: hilite(w, nextChoosable(w, n, -1)); return 0;
        case VK_ESC:
        case VK_F10: return -1;
        case VK_NEWLINE:
        case VK_ENTER:
        case VK_SPACE:
            return at >= 0 && choosable(w.items[static_cast<size_t>(at)]) ? w.items[static_cast<size_t>(at)].id : 0;
        default: break;
        }
    }
    if (!(fs & KC_CHAR) || ch == 0) return 0;
    char wanted = static_cast<char>(std::tolower(ch & 0xFF));
    for (const MenuEntry &e : w.items)
        if (choosable(e) && mnemonicOf(e.text) == wanted) return e.id;
    return 0;
}

}  // namespace

MRESULT trackedMenuKey(HWND menu, MPARAM mp1, MPARAM mp2) {
    long chosen;
    {
        Guard g(tableMutex());
        Window *w = find(menu);
        if (!w || w->modalDepth == 0) return MRFROMLONG(FALSE);
        chosen = menuKey(*w, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    }
    if (chosen != 0) WinDismissDlg(menu, chosen < 0 ? 0 : static_cast<ULONG>(chosen));
    return MRFROMLONG(TRUE);
}

void menuPointer(HWND menu, int row, bool release) {
    ULONG chosen = 0;
    {
        Guard g(tableMutex());
        Window *w = find(menu);
        if (!w || w->cls != WinClass::Menu || w->modalDepth == 0) return;
        if (row < 0 || static_cast<size_t>(row) >= w->items.size()) return;
        const MenuEntry &e = w->items[static_cast<size_t>(row)];
        if (!choosable(e)) return;
        hilite(*w, row);
        if (release) chosen = e.id;
    }
    if (chosen != 0) WinDismissDlg(menu, chosen);
}

}  // namespace pm::detail

namespace pm {

ULONG runMenu(HWND menu) {
    {
        detail::Guard g(detail::tableMutex());
        detail::Window *w = detail::find(menu);
        if (!w || w->cls != detail::WinClass::Menu) return 0;
        detail::hilite(*w, detail::nextChoosable(*w, -1, 1));
    }
    ULONG chosen = WinProcessDlg(menu);
    return chosen == DID_ERROR ? 0 : chosen;
}

}  // namespace pm
