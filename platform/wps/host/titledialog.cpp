/*
** titledialog.cpp: the small dialog that asks the title of a new object
** ("~New folder...", "Create ~another..."), proposing one, all of it
** selected so that typing replaces it.  An empty title is refused with
** the alarm.
*/
#include <string>

#include "pmwin.h"
#include "ui.h"

namespace wps {
namespace {

struct TitleRequest {
    std::string caption;
    std::string proposed;
    std::string typed;
};

MRESULT titleDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto *req = static_cast<TitleRequest *>(dialogRequest(hwnd, msg, mp2));
    switch (msg) {
    case WM_INITDLG: {
        centreOnDesktop(hwnd);
        if (req != nullptr) {
            WinSetWindowText(hwnd, req->caption.c_str());
            WinSetDlgItemText(hwnd, kNewTitleFieldId, req->proposed.c_str());
            WinSendDlgItemMsg(hwnd, kNewTitleFieldId, EM_SETSEL,
                              MPFROM2SHORT(0, static_cast<USHORT>(req->proposed.size())), MPVOID);
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK && req != nullptr) {
            char text[kTitleFieldLimit + 1] = "";
            WinQueryDlgItemText(hwnd, kNewTitleFieldId, sizeof text, text);
            if (text[0] == '\0') {
                WinAlarm(HWND_DESKTOP, WA_WARNING);
                return nullptr;
            }
            req->typed = text;
            WinDismissDlg(hwnd, DID_OK);
            return nullptr;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

std::optional<std::string> askTitle(const char *caption, std::string_view proposed) {
    TitleRequest req{caption, std::string(proposed.substr(0, kTitleFieldLimit)), {}};
    ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, titleDlgProc, kShellModule, kTitleDlg, &req);
    if (result != DID_OK) return std::nullopt;
    return req.typed;
}

} // namespace wps
