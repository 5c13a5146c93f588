/*
** viewcommands.cpp: open, close and settings.  A view stays open until the
** object's views are closed: at the end of a one-command run, or by
** "close" in a session.  Every view of a locked folder, the Settings
** notebook among them, opens through the folder's wpOpen and so asks for
** the password first.
*/
#include <iostream>

#include "commands.h"
#include "lockstate.h"
#include "pm/frontend.h"
#include "text.h"
#include "wpobject.h"
#include "somcall.hpp"

namespace workplace {
namespace {

struct ViewName {
    const char *word;
    ULONG view;
    const char *shown;
};

constexpr ViewName kViews[] = {
    {"default", OPEN_DEFAULT, "default view"}, {"icon", OPEN_CONTENTS, "icon view"},
    {"tree", OPEN_TREE, "tree view"},          {"details", OPEN_DETAILS, "details view"},
    {"settings", OPEN_SETTINGS, "Settings"},
};

void printTabs(wps::Shell &shell, HWND notebook) {
    for (const std::string &tab : shell.settingsTabs(notebook))
        std::cout << shown(pm::stripMnemonic(tab)) << '\n';
}

/* A folder's view: its contents, "HANDLE<TAB>TITLE" a line. */
void printContents(Host &host, WPFolder *folder) {
    for (WPObject *obj : host.shell().contents(folder))
        std::cout << handleOf(obj) << '\t' << shown(oneLine(titleOf(obj))) << '\n';
}

/* What another view shows, a line each. */
void printLines(std::string_view text) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::cout << shown(text.substr(0, end)) << '\n';
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

/* No view reaches an object inside a locked folder: refused with 1. */
bool insideLocked(WPObject *obj) {
    WPFolder *folder = obj != nullptr ? folderOf(obj) : nullptr;
    WPFolder *locked = folder != nullptr ? lockedAround(folder) : nullptr;
    if (locked == nullptr) return false;
    Host::complain(nameOf(obj) + " is in the locked folder " + nameOf(locked) + ": no view of it opens");
    return true;
}

} // namespace

int runOpen(const Invocation &invoked) {
    if (invoked.args.empty() || invoked.args.size() > 2) return usage("open");
    const ViewName *view = &kViews[0];
    if (invoked.args.size() == 2) {
        view = nullptr;
        for (const ViewName &v : kViews)
            if (invoked.args[1] == v.word) view = &v;
        if (view == nullptr) return usage("open");
    }
    WPObject *obj = invoked.host.resolve(invoked.args[0]);
    if (obj == nullptr) return kFault;

    wps::Shell &shell = invoked.host.shell();
    /* A shadow outside would open its original, wherever that is. */
    WPObject *original = view->view != OPEN_SETTINGS ? shell.linkOf(obj) : nullptr;
    if (insideLocked(obj) || (original != nullptr && insideLocked(original))) return kRefused;
    HWND hwnd = shell.open(obj, view->view);
    invoked.host.endOfEvent();
    if (hwnd == NULLHANDLE) {
        Host::complain("no view of " + nameOf(obj) + " opened");
        return kRefused;
    }
    /* A shadow's views (but its Settings) are its original's. */
    WPObject *shows = obj;
    if (WPObject *original = shell.linkOf(obj); original != nullptr && view->view != OPEN_SETTINGS)
        shows = original;
    std::cout << nameOf(shows) << " (" << view->shown << "):\n";
    if (view->view == OPEN_SETTINGS) printTabs(shell, hwnd);
    else if (isFolder(shows)) printContents(invoked.host, shows);
    else printLines(shell.viewShows(hwnd));
    return kDone;
}

int runClose(const Invocation &invoked) {
    if (invoked.args.size() != 1) return usage("close");
    WPObject *obj = invoked.host.resolve(invoked.args[0]);
    if (obj == nullptr) return kFault;
    if (SOM_CALL(WPObject, wpFindUseItem, obj, USAGE_OPENVIEW, nullptr) == nullptr) {
        Host::complain(nameOf(obj) + " has no open view");
        return kRefused;
    }
    if (!invoked.host.shell().close(obj)) {
        Host::complain("not every view of " + nameOf(obj) + " closed");
        return kRefused;
    }
    return kDone;
}

/* settings OBJECT [PAGE]: the tabs in order; with PAGE that page takes
** the keyboard until standard input ends or the notebook is closed. */
int runSettings(const Invocation &invoked) {
    if (invoked.args.empty() || invoked.args.size() > 2) return usage("settings");
    WPObject *obj = invoked.host.resolve(invoked.args[0]);
    if (obj == nullptr) return kFault;

    wps::Shell &shell = invoked.host.shell();
    if (insideLocked(obj)) return kRefused;
    HWND notebook = shell.open(obj, OPEN_SETTINGS);
    invoked.host.endOfEvent();
    if (notebook == NULLHANDLE) {
        Host::complain("the Settings of " + nameOf(obj) + " did not open");
        return kRefused;
    }
    printTabs(shell, notebook);
    if (invoked.args.size() == 1) return kDone;

    std::string wanted = toShell(invoked.args[1]);
    for (const std::string &tab : shell.settingsTabs(notebook)) {
        std::string plain = pm::stripMnemonic(tab);
        if (!sameIgnoringCase(plain, wanted) && !sameIgnoringCase(tab, wanted)) continue;
        bool shown = shell.runPage(notebook, tab);
        invoked.host.endOfEvent();
        if (!shown) {
            Host::complain("the page " + invoked.args[1] + " cannot be shown");
            return kRefused;
        }
        return kDone;
    }
    Host::complain("the Settings of " + nameOf(obj) + " have no page " + invoked.args[1]);
    return kRefused;
}

} // namespace workplace
