// entryfield.cpp: the entry field: one line of code-page text, at most
// its text limit (32 unless told otherwise) long, with a caret and a
// selection.  Left, Right, Home and End move the caret (with Shift they
// select); Backspace and Delete take the selection, or the character
// before or at the caret; a character replaces the selection or goes in at
// the caret while there is room; Ctrl+A selects all, Ctrl+C copies the
// selection out to the front end and Ctrl+X cuts it, which a masked field
// (ES_UNREADABLE) never does.  A paste is one input, taken whole or refused
// whole with the alarm: every character must be one the code page holds
// and no control character, and the field must have room for all of it.
// A character the code page cannot hold is refused with the alarm; every
// other key goes on to the owner.
//
// A field may hold a password: its text never leaves a copy behind in
// freed memory (room for the whole limit is made up front, and text is
// only ever moved inside that room, the bytes it leaves cleared; a
// replaced or destroyed text is wiped).
#include "pm/cptext.h"
#include "pm/window.h"

#include <algorithm>
#include <cstring>

namespace pm::detail {
namespace {

enum class Edit { NotMine, Taken, Alarm, Copy, Cut };

size_t selFirst(const Window &w) { return std::min(w.caret, w.anchor); }
size_t selLast(const Window &w) { return std::max(w.caret, w.anchor); }

// Keeps the caret and the anchor inside the text.
void clampCaret(Window &w) {
    w.caret = std::min(w.caret, w.text.size());
    w.anchor = std::min(w.anchor, w.text.size());
}

// Takes n bytes out at `from`, moving the rest down inside the text's own
// room and clearing the bytes left behind before the text shrinks.
void eraseBytes(std::string &text, size_t from, size_t n) {
    if (n == 0) return;
    std::memmove(text.data() + from, text.data() + from + n, text.size() - from - n);
    explicit_bzero(text.data() + text.size() - n, n);
    text.resize(text.size() - n);
}

// The selection goes; the caret stands where it was.
bool eraseSelection(Window &w) {
    size_t first = selFirst(w), n = selLast(w) - first;
    if (n == 0) return false;
    eraseBytes(w.text, first, n);
    w.caret = w.anchor = first;
    w.changed = true;
    return true;
}

// Puts `bytes` in place of the selection when the field has room for them
// (the room was made up front: no new buffer is ever taken).
bool replaceSelection(Window &w, std::string_view bytes) {
    size_t first = selFirst(w), n = selLast(w) - first;
    if (w.text.size() - n + bytes.size() > w.textLimit) return false;
    eraseSelection(w);
    w.text.insert(first, bytes);
    w.caret = w.anchor = first + bytes.size();
    w.changed = true;
    return true;
}

void moveCaret(Window &w, USHORT vk, bool extend) {
    size_t size = w.text.size();
    bool hadSelection = w.caret != w.anchor;
    size_t to = w.caret;
    switch (vk) {
    case VK_LEFT: to = !extend && hadSelection ? selFirst(w) : (w.caret > 0 ? w.caret - 1 : 0); break;
    case VK_RIGHT: to = !extend && hadSelection ? selLast(w) : std::min(w.caret + 1, size); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = size; break;
    default: return;
    }
    w.caret = to;
    if (!extend) w.anchor = to;
}

Edit controlKey(Window &w, USHORT ch) {
    bool masked = (w.style & ES_UNREADABLE) != 0;
    switch (ch | 0x20) {   // either case
    case 'a':
        w.anchor = 0, w.caret = w.text.size();
        return Edit::Taken;
    case 'c':
        if (masked) return Edit::Alarm;
        return w.caret != w.anchor ? Edit::Copy : Edit::Taken;
    case 'x':
        if (masked || (w.style & ES_READONLY)) return Edit::Alarm;
        return w.caret != w.anchor ? Edit::Cut : Edit::Taken;
    default:
        return Edit::NotMine;
    }
}

Edit edit(Window &w, USHORT fs, USHORT ch, USHORT vk) {
    if (fs & KC_INVALIDCHAR) return Edit::Alarm;   // nothing is inserted
    clampCaret(w);
    bool readOnly = (w.style & ES_READONLY) != 0;
    bool virt = (fs & KC_VIRTUALKEY) != 0;
    if (virt && (vk == VK_BACKSPACE || vk == VK_DELETE)) {
        if (readOnly || eraseSelection(w)) return Edit::Taken;
        size_t at = vk == VK_BACKSPACE ? w.caret : w.caret + 1;
        if (at == 0 || at > w.text.size()) return Edit::Taken;
        eraseBytes(w.text, at - 1, 1);
        w.caret = w.anchor = at - 1;
        w.changed = true;
        return Edit::Taken;
    }
    if (virt && (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME || vk == VK_END)) {
        moveCaret(w, vk, (fs & KC_SHIFT) != 0);
        return Edit::Taken;
    }
    if ((fs & KC_CHAR) && (fs & KC_CTRL) && !virt) return controlKey(w, ch);
    bool printable = (fs & KC_CHAR) && (!virt || vk == VK_SPACE) && ch >= 0x20 && ch <= 0xFF && ch != 0x7F;
    if (!printable) return Edit::NotMine;
    if (!readOnly) {
        char byte = static_cast<char>(ch);
        replaceSelection(w, std::string_view(&byte, 1));
    }
    return Edit::Taken;
}

// A paste, judged whole: false (nothing changed) when any of it cannot go in.
bool paste(Window &w, std::string_view utf8) {
    if (w.style & ES_READONLY) return false;
    std::string bytes;
    bytes.reserve(w.textLimit + 1);
    for (size_t i = 0; i < utf8.size();) {
        size_t n = std::min(utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        unsigned char ch = 0;
        bool fits = bytes.size() < w.textLimit;
        if (!fits || !characterOf(utf8.substr(i, n), ch) || ch < 0x20 || ch == 0x7F) {
            wipeText(bytes);
            return false;
        }
        bytes.push_back(static_cast<char>(ch));
        i += n;
    }
    clampCaret(w);
    bool taken = replaceSelection(w, bytes);
    wipeText(bytes);
    return taken;
}

void takeControlData(HWND hwnd, const void *data) {
    if (!data) return;
    ENTRYFDATA efd;
    std::memcpy(&efd.cb, data, sizeof efd.cb);
    if (efd.cb < 2 * sizeof(USHORT)) return;
    std::memcpy(&efd.cchEditLimit, static_cast<const char *>(data) + sizeof efd.cb, sizeof efd.cchEditLimit);
    Guard g(tableMutex());
    if (Window *w = find(hwnd)) setTextLimit(*w, efd.cchEditLimit);
}

// What a key did, carried out with the table let go: the alarm and the
// front end's clipboard are reached without the lock.
MRESULT afterEdit(HWND hwnd, Edit e) {
    switch (e) {
    case Edit::NotMine: return nullptr;
    case Edit::Taken: return MRFROMLONG(TRUE);
    case Edit::Alarm: WinAlarm(HWND_DESKTOP, WA_ERROR); return MRFROMLONG(TRUE);
    case Edit::Copy:
    case Edit::Cut: {
        std::string copied;
        {
            Guard g(tableMutex());
            Window *w = find(hwnd);
            if (!w) return MRFROMLONG(TRUE);
            copied = toUtf8(std::string_view(w->text).substr(selFirst(*w), selLast(*w) - selFirst(*w)));
            if (e == Edit::Cut) eraseSelection(*w);
        }
        frontEnd()->copyText(copied);
        return MRFROMLONG(TRUE);
    }
    }
    return nullptr;
}

}  // namespace

MRESULT entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE:
        takeControlData(hwnd, PVOIDFROMMP(mp1));
        return MRFROMLONG(FALSE);
    case WM_CHAR: {
        Edit e = Edit::NotMine;
        {
            Guard g(tableMutex());
            Window *w = find(hwnd);
            USHORT fs = SHORT1FROMMP(mp1);
            if (w && !(fs & KC_KEYUP) && enabledChain(hwnd)) e = edit(*w, fs, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        }
        if (MRESULT r = afterEdit(hwnd, e)) return r;
        break;
    }
    case kInputMsg: {
        const auto *in = static_cast<const Input *>(PVOIDFROMMP(mp1));
        if (!in || in->key != Key::Paste) break;
        bool taken = false;
        {
            Guard g(tableMutex());
            Window *w = find(hwnd);
            if (!w || !enabledChain(hwnd)) return MRFROMLONG(FALSE);
            taken = paste(*w, in->text);
        }
        if (!taken) WinAlarm(HWND_DESKTOP, WA_ERROR);
        return MRFROMLONG(taken ? TRUE : FALSE);
    }
    case EM_SETTEXTLIMIT: {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return MRFROMLONG(FALSE);
        setTextLimit(*w, SHORT1FROMMP(mp1));
        return MRFROMLONG(TRUE);
    }
    case EM_QUERYCHANGED: {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return MRFROMLONG(FALSE);
        bool was = w->changed;
        w->changed = false;
        return MRFROMLONG(was ? TRUE : FALSE);
    }
    case EM_QUERYSEL: {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return MRFROMLONG(0);
        clampCaret(*w);
        return MPFROM2SHORT(selFirst(*w), selLast(*w));
    }
    case EM_SETSEL: {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w) return MRFROMLONG(FALSE);
        w->anchor = SHORT1FROMMP(mp1);
        w->caret = SHORT2FROMMP(mp1);
        clampCaret(*w);
        return MRFROMLONG(TRUE);
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::detail
