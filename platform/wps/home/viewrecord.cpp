/*
** viewrecord.cpp: what the home records for a start after a shell that
** ended without closing its views (shellhome.h).  The first view of an object
** that opens is told to the sink, and so is the close after which none is
** left.  At a start the close of each view so recorded is played again: a
** use item of an open view goes into the object's use list and leaves it
** through wpDeleteFromObjUseList, the path by which an "Always locked"
** folder locks itself as its last view closes; no window opens for it.
** The desktop's lock-up is recorded as it begins and taken back when the
** lock-up password ends it.
*/
#include <vector>

#include "wps/classes/calls.h"
#include "shellhome.h"
#include "wps/classes/procs.h"
#include "wps/host/shellcore.h"

namespace wps {
namespace {

bool hasOpenView(WPObject *obj) { return WPS_CALL(WPObject, wpFindUseItem, obj, USAGE_OPENVIEW, nullptr) != nullptr; }

} // namespace

void noteViewOpened(WPObject *obj) {
    ShellCore *shell = ShellCore::active();
    if (shell == nullptr || shell->sink() == nullptr) return;
    if (ULONG handle = handleOf(obj); handle != 0) shell->sink()->viewOpened(handle);
}

void noteViewClosed(WPObject *obj) {
    ShellCore *shell = ShellCore::active();
    if (shell == nullptr || shell->sink() == nullptr || hasOpenView(obj)) return;
    if (ULONG handle = handleOf(obj); handle != 0) shell->sink()->viewsClosed(handle);
}

void noteLockedUp(bool lockedUp) {
    ShellCore *shell = ShellCore::active();
    if (shell != nullptr && shell->home() != nullptr) shell->home()->recordLockedUp(lockedUp);
}

void ShellCore::replayViewCloses() {
    if (home() == nullptr) return;
    std::vector<ULONG> replayed;
    for (ULONG handle : home()->openViewsAtStart()) {
        WPObject *obj = byHandle(handle);
        if (obj == nullptr) continue;   /* asleep in this run: its record waits */
        ViewRecord record{{USAGE_OPENVIEW, nullptr}, {OPEN_DEFAULT, NULLHANDLE, 0, NULLHANDLE}};
        if (WPS_CALL(WPObject, wpAddToObjUseList, obj, &record.use)) {
            WPS_CALL(WPObject, wpDeleteFromObjUseList, obj, &record.use);
            /* The item lives here: it must not stay in the list. */
            wpobj_wpDeleteFromObjUseList(obj, &record.use);
        }
        replayed.push_back(handle);
    }
    home()->viewsReplayed(replayed);
}

} // namespace wps
