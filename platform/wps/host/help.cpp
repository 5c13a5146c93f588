/*
** help.cpp: the desktop's help (F1, "~Help" of the desktop's pop-up menu):
** the keys and what the lock does, in a message box of the window system.
** Each line stays within the box's width, so nothing is wrapped.
*/
#include "pmwin.h"
#include "ui.h"

namespace wps {
namespace {

constexpr const char *kHelpText =
    "Keys\n"
    "F1: this help.  Ctrl+Esc: the window list.\n"
    "F6, Shift+F6: the next, the previous window.\n"
    "Shift+F4: closes the active window.\n"
    "Shift+F10, the menu key: the pop-up menu.\n"
    "Arrows, Home, End: among the icons; Space selects.\n"
    "Enter opens, F2 renames, Delete deletes.\n"
    "Escape: closes a menu, cancels a dialog or a drag.\n"
    "\n"
    "The lock\n"
    "A locked folder shows <Private> and asks for its\n"
    "password before it opens; it takes nothing dropped.\n"
    "\"Lock access\" locks it again and closes its windows;\n"
    "an \"Always locked\" one locks when its last one closes.\n"
    "\"Lockup now\" covers the desktop until its password.";

} // namespace

void showHelp() {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, kHelpText, "Help", 0, MB_OK | MB_ICONASTERISK);
}

} // namespace wps
