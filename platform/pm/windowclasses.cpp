// windowclasses.cpp: window classes: the predefined ones (frame, static, entry
// field, button, menu, notebook), classes registered by name, and creating
// one window of a class.
#include "pm/window.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <map>

namespace pm::detail {
namespace {

// Maps a window class, given as a small integer packed in a pointer or as a registered name, to
// its window procedure, and builds windows from the result. resolveClass splits the two cases:
// integers go through fixed switches, names through a process-wide map that WinRegisterClass
// fills. Both users of that map hold the tableMutex guard, since the accessor takes no lock
// itself. createWindow then fills in a Window, passes its first text through storeText and inserts
// it in the window table. Entry field text is treated as sensitive, so buffers it leaves are
// wiped.
std::map<std::string, PFNWP, std::less<>> &registered() {
    static std::map<std::string, PFNWP, std::less<>> m;
    return m;
}

// WinClass::User lands in the default branch, so a registered class needs its own procedure passed
// to createWindow, or it gets only the default handling.
PFNWP procOf(WinClass cls) {
    switch (cls) {
    case WinClass::Frame: return frameProc;
    case WinClass::Static: return staticProc;
    case WinClass::EntryField: return entryFieldProc;
    case WinClass::Button: return buttonProc;
    case WinClass::Menu: return menuProc;
    case WinClass::Notebook: return notebookProc;
    case WinClass::ListBox: return listBoxProc;
    case WinClass::Container: return containerProc;
    case WinClass::Mle: return mleProc;
    default: return WinDefWindowProc;
    }
}

// WC_* constants are small integers in the pointer: 0xFFFF in the high word.
bool predefined(PCSZ psz, ULONG &code) {
    auto v = reinterpret_cast<uintptr_t>(psz);
    // The first test matters with 64-bit pointers: an address such as 0x7FFFFFFF0005 has low bits
    // that look like a class constant. 0xFFFF0005 passes both tests and gives code 5, the static
    // class.
    if (v > 0xFFFFFFFFu || (v & 0xFFFF0000u) != 0xFFFF0000u) return false;
    code = static_cast<ULONG>(v & 0xFFFFu);
    return true;
}

}  // namespace

bool predefinedClass(ULONG code, WinClass &cls) {
    switch (code) {
    case 0x0001: cls = WinClass::Frame; return true;
    case 0x0003: cls = WinClass::Button; return true;
    case 0x0004: cls = WinClass::Menu; return true;
    case 0x0005: cls = WinClass::Static; return true;
    case 0x0006: cls = WinClass::EntryField; return true;
    case 0x0007: cls = WinClass::ListBox; return true;
    case 0x0025: cls = WinClass::Container; return true;
    case 0x000A: cls = WinClass::Mle; return true;
    case 0x0028: cls = WinClass::Notebook; return true;
    default: return false;
    }
}

// Leaves proc untouched when the name is not registered. The map's transparent comparison lets the
// string_view be looked up without building a std::string.
bool resolveClassName(std::string_view name, PFNWP &proc) {
    Guard g(tableMutex());
    auto it = registered().find(name);
    if (it == registered().end()) return false;
    proc = it->second;
    return true;
}

// For a predefined class name stays as the caller left it. For any other, name and cls are already
// set even when the lookup then fails, so use them only on true.
bool resolveClass(PCSZ pszClass, WinClass &cls, std::string &name, PFNWP &proc) {
    if (!pszClass) return false;
    ULONG code = 0;
    if (predefined(pszClass, code)) {
        if (!predefinedClass(code, cls)) return false;
        proc = procOf(cls);
        return true;
    }
    name = pszClass;
    cls = WinClass::User;
    return resolveClassName(name, proc);
}

// Wipes before clear(), because clear() only resets the length and leaves the characters in the
// buffer.
void wipeText(std::string &text) {
    explicit_bzero(text.data(), text.size());
    text.clear();
}

namespace {

// Room for at least `room` characters; a text that moves to a bigger
// buffer leaves its old one wiped.
void makeRoom(std::string &text, size_t room) {
    // Letting the string grow by itself would free the old buffer with its characters still in it,
    // so the move is done by hand.
    if (text.capacity() >= room) return;
    std::string bigger;
    bigger.reserve(room);
    bigger.assign(text);
    wipeText(text);
    text.swap(bigger);
}

}  // namespace

void storeText(Window &w, std::string_view text) {
    if (w.cls == WinClass::Mle) {
        storeMleText(w, text);
        return;
    }
    if (w.cls != WinClass::EntryField) {
        w.text.assign(text);
        return;
    }
    // Cut before the comparison, so that text differing only beyond the limit does not count as a
    // change.
    if (text.size() > w.textLimit) text = text.substr(0, w.textLimit);
    if (text != w.text) w.changed = true;
    // The old text goes first, then the new one takes the same room.
    makeRoom(w.text, w.textLimit);
    // Since text now fits textLimit and that much room is reserved, the assign below reuses this
    // buffer and needs no reallocation.
    wipeText(w.text);
    w.text.assign(text);
    w.caret = w.anchor = w.text.size();
}

// Raising the limit reserves the room at once. Lowering it cuts the text: with "abcdef" and a
// limit of 4, the last two bytes are zeroed, the length becomes 4 and a caret at 6 moves to 4.
void setTextLimit(Window &w, ULONG limit) {
    w.textLimit = limit;
    makeRoom(w.text, limit);
    if (w.text.size() <= limit) return;
    // Must come before resize(), which would leave the cut characters in the buffer beyond the new
    // end.
    explicit_bzero(w.text.data() + limit, w.text.size() - limit);
    w.text.resize(limit);
    w.caret = std::min<size_t>(w.caret, limit);
    w.anchor = std::min<size_t>(w.anchor, limit);
    w.changed = true;
}

// Returns NULLHANDLE when the parent does not exist, while an owner that does not exist is merely
// dropped. A null proc selects the class's built-in one.
HWND createWindow(HWND parent, HWND owner, WinClass cls, std::string className, PFNWP proc,
                  std::string_view text, ULONG style, int x, int y, int cx, int cy, ULONG id) {
    Guard g(tableMutex());
    if (parent == NULLHANDLE) parent = HWND_DESKTOP;
    if (!find(parent)) return NULLHANDLE;
    if (owner != NULLHANDLE && !find(owner)) owner = NULLHANDLE;
    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->className = std::move(className);
    w->proc = proc ? proc : procOf(cls);
    w->parent = parent;
    w->owner = owner;
    w->id = id;
    w->style = style;
    w->x = static_cast<int16_t>(x);
    w->y = static_cast<int16_t>(y);
    w->cx = static_cast<int16_t>(cx);
    w->cy = static_cast<int16_t>(cy);
    // The MLE data and limit are set up before storeText, which hands this window on to
    // storeMleText.
    if (cls == WinClass::Mle) {
        w->mle = std::make_unique<MleData>();
        w->textLimit = MLE_DEFAULTLIMIT;
    }
    storeText(*w, text);
    // Storing the initial text marks an entry field as changed; a new window starts out unchanged.
    w->changed = false;
    if (cls != WinClass::Mle) w->caret = w->anchor = w->text.size();
    if (cls == WinClass::ListBox) w->list = std::make_unique<ListData>();
    if (cls == WinClass::Container) w->container = std::make_unique<ContainerData>();
    // Ownership moves into insert here, so w is empty afterwards and only the handle may be used.
    HWND h = insert(std::move(w));
    stackCreated(h);
    return h;
}

// A frame takes its FCF_* flags from its control data.
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE && mp1 != nullptr) {
        FRAMECDATA fcd;
        std::memcpy(&fcd.cb, mp1, sizeof fcd.cb);
        // The caller's cb says how much of the structure is there. Flags are taken only if cb
        // reaches past flCreateFlags, and nothing after that field is copied; with a shorter cb
        // frameFlags keeps its value.
        if (fcd.cb >= offsetof(FRAMECDATA, flCreateFlags) + sizeof fcd.flCreateFlags) {
            std::memcpy(&fcd, mp1, offsetof(FRAMECDATA, flCreateFlags) + sizeof fcd.flCreateFlags);
            Guard g(tableMutex());
            if (Window *w = find(hwnd)) {
                w->frameFlags = fcd.flCreateFlags;
                if (isTopLevel(*w)) keepReachable(*w);   // with its title bar now
            }
        }
        // FALSE from WM_CREATE lets the creation go on.
        return MRFROMLONG(FALSE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == SM_SETPICTURE) {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        // The static's type is in the low byte of the style, so the other style bits are masked
        // off before the comparison.
        if (!w || (w->style & 0xFFu) != SS_PICTURE || mp1 == nullptr) return MRFROMLONG(FALSE);
        w->picture = static_cast<const char *>(mp1);
        // The type is optional: a null mp2 is stored as an empty text, as a string cannot be
        // assigned from a null pointer.
        w->pictureType = mp2 != nullptr ? static_cast<const char *>(mp2) : "";
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::detail

using namespace pm::detail;

extern "C" BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG, ULONG) {
    ULONG code = 0;
    // The predefined test has to precede the read of the first character, because a packed class
    // constant is not an address that can be read.
    if (!pszClassName || !pfnWndProc || predefined(pszClassName, code) || !*pszClassName) return FALSE;
    Guard g(tableMutex());
    // Registering a name again replaces its procedure for later lookups; windows already created
    // keep the one stored in them.
    registered()[pszClassName] = pfnWndProc;
    return TRUE;
}
