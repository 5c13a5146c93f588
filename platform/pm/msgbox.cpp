// msgbox.cpp: message boxes.  A box runs modally on the calling thread
// until the person confirms it (Enter, Space), dismisses it (Escape) or
// closes it; any other key sounds the alarm and is otherwise ignored.
#include "pm/cptext.h"
#include "pm/modal.h"
#include "pm/window.h"
#include "pmwin.h"

extern "C" ULONG WinMessageBox(HWND, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG, ULONG flStyle) {
    pm::MessageBoxView box;
    box.owner = hwndOwner;
    box.title = pm::detail::toUtf8(pszCaption ? pszCaption : "Error");
    box.text = pm::detail::toUtf8(pszText ? pszText : "");
    box.style = flStyle;

    pm::detail::ActiveScope active;
    auto fe = pm::frontEnd();
    fe->messageBoxOpened(box);
    ULONG result = MBID_OK;
    for (bool open = true; open;) {
        switch (fe->nextForMessageBox(box).key) {
        case pm::Key::Enter:
        case pm::Key::Space:
        case pm::Key::Activate:
            open = false;
            break;
        case pm::Key::Escape:
        case pm::Key::Close:
        case pm::Key::EndOfInput:
            // Only a box that offers Cancel can be cancelled.
            if ((flStyle & 0x000Fu) == MB_OKCANCEL) result = MBID_CANCEL;
            open = false;
            break;
        default:
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            break;
        }
    }
    fe->messageBoxClosed(box);
    return result;
}
