// entryfield.cpp: the entry field: one line of code-page text, at most
// its text limit (32 unless told otherwise) long.  It takes printable
// characters and Backspace, refuses a character that the code page cannot
// hold with the alarm; every other key goes on to its owner.  A field may
// hold a password: its text never leaves a copy behind in freed memory
// (room for the whole limit is made up front, a removed character is
// cleared, a replaced or destroyed text wiped).
#include "pm/window.h"

#include <cstring>

namespace pm::detail {
namespace {

enum class Edit { NotMine, Taken };

Edit edit(HWND hwnd, USHORT fs, USHORT ch, USHORT vk) {
    Guard g(tableMutex());
    Window *w = find(hwnd);
    if (!w || (fs & KC_KEYUP) || !enabledChain(hwnd)) return Edit::NotMine;
    if (fs & KC_INVALIDCHAR) {
        WinAlarm(HWND_DESKTOP, WA_ERROR);   // nothing is inserted
        return Edit::Taken;
    }
    bool virt = (fs & KC_VIRTUALKEY) != 0;
    if (virt && vk == VK_BACKSPACE) {
        if (!(w->style & ES_READONLY) && !w->text.empty()) {
            w->text.back() = '\0';
            w->text.pop_back();
            w->changed = true;
        }
        return Edit::Taken;
    }
    bool printable = (fs & KC_CHAR) && (!virt || vk == VK_SPACE) && ch >= 0x20 && ch <= 0xFF && ch != 0x7F;
    if (!printable) return Edit::NotMine;
    if (!(w->style & ES_READONLY) && w->text.size() < w->textLimit) {
        w->text.push_back(static_cast<char>(ch));
        w->changed = true;
    }
    return Edit::Taken;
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

}  // namespace

MRESULT entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE:
        takeControlData(hwnd, PVOIDFROMMP(mp1));
        return MRFROMLONG(FALSE);
    case WM_CHAR:
        if (edit(hwnd, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)) == Edit::Taken)
            return MRFROMLONG(TRUE);
        break;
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
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::detail
