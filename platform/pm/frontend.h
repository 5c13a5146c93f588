// frontend.h: the boundary between the window system and whoever sits in
// front of it.  A front end is shown what a running dialog or message box
// looks like (a view with UTF-8 texts) and answers with what the person did
// (an input).  The window system owns every rule of the keyboard model; a
// front end only draws and reads.  The host installs one with setFrontEnd();
// with none, every dialog and message box is closed at once.
#pragma once

#include "pmtypes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

enum class Kind {
    Frame, Static, GroupBox, EntryField, PushButton, CheckBox, RadioButton,
    Menu, MenuItem, Notebook, Page, Other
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
    bool topPage = false;       // notebook pages: the one shown
    std::vector<WindowView> children;   // template (creation) order; a notebook's pages in page order
};

struct MessageBoxView {
    HWND owner = NULLHANDLE;
    std::string title;          // UTF-8
    std::string text;           // UTF-8
    ULONG style = 0;            // MB_*
};

enum class Key {
    Char,        // `text` holds one UTF-8 character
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
};

// Modifier keys held with an input.
constexpr unsigned kShift = 1, kCtrl = 2, kAlt = 4;

struct Input {
    Key key = Key::EndOfInput;
    std::string text;
    HWND target = NULLHANDLE;
    unsigned modifiers = 0;     // kShift | kCtrl | kAlt
    int x = 0, y = 0;           // pointer events: dialog units in `target`, lower-left origin

    static Input of(Key k) { return Input{k, {}, NULLHANDLE}; }
    static Input character(std::string utf8) { return Input{Key::Char, std::move(utf8), NULLHANDLE}; }
    static Input activate(HWND h) { return Input{Key::Activate, {}, h}; }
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

    virtual void messageBoxOpened(const MessageBoxView &box) { (void)box; }
    // Enter, Space, Escape, Close and EndOfInput end the box; the rest is ignored.
    virtual Input nextForMessageBox(const MessageBoxView &box) = 0;
    virtual void messageBoxClosed(const MessageBoxView &box) { (void)box; }

    // Modeless windows (a view's frame: folder windows, Settings notebooks)
    // run no loop of their own: the host hands them what the person did with
    // deliverInput().  These say when one appears and goes.
    virtual void viewOpened(HWND frame) { (void)frame; }
    virtual void viewClosed(HWND frame) { (void)frame; }
};

// Installs the front end for every thread; nullptr restores the default
// (closes everything at once).  Returns the one installed before.
PLATFORM_API std::shared_ptr<FrontEnd> setFrontEnd(std::shared_ptr<FrontEnd> frontEnd);
// The front end in use (never null).
PLATFORM_API std::shared_ptr<FrontEnd> frontEnd();

// True while any modal dialog or message box runs on any thread: the shell
// never carries out deferred work then.
PLATFORM_API bool dialogActive();

// Carries out one input on a modeless top-level window, by the same rules
// as inside a modal loop: keys to the window's focus, Close as WM_CLOSE,
// Activate and pointer events to their target.
PLATFORM_API void deliverInput(HWND frame, const Input &in);
// Runs a pop-up menu modally through the front end (its view a Menu with
// MenuItem children, the highlighted one focused); the id of the item
// chosen, 0 when the menu ended without a choice.
PLATFORM_API ULONG runMenu(HWND menu);
// F6 (Shift+F6 backwards): the window after the one `from` lies in, among
// the desktop and the visible top-level frames in the order they were made,
// round the end; it takes the focus it remembers.  HWND_DESKTOP stands for
// the desktop (also as `from`); a window that runs modally is kept.
PLATFORM_API HWND switchWindow(HWND from, unsigned modifiers);
// The icon a key moves to in a view of `count` icons laid out in rows of
// `perRow` (the front end's layout): Left/Right one icon, Up/Down one row,
// Home/End the first and last, stopping at the ends; `at` for other keys.
PLATFORM_API size_t iconAfterKey(size_t at, size_t count, size_t perRow, Key key);
// Moves the focus of a top-level window onto a control that can take it
// when the one it remembers is gone or hidden (after a page was turned).
PLATFORM_API void refreshFocus(HWND frame);

// A view of the window as the front ends get it.
PLATFORM_API WindowView viewOf(HWND hwnd);
// Looks a window up in a view tree by its id (depth first); null when absent.
PLATFORM_API const WindowView *findById(const WindowView &view, ULONG id);
// The text without its mnemonic marks (a tilde before a letter; "~~" is one tilde).
PLATFORM_API std::string stripMnemonic(std::string_view text);

}  // namespace pm
