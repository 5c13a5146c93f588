// frontend.h: the boundary between the window system and whoever sits in
// front of it.  A front end is shown what a running dialog or message box
// looks like (a view with UTF-8 texts) and answers with what the person did
// (an input).  The window system owns every rule of the keyboard model; a
// front end only draws and reads.  The host installs one with setFrontEnd();
// with none, every dialog and message box is closed at once.
#pragma once

#include "pmtypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

enum class Kind {
    Frame, Static, GroupBox, EntryField, PushButton, CheckBox, RadioButton,
    Menu, MenuItem, Notebook, Page, ListBox, Container, Mle, Picture, Other
};

// One item of a list box or a container as a front end draws it.
struct ItemView {
    ULONG id = 0;               // containers: the record's id; list boxes: the index
    std::string text;           // UTF-8
    int level = 0;              // list boxes: the indentation (0 outermost)
    int x = 0, y = 0;           // containers: the cell's top-left in the content, y downwards
    bool selected = false;
    bool cursored = false;      // the one the keyboard is on
    bool inUse = false;         // containers: the object has an open view
    bool link = false;          // containers: a shadow, its title drawn as a link's
    bool target = false;        // containers: the drag's target, which takes the drop
    bool source = false;        // containers: being dragged
    size_t index = 0;           // containers: its place in the records' order (0 the first)
};

// One window as a front end sees it.  Texts are UTF-8.
struct WindowView {
    HWND hwnd = NULLHANDLE;
    Kind kind = Kind::Other;
    ULONG id = 0;
    ULONG style = 0;
    std::string text;           // empty for a masked entry field
    size_t length = 0;          // characters of the text, masked or not
    bool masked = false;        // ES_UNREADABLE: draw `length` placeholders
    bool enabled = true;        // the window and everything around it
    bool visible = true;
    bool focused = false;
    bool isDefault = false;     // BS_DEFAULT push button
    ULONG checkState = 0;       // check boxes, radio buttons, checked menu items
    bool titleBar = false;      // frames with FCF_TITLEBAR
    int x = 0, y = 0, cx = 0, cy = 0;   // dialog units, lower-left origin, in the parent
    std::string tab;            // notebook pages: the tab text
    // Pictures (SS_PICTURE): the content shown and its type, as the
    // owner named them; `text` says what it is in words.
    std::string picture, pictureType;
    bool topPage = false;       // notebook pages: the one shown
    std::vector<WindowView> children;   // template (creation) order; a notebook's pages in page order

    // Top-level frames: `x`, `y` are on the desktop.  zOrder counts from
    // the bottom; the active frame has the keyboard.
    bool active = false;
    int zOrder = 0;
    bool sizeable = false;      // a sizing border: resized from its edges and corners
    bool closeButton = false;   // a system menu: its title bar closes it
    bool maxButton = false;     // its title bar maximizes and restores it
    bool hideButton = false;    // its title bar puts it aside until it is picked from the window list
    bool maximized = false;
    bool modal = false;         // runs modally: nothing below it takes input
    std::string subject;        // dialogs and message boxes: whom they run for (DialogSubject)

    // Entry fields, in characters: the caret, and the selection [selStart,
    // selEnd) (empty: both the caret).
    size_t caret = 0, selStart = 0, selEnd = 0;

    // List boxes and containers: `itemCount` items in all, of which `items`
    // holds those from `firstItem` on that the window can show now (with a
    // margin), in order; a container with records the person placed
    // (`placed`) then lists the placed ones in sight, each with its index.
    std::vector<ItemView> items;
    size_t itemCount = 0, firstItem = 0;
    bool placed = false;
    // Containers, in dialog units: the cell of one icon, icons per row, the
    // content's height, the part shown (its size and how far it is
    // scrolled down), and the selection rectangle being drawn, if any.
    // List boxes: scrollY alone, the rows above the first one shown.
    int cellCx = 0, cellCy = 0, perRow = 0, contentCy = 0;
    int viewCx = 0, viewCy = 0, scrollY = 0;
    bool band = false;
    int bandX = 0, bandY = 0, bandCx = 0, bandCy = 0;   // top-left origin in the content

    // Multi-line entry fields: `lineCount` lines in all, of which `lines`
    // holds those from `firstLine` on that the field shows (`rows` of them
    // at most), each from column `firstColumn` on, `cols` characters at
    // most; the caret and the selection as line and column (characters),
    // the selection from its first to its last end.
    std::vector<std::string> lines;
    size_t lineCount = 0, firstLine = 0, firstColumn = 0;
    int rows = 0, cols = 0;
    size_t caretLine = 0, caretColumn = 0;
    size_t selFromLine = 0, selFromColumn = 0, selToLine = 0, selToColumn = 0;
    bool changed = false;
};

struct MessageBoxView {
    HWND owner = NULLHANDLE;
    std::string title;          // UTF-8
    std::string text;           // UTF-8
    ULONG style = 0;            // MB_*
    HWND hwnd = NULLHANDLE;     // the box's own frame
    WindowView window;          // as laid out: its text lines and buttons, the focus
};

enum class Key {
    Char,        // `text` holds one UTF-8 character (with kCtrl: a control key, "a" for Ctrl+A)
    Space, Tab, BackTab, Enter, Escape, Backspace,
    Close,       // the person closed the window
    Activate,    // a pointer chose `target` (focus it, press it, or turn to its page)
    EndOfInput,  // nothing more will come: the window is closed, and given up if it stays
    // Keys and pointer events of a graphical desktop.  A pointer event names
    // the window under the pointer in `target` and its place in `x`, `y`;
    // over a menu that runs, `y` is the row of the item (0 the first).
    Left, Right, Up, Down, Home, End,
    F10,         // with kShift: the pop-up menu key
    MenuKey,
    PageUp, PageDown,   // with kCtrl: a notebook's previous and next page
    F6,          // the next top-level window (kShift: the one before)
    PointerDown, PointerMove, PointerUp,
    Delete,
    F2,          // a container: edit the cursored icon's title in place
    F4,          // with kShift: closes the active window
    Paste,       // `text` (UTF-8) pasted or committed by an input method, taken whole or not at all
    PointerDouble,   // a double click on `target`
    Wheel,       // `y` notches of the wheel over `target`, positive downwards
    Scrolled,    // the front end scrolled `target` (a container) to `y` units from the top
    Sized,       // the front end shows `target` (a container, or the desktop) `x` by `y` units
    ContextMenu, // the pointer asks for the pop-up menu of what is under it (an icon, a
                 // view's background or a folder window's title bar: the folder's own)
    F1,          // the help of the window that has the keyboard (WM_HELP)
    PointerCancel,   // the front end took the press for itself (a finger's swipe scrolled)
};

// What a pointer input came from.
enum class PointerKind { Mouse, Pen, Touch };

// Modifier keys held with an input.
constexpr unsigned kShift = 1, kCtrl = 2, kAlt = 4;

// What part of a window a pointer event landed on.
enum class Hit {
    None,        // the window itself (a control, a container's background)
    TitleBar, CloseButton, MaxButton, HideButton,
    SizeBorder,  // `edges` says which
    Item,        // a list box's or container's item `item` (its icon)
    ItemText,    // the item's title
};
constexpr unsigned kLeftEdge = 1, kRightEdge = 2, kBottomEdge = 4, kTopEdge = 8;

struct Input {
    Key key = Key::EndOfInput;
    std::string text;
    HWND target = NULLHANDLE;
    unsigned modifiers = 0;     // kShift | kCtrl | kAlt
    // Pointer events: dialog units in `target`, lower-left origin; on a
    // frame's title bar, buttons or border (and all through a move or a
    // resize) on the desktop; over a container in its content, from the
    // top-left, y downwards.
    int x = 0, y = 0;
    Hit hit = Hit::None;
    unsigned edges = 0;         // Hit::SizeBorder: kLeftEdge | kRightEdge | kBottomEdge | kTopEdge
    ULONG item = 0;             // Hit::Item, Hit::ItemText: a container's record id, a list box's index
    PointerKind device = PointerKind::Mouse;   // what a pointer input came from
    int travel = 0;             // a touch's move: how far from its press, in the page's pixels

    static Input of(Key k) { return Input{k, {}, NULLHANDLE}; }
    static Input character(std::string utf8) { return Input{Key::Char, std::move(utf8), NULLHANDLE}; }
    static Input activate(HWND h) { return Input{Key::Activate, {}, h}; }
    static Input pointer(Key k, HWND target, Hit hit = Hit::None, ULONG item = 0) {
        Input in{k, {}, target};
        in.hit = hit;
        in.item = item;
        return in;
    }
};

// A drag of a container's selection as it stands (dragState()).
struct DragView {
    bool active = false;
    HWND source = NULLHANDLE;   // the container dragged from
    size_t count = 0;           // objects dragged
    USHORT operation = 0;       // DO_MOVE, DO_COPY or DO_LINK, by the keys held
    HWND target = NULLHANDLE;   // the container under the pointer (0: none)
    ULONG targetItem = 0;       // the record under it, 0 its background
    USHORT answer = 0;          // DOR_*: DOR_DROP shows the target, the others the no-drop pointer
    std::string why;            // UTF-8: why the target refuses, for a status line
};

class PLATFORM_API FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // A modal loop starts on this thread for the window `view` shows.
    virtual void opened(const WindowView &view) { (void)view; }
    // Blocks until the person does something; `view` is the window as it is now.
    virtual Input next(const WindowView &view) = 0;
    // The modal loop of `hwnd` has ended.
    virtual void closed(HWND hwnd) { (void)hwnd; }

    // A message box is a modal window of its own, laid out by the window
    // system; `box.window` is its view as it is now (the focus moves among
    // its buttons).  Its keys are the box's rules: see msgbox.cpp.
    virtual void messageBoxOpened(const MessageBoxView &box) { (void)box; }
    virtual Input nextForMessageBox(const MessageBoxView &box) = 0;
    virtual void messageBoxClosed(const MessageBoxView &box) { (void)box; }

    // Modeless windows (a view's frame: folder windows, Settings notebooks)
    // run no loop of their own: the host hands them what the person did with
    // deliverInput().  These say when one appears and goes.
    virtual void viewOpened(HWND frame) { (void)frame; }
    virtual void viewClosed(HWND frame) { (void)frame; }

    // WinAlarm sounded (WA_*), on any thread, from a modal loop or not:
    // a front end may show it (the text one's bell rings by itself).
    virtual void alarm(ULONG type) { (void)type; }
    // The person copied `utf8` out of an entry field (Ctrl+C, Ctrl+X): for
    // the front end's clipboard.  Never called for a masked field.
    virtual void copyText(const std::string &utf8) { (void)utf8; }
};

// Installs the front end for every thread; nullptr restores the default
// (closes everything at once).  Returns the one installed before.
PLATFORM_API std::shared_ptr<FrontEnd> setFrontEnd(std::shared_ptr<FrontEnd> frontEnd);
// The front end in use (never null).
PLATFORM_API std::shared_ptr<FrontEnd> frontEnd();

// True while any modal dialog or message box runs on any thread: the shell
// never carries out deferred work then.
PLATFORM_API bool dialogActive();
// True while the window itself runs modally (a dialog, a box, a page that
// has the keyboard): closing it then ends that loop, not the window.
PLATFORM_API bool runsModally(HWND hwnd);

// Carries out one input on a modeless top-level window, by the same rules
// as inside a modal loop: keys to the window's focus, Close as WM_CLOSE,
// Activate and pointer events to their target.  A pointer press (a double
// click, a request for the pop-up menu) first activates and raises the
// window, then does what it was aimed at.  HWND_DESKTOP stands for the desktop's icon view.
PLATFORM_API void deliverInput(HWND frame, const Input &in);
// The same at `now`.  A finger's press waits until it is known what it is:
// released, it is a click; held kTouchMenuHold without moving more than
// kTouchSlop pixels, the pop-up menu of what is under it; moved after
// kTouchDragHold, a press and a drag; moved before that, a swipe the front
// end scrolls with, and nothing here; a second tap soon after a tap and by
// it, a double click.
PLATFORM_API void deliverInputAt(HWND frame, const Input &in, std::chrono::steady_clock::time_point now);
inline constexpr std::chrono::milliseconds kTouchDragHold{250}, kTouchMenuHold{500};
inline constexpr int kTouchSlop = 8;
// Two taps are a double click when the second is pressed within this time
// of the first, on the same window (and icon), and within this many dialog
// units of it either way.
inline constexpr std::chrono::milliseconds kDoubleTapTime{500};
inline constexpr int kDoubleTapSlop = 12;
// When input waits on time alone (a finger held still): the front end's
// wait for its next event ends by then and calls fireDueInput.
PLATFORM_API std::optional<std::chrono::steady_clock::time_point> nextInputDeadline();
PLATFORM_API void fireDueInput(std::chrono::steady_clock::time_point now);
// A finger's press held past kTouchDragHold (as fireDueInput found it):
// its moves drag, and the front end keeps them from scrolling.
PLATFORM_API bool touchHeld();
// Runs a pop-up menu modally through the front end (its view a Menu with
// MenuItem children, the highlighted one focused); the id of the item
// chosen, 0 when the menu ended without a choice.
PLATFORM_API ULONG runMenu(HWND menu);
// F6 (Shift+F6 backwards): the window after the one `from` lies in, among
// the desktop and the visible top-level frames in the order they were made,
// round the end; it is activated and raised and takes the focus it
// remembers.  HWND_DESKTOP stands for the desktop (also as `from`); a
// window that runs modally is kept.
PLATFORM_API HWND switchWindow(HWND from, unsigned modifiers);
// The window list (Ctrl+Esc between events, or asked for by the shell): a
// modal dialog of every top-level window but the dialogs, by title, the
// hidden ones marked, to switch to one (activated and raised, shown again
// if it was hidden) or to close one (WM_CLOSE once the list has ended).
// The window picked, NULLHANDLE when none was; nothing while another
// window runs modally.
PLATFORM_API HWND runWindowList();
// Puts a top-level frame aside (its title bar's Hide button): hidden, and
// listed as hidden by the window list until it is picked there.
PLATFORM_API void hideWindow(HWND frame);

// ---- The window layer --------------------------------------------------
// A frame's x, y, cx, cy are its client area; a frame with a title bar
// (titleBar) has it on top of that, this many dialog units high, and a
// front end draws it there: the window system keeps it on the desktop.
constexpr int kTitleBarHeight = 12;
// The desktop's size in dialog units, as the front end shows it (640 x 400
// until told); every frame is kept reachable on it: its title bar on the
// desktop, a frame larger than the desktop fitted to it.
PLATFORM_API void setDesktopSize(int cx, int cy);
PLATFORM_API void desktopSize(int &cx, int &cy);
// The visible top-level frames from the bottom up, and the active one
// (NULLHANDLE: the desktop).  A frame that opens goes on top; a window that
// runs modally stays above the others.
PLATFORM_API std::vector<HWND> stackingOrder();
PLATFORM_API HWND activeWindow();
// Activates and raises a top-level frame (HWND_DESKTOP: none), and gives it
// the focus it remembers.
PLATFORM_API void activateWindow(HWND frame);
// The drag of icons in progress, if any.
PLATFORM_API DragView dragState();
// The desktop's own icon view (a container whose parent is the desktop),
// NULLHANDLE while there is none; deliverInput(HWND_DESKTOP, ...) reaches it.
PLATFORM_API HWND desktopClient();
// The icon a key moves to in a view of `count` icons laid out in rows of
// `perRow` (the front end's layout): Left/Right one icon, Up/Down one row,
// Home/End the first and last, stopping at the ends; `at` for other keys.
PLATFORM_API size_t iconAfterKey(size_t at, size_t count, size_t perRow, Key key);
// Moves the focus of a top-level window onto a control that can take it
// when the one it remembers is gone or hidden (after a page was turned).
PLATFORM_API void refreshFocus(HWND frame);

// Whom the dialogs and message boxes made on this thread run for, while
// one lives: the shell names the object it opens or works on ("For the
// folder Letters", code-page text), so that a prompt that does not show it
// can still be described by it (WindowView::subject).  Scopes nest; the
// words end with the scope, and a modal loop's wait for input runs for
// nobody (what the front end does meanwhile is not the dialog's).
class PLATFORM_API DialogSubject {
public:
    explicit DialogSubject(std::string_view words);
    ~DialogSubject();
    DialogSubject(const DialogSubject &) = delete;
    DialogSubject &operator=(const DialogSubject &) = delete;

private:
    std::string outer_;
};

// A view of the window as the front ends get it.
PLATFORM_API WindowView viewOf(HWND hwnd);
// Looks a window up in a view tree by its id (depth first); null when absent.
PLATFORM_API const WindowView *findById(const WindowView &view, ULONG id);
// The text without its mnemonic marks (a tilde before a letter; "~~" is one tilde).
PLATFORM_API std::string stripMnemonic(std::string_view text);

// A pointer as a front end draws it: the image meant for an ordinary
// display (32 x 32), RGBA, rows top-down.  Where the AND mask keeps the
// screen the pixel is clear; where it inverts the screen it is shown dark.
struct PointerPixels {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> pixels;

    // The pixel at (x, y), its colour 0xRRGGBB.
    void set(unsigned x, unsigned y, std::uint32_t rgb, unsigned char alpha = 255) {
        std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        pixels[at] = static_cast<unsigned char>(rgb >> 16);
        pixels[at + 1] = static_cast<unsigned char>(rgb >> 8);
        pixels[at + 2] = static_cast<unsigned char>(rgb);
        pixels[at + 3] = alpha;
    }
};
// nullopt for a pointer that is not live or has no such image.
PLATFORM_API std::optional<PointerPixels> pointerPixels(HPOINTER hptr);

}  // namespace pm
