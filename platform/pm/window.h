// window.h: the window record and the table that owns every window.  One
// recursive mutex guards the table and every record in it; nothing that
// holds it ever calls a window procedure or a front end, so procedures may
// call back into the window system freely.
#pragma once

#include "pm/frontend.h"
#include "pmwin.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/ownedmutex.h"
#include "pm/container.h"

namespace pm::detail {

enum class WinClass { Desktop, Object, Frame, Static, EntryField, Button, Menu, Notebook, ListBox, Container, Mle, User };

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

struct ListItem {
    std::string text;           // code-page bytes
    ULONG handle = 0;
    int level = 0;
};

// A list box's row, in dialog units.
constexpr int kListRowCy = 8;

struct ListData {
    std::vector<ListItem> items;
    int selected = -1;          // -1: none
    int top = 0;                // the first item shown
};

// A container's records and what the person did with them (container.cpp).
struct ContainerData {
    std::vector<pm::Record> records;   // in the order they are laid out
    // The placed records by the top of their place (index into records),
    // so that what a view shows is found without a pass over all.
    std::multimap<int, size_t> placedByY;
    std::set<ULONG> selected;          // record ids
    ULONG cursor = 0;                  // the record the keyboard is on, 0 none
    ULONG anchor = 0;                  // where a Shift range starts
    int viewCx = 0, viewCy = 0;        // the part the front end shows; 0: the window's size
    int scrollY = 0;
    // A selection rectangle being drawn: its corners and what was
    // selected before it began (Escape puts that back).
    bool banding = false;
    int bandX0 = 0, bandY0 = 0, bandX1 = 0, bandY1 = 0;
    std::set<ULONG> before;
    // A press on a record that has not become a drag yet.
    ULONG pressed = 0;
    bool pressedWasSelected = false;   // the only record selected before the press
    bool pressedOnText = false;
    int pressX = 0, pressY = 0;
    bool bandAdds = false;             // with Ctrl: the rectangle adds to what was selected
    // Editing a title in place: the entry field over the record.
    HWND editField = NULLHANDLE;
    ULONG editing = 0;
    // The record a drag over the container would drop on (target emphasis).
    ULONG dropTarget = 0;
};

// A multi-line entry field's view of its text (mle.cpp): the first line
// and column shown, the size shown (0: the window's own), the column the
// Up and Down keys aim at, and a pointer drag that selects.
struct MleData {
    size_t top = 0, left = 0;
    int rows = 0, cols = 0;
    size_t goal = 0;
    bool goalSet = false;
    bool dragging = false;
};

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
    std::string subject;            // top-level dialogs: whom they run for (DialogSubject), code-page bytes

    // Entry fields: the caret and the other end of the selection, in bytes
    // (one byte a character).
    ULONG textLimit = kDefaultTextLimit;
    bool changed = false;
    size_t caret = 0, anchor = 0;

    // Top-level frames: the place to go back to from maximized.
    bool maximized = false;
    bool putAside = false;          // hidden by its Hide button, listed until picked
    int16_t restoreX = 0, restoreY = 0, restoreCx = 0, restoreCy = 0;

    // SS_PICTURE statics: the content shown and its type, the owner's terms.
    std::string picture, pictureType;

    // Buttons.
    ULONG checkState = 0;
    bool hilite = false;

    // Menus.
    std::vector<MenuEntry> items;

    // Notebooks.
    std::vector<NotebookPage> pages;
    ULONG topPage = 0;
    ULONG nextPageId = 1;

    // List boxes and containers.
    std::unique_ptr<ListData> list;
    std::unique_ptr<ContainerData> container;
    // Multi-line entry fields: `text` holds UTF-8, `caret`, `anchor`,
    // `textLimit` and `changed` are bytes of it.
    std::unique_ptr<MleData> mle;
};

// The table's lock, recursive; it knows the thread that holds it.
using TableMutex = base::OwnedRecursiveMutex;
using Guard = std::lock_guard<TableMutex>;
TableMutex &tableMutex();

// All of these require tableMutex() to be held (checked where they reach
// the table).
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
// The tab stop after (or before) the focus of the window `from` lies in,
// round the end; NULLHANDLE when it has none.
HWND nextTabStop(HWND from, bool backwards);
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
MRESULT listBoxProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT containerProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT mleProc(HWND, ULONG, MPARAM, MPARAM);
// A multi-line entry field's part of its view (mle.cpp).
void mleView(const Window &w, WindowView &v);

// The words of the DialogSubject in force on this thread (empty: none).
const std::string &currentSubject();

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
// A multi-line entry field's whole text (mle.cpp).
void storeMleText(Window &w, std::string_view text);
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

// An input a control takes whole (mp1: const pm::Input *): pointer events
// on list boxes and containers, a container's scrolling and size, a paste.
constexpr ULONG kInputMsg = 0x0FF0;

// Moves the focus after a notebook page turned or a window went away.
void refocusAfterChange(HWND root);

// ---- The window layer (stacking.cpp) ----
// A top-level window was made or is going: it joins the stacking order on
// top, or leaves it (the next one down becoming active).
void stackCreated(HWND hwnd);
void stackErased(HWND hwnd);
// A top-level window was hidden: the next one down becomes active if it was.
void stackHidden(HWND hwnd);
HWND stackActive();
// Activates and raises the top-level window (the desktop: none active).
void activate(HWND top);
bool isTopLevel(const Window &w);
// Keeps a top-level frame reachable on the desktop (see frontend.h).
void keepReachable(Window &w);
// Where the next frame that lets the system place it goes (FS_SHELLPOSITION).
void cascade(Window &w);
// Maximizes or restores a frame to the desktop; false when it is not one.
bool toggleMaximized(Window &w);
// Where on the desktop the pointer was last pressed (the input's place
// turned into desktop units), and a frame placed by it: its lower left
// that far from the press, the whole frame on the desktop (FS_MOUSEALIGN).
void notePress(HWND root, const Input &in);
void placeByPress(Window &w, int dx, int dy);
// The smallest size a sizing border makes of a frame.
constexpr int kMinFrameCx = 120, kMinFrameCy = 60;
// The height of a frame's title bar, above its client, in dialog units.
constexpr int kTitleBarCy = kTitleBarHeight;

// ---- Pointer drags (framedrag.cpp, cnrdrag.cpp) ----
// A move or resize of a frame by the pointer: true when the input was the
// drag's (a pointer event in a gesture on a frame, Escape during one).
bool frameGesture(HWND root, const Input &in);
// The same for a drag of a container's selection.
bool iconDrag(const Input &in);
void startIconDrag(HWND source, const Input &in);
bool iconDragActive();

// ---- Containers (container.cpp) ----
// The container's cell size and icons per row.
constexpr int kCellCx = kIconCellCx, kCellCy = kIconCellCy;
int perRow(const Window &w);
// Sets the record that shows target emphasis (0: none).
void setDropTarget(HWND container, ULONG record);
// The rows a container shows, from the first row the view should carry.
void shownRows(const Window &w, int &firstRow, int &rows);
// The flowed cell of the record at `index` in the content (top-left origin).
void cellOf(const Window &w, size_t index, int &x, int &y);
// Where the record at `index` lies: its own place, else its flowed cell.
void placeOf(const Window &w, size_t index, int &x, int &y);
int contentHeight(const Window &w);
int viewHeight(const Window &w);
int viewWidth(const Window &w);

// deliverInput as from a mouse: what a finger's press turned out to be.
void deliverNow(HWND frame, const Input &in);

}  // namespace pm::detail
