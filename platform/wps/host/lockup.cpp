/*
** lockup.cpp: the desktop's lock-up.  WPDesktop adds the "Lockup" page to
** its Settings (the lock-up password typed twice, the current one asked
** first; the minutes without input after which the desktop locks itself)
** and, once a lock-up password is set, "Lockup now" to its pop-up menu.
** Locking up closes the views of every "Always locked" folder and of
** everything inside it at any depth, contents before their folders, so
** each object's own view-close behaviour runs (the folder locks again),
** and leaves every other window as it was under the cover; then it runs
** the system-modal lock-up dialog until the lock-up password is typed.
** Inside a modal loop (a dialog left open) the cover and its dialog come
** at once, above that loop, and the views close once it has unwound: a
** folder's own prompt or page is never pulled from under its procedure.
*/
#include <atomic>
#include <cstdlib>
#include <deque>

#include "wps/classes/calls.h"
#include "actions.h"
#include "pm/frontend.h"
#include "pmwin.h"
#include "prf/autolockup.h"
#include "prf/lockup_check.h"
#include "prf/lockup_writer.h"
#include "wps/classes/procs.h"
#include "shell.h"
#include "shellcore.h"
#include "ui.h"

namespace wps {
namespace {

char kLockupTab[] = "Lockup";
constexpr USHORT kLockupNowId = 0x0065;
constexpr char kLockupNowText[] = "Lockup ~now";
constexpr char kLockupTitle[] = "Lockup";

std::atomic<bool> g_lockedUp{false};
/* A lock-up inside a modal loop left its views to close between events. */
bool g_closeAfterLockUp = false;

void tell(PCSZ title, PCSZ text) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, title, 0, MB_OK | MB_WARNING);
}

/* A field's text, wiped from the field. */
std::string takeField(HWND page, USHORT id) {
    char text[kLockupFieldLimit + 1] = "";
    WinQueryDlgItemText(page, id, sizeof text, text);
    WinSetDlgItemText(page, id, "");
    std::string taken(text);
    std::fill(std::begin(text), std::end(text), '\0');
    return taken;
}

void wipe(std::string &text) { std::fill(text.begin(), text.end(), '\0'); }

/* The page's "Apply": the current password first, then the new one typed
** twice, then the minutes. */
void applyLockup(HWND page) {
    std::string current = takeField(page, kLockupCurrentId);
    std::string fresh = takeField(page, kLockupNewId);
    std::string verify = takeField(page, kLockupVerifyId);
    char minutesText[8] = "";
    WinQueryDlgItemText(page, kLockupMinutesId, sizeof minutesText, minutesText);
    bool set = prf::hasLockupPassword();
    if (set && prf::checkLockupPassword(current) != prf::LockupCheck::Matches) {
        tell(kLockupTitle, "Wrong password !");
    } else if (fresh != verify) {
        tell("Wrong verification !", "Retry !");
    } else {
        bool changed = true;
        if (!fresh.empty()) {
            switch (prf::writeLockupPassword(fresh)) {
            case prf::LockupResult::Written: break;
            case prf::LockupResult::TooLong: tell(kLockupTitle, "The password is too long."), changed = false; break;
            default: tell(kLockupTitle, "The password cannot be stored."), changed = false; break;
            }
        }
        char *end = nullptr;
        unsigned long minutes = std::strtoul(minutesText, &end, 10);
        if (changed && (end == minutesText || *end != '\0' || !prf::setAutoLockupMinutes(minutes))) {
            tell(kLockupTitle, "The minutes must be a number from 0 (never) to 9999.");
            changed = false;
        }
        if (changed) tell("Change applied !", "");
    }
    wipe(current), wipe(fresh), wipe(verify);
    WinEnableWindow(WinWindowFromID(page, kLockupCurrentId), prf::hasLockupPassword());
}

void showMinutes(HWND page) {
    std::string text = std::to_string(prf::autoLockupMinutes());
    WinSetDlgItemText(page, kLockupMinutesId, text.c_str());
}

/* The views of every "Always locked" folder and of everything inside it
** close, the contents of a folder before the folder. */
void closeLockedViews() {
    ShellCore *core = ShellCore::active();
    if (core == nullptr || core->desktop() == nullptr) return;
    std::vector<WPObject *> closing;
    std::deque<std::pair<WPObject *, bool>> next{{core->desktop(), false}};   /* the object, inside one */
    while (!next.empty()) {
        auto [obj, inside] = next.front();
        next.pop_front();
        bool closes = inside || core->alwaysLocked(obj);
        if (closes) closing.push_back(obj);
        if (WPS_CALL(SOMObject, somIsA, obj, WPFolderClassData.classObject))
            for (WPObject *inner : core->contents(obj)) next.emplace_back(inner, closes);
    }
    for (auto it = closing.rbegin(); it != closing.rend(); ++it) WPS_CALL(WPObject, wpClose, *it);
}

MRESULT lockupDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_COMMAND: {
        if (SHORT1FROMMP(mp1) != DID_OK) return MRFROMLONG(TRUE);   /* Escape does not end it */
        std::string typed = takeField(hwnd, kLockupPasswordId);
        bool right = prf::checkLockupPassword(typed) == prf::LockupCheck::Matches;
        wipe(typed);
        if (right) WinDismissDlg(hwnd, DID_OK);
        else tell("Wrong password !", "The desktop stays locked.");
        return MRFROMLONG(TRUE);
    }
    case WM_INITDLG:
        centreOnDesktop(hwnd);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_CLOSE:
        return MRFROMLONG(TRUE);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

MRESULT lockupPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        showMinutes(hwnd);
        WinEnableWindow(WinWindowFromID(hwnd, kLockupCurrentId), prf::hasLockupPassword());
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_COMMAND:
        /* No command dismisses a page. */
        if (SHORT1FROMMP(mp1) == DID_OK) applyLockup(hwnd);
        return MRFROMLONG(TRUE);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

void lockUpDesktop() {
    if (!prf::hasLockupPassword() || g_lockedUp.exchange(true)) return;
    noteLockedUp(true);
    ShellCore *core = ShellCore::active();
    if (core != nullptr && core->dialogActive()) g_closeAfterLockUp = true;
    else closeLockedViews();
    /* Input that ends (the front end gone) ends the dialog with the run;
    ** the desktop stays locked up until the password is typed. */
    ULONG ended;
    {
        pm::DialogSubject subject(subjectOf(core != nullptr ? core->desktop() : nullptr));
        ended = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, lockupDialogProc, kShellModule, kLockupDlg, nullptr);
    }
    g_lockedUp = false;
    if (ended == DID_OK) noteLockedUp(false);
}

bool desktopLockedUp() { return g_lockedUp.load(); }

void closeAfterLockUp() {
    if (!g_closeAfterLockUp) return;
    g_closeAfterLockUp = false;
    closeLockedViews();
}

void Shell::lockUp() { lockUpDesktop(); }

bool Shell::lockedUp() const { return desktopLockedUp(); }

} // namespace wps

using namespace wps;

BOOL wpdsk_wpAddSettingsPages(WPFolder *somSelf, HWND hwndNotebook) {
    BOOL parent = WPS_PARENT(WPDesktopCClassData, WPObject, wpAddSettingsPages)(somSelf, hwndNotebook);
    PAGEINFO page = shellPage(somSelf, lockupPageProc, kLockupPageDlg, BKA_LAST, kLockupTab);
    BOOL inserted = WPS_CALL(WPObject, wpInsertSettingsPage, somSelf, hwndNotebook, &page) != 0;
    return parent && inserted ? TRUE : FALSE;
}

BOOL wpdsk_wpModifyPopupMenu(WPFolder *somSelf, HWND hwndMenu, HWND hwndCnr, ULONG iPosition) {
    BOOL parent = WPS_PARENT(WPDesktopCClassData, WPObject, wpModifyPopupMenu)(somSelf, hwndMenu, hwndCnr, iPosition);
    if (!prf::hasLockupPassword()) return parent;
    MENUITEM mi{MIT_END, MIS_TEXT, 0, kLockupNowId, NULLHANDLE, 0};
    WinSendMsg(hwndMenu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(kLockupNowText));
    return parent;
}

BOOL wpdsk_wpMenuItemSelected(WPFolder *somSelf, HWND hwndFrame, ULONG ulMenuId) {
    if (ulMenuId != kLockupNowId)
        return WPS_PARENT(WPDesktopCClassData, WPObject, wpMenuItemSelected)(somSelf, hwndFrame, ulMenuId);
    if (!prf::hasLockupPassword()) return FALSE;
    lockUpDesktop();
    return TRUE;
}
