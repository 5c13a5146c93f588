/*
** shellui.cpp: the Shell facade for what the user meets in windows: the
** pop-up menu, the choice of one of its items, what a view shows and the
** pages of a Settings notebook.  Methods are called through resolution;
** the rest is the view host's.
*/
#include "wps/classes/calls.h"
#include "actions.h"
#include "pm/container.h"
#include "pmwin.h"
#include "shellcore.h"
#include "ui.h"

namespace wps {

std::vector<PopupItem> Shell::popupMenu(WPObject *obj, HWND hwndCnr) {
    if (core_ == nullptr || obj == nullptr) return {};
    return buildPopupMenu(obj, hwndCnr, kClassMenuPosition);
}

BOOL Shell::selectMenuItem(WPObject *obj, ULONG id, HWND hwndFrame) {
    if (core_ == nullptr || obj == nullptr) return FALSE;
    noteMenuChoice(obj);
    return wps::selectMenuItem(obj, hwndFrame, id);
}

WPObject *Shell::takeMenuChoice() { return core_ != nullptr ? wps::takeMenuChoice() : nullptr; }

void Shell::closeViewAskingFirst(WPObject *obj, HWND view, WPObject *lockedFolder) {
    if (core_ == nullptr) return;
    askBeforeLockCloses(view, lockedFolder);
    closeView(obj, view);
}

std::string Shell::viewShows(HWND view) const {
    return core_ != nullptr ? core_->views().shows(view) : std::string();
}

std::vector<std::string> Shell::settingsTabs(HWND view) const {
    return core_ != nullptr ? core_->views().settingsTabs(view) : std::vector<std::string>{};
}

HWND Shell::turnToPage(HWND view, std::string_view tab) {
    return core_ != nullptr ? core_->views().turnToPage(view, tab) : NULLHANDLE;
}

bool Shell::runPage(HWND view, std::string_view tab) {
    return core_ != nullptr && core_->views().runPage(view, tab);
}

HWND Shell::desktopView() {
    return core_ != nullptr && core_->desktop() != nullptr ? core_->views().desktopView(core_->desktop()) : NULLHANDLE;
}

void Shell::refreshViews() {
    if (core_ != nullptr && core_->onShellThread()) core_->views().refresh();
}

namespace {

/* A frame's container, or the container itself. */
HWND containerOf(HWND view) {
    HWND client = WinWindowFromID(view, FID_CLIENT);
    return client != NULLHANDLE ? client : view;
}

} // namespace

std::vector<WPObject *> Shell::selection(HWND view) const {
    std::vector<WPObject *> objects;
    if (core_ == nullptr) return objects;
    for (ULONG id : pm::selectedRecords(containerOf(view)))
        if (WPObject *obj = core_->byHandle(id)) objects.push_back(obj);
    return objects;
}

} // namespace wps
