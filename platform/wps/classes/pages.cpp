/*
** pages.cpp: the shell's own Settings pages and the page methods.
** WPObject adds "General" (the title) at the end; WPFolder first lets its
** parent add its pages, then puts "View" in front.  A class that inserts
** a BKA_FIRST page before calling its parent thus finds it after "View"
** and before "General":  View, <class's first pages>, General, <pages
** inserted with BKA_LAST after the parent call>.
*/
#include <cstdio>
#include <ctime>
#include <string>

#include "calls.h"
#include "pmwin.h"
#include "procs.h"
#include "wps/host/shellcore.h"
#include "wps/host/ui.h"

namespace wps {
namespace {

char kGeneralTab[] = "General";
char kViewTab[] = "View";
const char kRenameRefusedText[] = "This object cannot be renamed.";
const char kRenameRefusedTitle[] = "Title not changed";

void showTitle(HWND page, WPObject *obj) {
    PSZ title = WPS_CALL(WPObject, wpQueryTitle, obj);
    WinSetDlgItemText(page, kTitleFieldId, title != nullptr ? title : "");
    /* Only what the user types counts as a change. */
    WinSendDlgItemMsg(page, kTitleFieldId, EM_QUERYCHANGED, MPVOID, MPVOID);
}

/* "Apply": an edited title becomes the object's, unless its style
** forbids renaming. */
void applyTitle(HWND page) {
    auto *obj = static_cast<WPObject *>(WinQueryWindowPtr(page, QWL_USER));
    if (obj == nullptr) return;
    if (!WinSendDlgItemMsg(page, kTitleFieldId, EM_QUERYCHANGED, MPVOID, MPVOID)) return;
    if (WPS_CALL(WPObject, wpQueryStyle, obj) & OBJSTYLE_NORENAME) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, kRenameRefusedText, kRenameRefusedTitle, 0,
                      MB_OK | MB_WARNING);
        showTitle(page, obj);
        return;
    }
    char text[kTitleFieldLimit + 1];
    WinQueryDlgItemText(page, kTitleFieldId, sizeof text, text);
    WPS_CALL(WPObject, wpSetTitle, obj, text);
}

} // namespace

/* A page of the shell's own module, inserted as order says. */
PAGEINFO shellPage(WPObject *obj, PFNWP proc, USHORT dlgid, USHORT order, PSZ tab) {
    PAGEINFO page{};
    page.cb = sizeof(PAGEINFO);
    page.pfnwp = proc;
    page.resid = kShellModule;
    page.pCreateParams = obj;
    page.dlgid = dlgid;
    page.usPageStyleFlags = BKA_MAJOR;
    page.usPageInsertFlags = order;
    page.pszName = tab;
    return page;
}

MRESULT generalPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        auto *obj = static_cast<WPObject *>(PVOIDFROMMP(mp2));
        WinSetWindowPtr(hwnd, QWL_USER, obj);
        if (obj != nullptr) showTitle(hwnd, obj);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    case WM_COMMAND:
        /* No command dismisses a page. */
        if (SHORT1FROMMP(mp1) == DID_OK) applyTitle(hwnd);
        return MRFROMLONG(TRUE);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

/* A size as people read it: bytes below a KiB, else one decimal. */
std::string sizeText(std::uint64_t size) {
    if (size < 1024) return std::to_string(size) + (size == 1 ? " byte" : " bytes");
    static constexpr const char *kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(size);
    int unit = -1;
    while (value >= 1024 && unit < 3) value /= 1024, ++unit;
    char text[48];
    std::snprintf(text, sizeof text, "%.1f %s (%llu bytes)", value, kUnits[unit],
                  static_cast<unsigned long long>(size));
    return text;
}

std::string changedText(std::int64_t when) {
    std::time_t t = static_cast<std::time_t>(when);
    std::tm parts{};
    char text[48];
    if (when <= 0 || gmtime_r(&t, &parts) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts) == 0)
        return "unknown";
    return text;
}

/* The General page, with what the data file holds below its title. */
MRESULT dataFilePageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT result = generalPageProc(hwnd, msg, mp1, mp2);
    if (msg == WM_INITDLG) {
        auto *obj = static_cast<WPObject *>(PVOIDFROMMP(mp2));
        if (std::optional<DataFileFacts> facts = dataFileFacts(obj)) {
            WinSetDlgItemText(hwnd, kFileSizeId, ("Size: " + sizeText(facts->size)).c_str());
            WinSetDlgItemText(hwnd, kFileTypeId, ("Type: " + facts->type).c_str());
            WinSetDlgItemText(hwnd, kFileChangedId, ("Changed: " + changedText(facts->changed)).c_str());
        }
    }
    return result;
}

MRESULT viewPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) return MRFROMLONG(TRUE);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

} // namespace wps

using namespace wps;

BOOL wpobj_wpAddSettingsPages(WPObject *somSelf, HWND hwndNotebook) {
    PAGEINFO page = shellPage(somSelf, generalPageProc, kGeneralPageDlg, BKA_LAST, kGeneralTab);
    return WPS_CALL(WPObject, wpInsertSettingsPage, somSelf, hwndNotebook, &page) != 0;
}

BOOL wpfld_wpAddSettingsPages(WPFolder *somSelf, HWND hwndNotebook) {
    BOOL parent =
        WPS_PARENT(WPFolderCClassData, WPObject, wpAddSettingsPages)(somSelf, hwndNotebook);
    PAGEINFO page = shellPage(somSelf, viewPageProc, kViewPageDlg, BKA_FIRST, kViewTab);
    BOOL inserted = WPS_CALL(WPObject, wpInsertSettingsPage, somSelf, hwndNotebook, &page) != 0;
    return parent && inserted ? TRUE : FALSE;
}

namespace wps {

BOOL addDataFileGeneralPage(WPObject *obj, HWND hwndNotebook) {
    PAGEINFO page = shellPage(obj, dataFilePageProc, kDataFilePageDlg, BKA_LAST, kGeneralTab);
    return WPS_CALL(WPObject, wpInsertSettingsPage, obj, hwndNotebook, &page) != 0;
}

} // namespace wps

ULONG wpobj_wpInsertSettingsPage(WPObject *, HWND hwndNotebook, PPAGEINFO ppageinfo) {
    if (ppageinfo == nullptr) return 0;
    return activeViews().insertSettingsPage(hwndNotebook, *ppageinfo);
}
