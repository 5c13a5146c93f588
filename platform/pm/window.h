// window.h: the window record and the table that owns every window.  One
// recursive mutex guards the table and every record in it; nothing that
// holds it ever calls a window procedure or a front end, so procedures may
// call back into the window system freely.
#pragma once

#include "pmwin.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pm::detail {

enum class WinClass { Desktop, Object, Frame, Static, EntryField, Button, Menu, Notebook, User };

struct MenuEntry {
    USHORT style = 0;
    USHORT attribute = 0;
    USHORT id = 0;
    std::string text;
    HWND submenu = NULLHANDLE;
    ULONG handle = 0;
};

struct NotebookPage {
    ULONG id = 0;
    HWND window = NULLHANDLE;
    std::string tab;
    USHORT style = 0;
    ULONG data = 0;
};

constexpr ULONG kDefaultTextLimit = 32;

struct Window {
    HWND hwnd = NULLHANDLE;
    WinClass cls = WinClass::User;
    std::string className;          // registered classes only
    PFNWP proc = nullptr;           // what WinSendMsg calls
    HWND parent = NULLHANDLE;
    HWND owner = NULLHANDLE;
    std::vector<HWND> children;     // creation order
    ULONG id = 0;
    ULONG style = 0;
    std::string text;               // code-page bytes
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    bool destroyed = false;

    // Window words: a 32-bit slot and a pointer-sized one, kept apart so
    // that a pointer is never cut to 32 bits.
    ULONG userWord = 0;
    void *userPtr = nullptr;

    // Dialogs and modal loops.
    bool isDialog = false;
    ULONG frameFlags = 0;           // FCF_*
    int modalDepth = 0;
    bool dismissed = false;
    ULONG result = 0;
    HWND lastFocus = NULLHANDLE;    // the focus inside this dialog or top-level window

    // Entry fields.
    ULONG textLimit = kDefaultTextLimit;
    bool changed = false;

    // Buttons.
    ULONG checkState = 0;
    bool hilite = false;

    // Menus.
    std::vector<MenuEntry> items;

    // Notebooks.
    std::vector<NotebookPage> pages;
    ULONG topPage = 0;
    ULONG nextPageId = 1;
};

using Guard = std::lock_guard<std::recursive_mutex>;
std::recursive_mutex &tableMutex();

// All of these require tableMutex() to be held.
Window *find(HWND hwnd);
std::shared_ptr<Window> share(HWND hwnd);
// Gives the record a fresh handle and links it under its parent.
HWND insert(std::shared_ptr<Window> w);
// Unlinks one record (not its children) and marks it destroyed.
void erase(HWND hwnd);
// True when `inner` is `outer` or lies below it.
bool isWithin(HWND inner, HWND outer);
// The top-level ancestor (parent is the desktop or none).
HWND rootOf(HWND hwnd);
// Enabled and visible up to, not including, `root`.
bool reachable(HWND hwnd, HWND root);
// Enabled, the window and every ancestor.
bool enabledChain(HWND hwnd);
// The owner, or the parent when there is no owner: where notifications go.
HWND notifyTarget(const Window &w);

// Whether the window takes the focus from the keyboard.
bool takesFocus(const Window &w);
// The enabled, visible WS_TABSTOP windows below `root`, in template order.
std::vector<HWND> tabStops(HWND root);
// Every window below `root` in template order (depth first).
std::vector<HWND> allBelow(HWND root);

// Window procedures of the predefined classes.
MRESULT frameProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT staticProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT entryFieldProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT buttonProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT menuProc(HWND, ULONG, MPARAM, MPARAM);
// A menu run by runMenu (menutrack.cpp): its keys, and a pointer on an item row.
MRESULT trackedMenuKey(HWND menu, MPARAM mp1, MPARAM mp2);
void menuPointer(HWND menu, int row, bool release);
bool choosable(const MenuEntry &e);
int hilited(const Window &w);
void hilite(Window &w, int at);
int nextChoosable(const Window &w, int from, int step);
char mnemonicOf(const std::string &text);
MRESULT notebookProc(HWND, ULONG, MPARAM, MPARAM);

// Creates one window of a given class; the caller sends WM_CREATE.
HWND createWindow(HWND parent, HWND owner, WinClass cls, std::string className, PFNWP proc,
                  std::string_view text, ULONG style, int x, int y, int cx, int cy, ULONG id);
// The predefined class a class number (the low word of WC_*) stands for;
// false for any other number.
bool predefinedClass(ULONG code, WinClass &cls);
// Resolves a class argument (WC_* or a registered name).
bool resolveClass(PCSZ pszClass, WinClass &cls, std::string &name, PFNWP &proc);
bool resolveClassName(std::string_view name, PFNWP &proc);

// Sets the text the way the class stores it (entry fields keep their limit).
void storeText(Window &w, std::string_view text);
// An entry field's limit; a longer text is cut to it.
void setTextLimit(Window &w, ULONG limit);
// Clears a text's bytes and empties it (the text of a field may be a
// password).
void wipeText(std::string &text);

// The kind of a button style (low 4 bits).
inline ULONG buttonType(ULONG style) { return style & 0x0Fu; }
inline bool isCheckType(ULONG t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
inline bool isRadioType(ULONG t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// Moves the focus after a notebook page turned or a window went away.
void refocusAfterChange(HWND root);

}  // namespace pm::detail
