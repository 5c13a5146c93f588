// windowlist.cpp: the window list and putting a window aside.  Hide takes
// a top-level frame off the desktop (hidden, marked as put aside) without
// closing it; the window list, a modal dialog built here in memory, lists
// every top-level window but the dialogs in the order they were made (the
// ones put aside marked "hidden"), and switches to the one picked (shown
// again, activated and raised) or closes it.  The close is sent once the
// list has ended, so that what the window does on closing (a question of
// its own) never runs inside the list's loop.
#include "pm/modal.h"
#include "pm/window.h"

#include <string>
#include <vector>

namespace pm::detail {
namespace {

constexpr uint32_t kFrameClass = 1, kButtonClass = 3, kStaticClass = 5, kListClass = 7;
constexpr USHORT kListDlg = 1, kListId = 10, kCloseId = 11, kLabelId = 12;
constexpr int kDlgCx = 200, kDlgCy = 130;
constexpr const char *kHiddenMark = " (hidden)";

struct Request {
    std::vector<HWND> windows;   // the list's lines in order
    HWND active = NULLHANDLE;    // selected to begin with
    HWND picked = NULLHANDLE;
    bool close = false;
};

bool listed(const Window &w) {
    return !w.destroyed && isTopLevel(w) && !w.isDialog && w.modalDepth == 0 &&
           ((w.style & WS_VISIBLE) || w.putAside);
}

std::vector<HWND> listedWindows() {
    Guard g(tableMutex());
    std::vector<HWND> out;
    const Window *desktop = find(HWND_DESKTOP);
    if (!desktop) return out;
    for (HWND h : desktop->children)
        if (const Window *w = find(h); w && listed(*w)) out.push_back(h);
    return out;
}

// The first line of the title, and whether the window is put aside.
std::string lineOf(HWND h) {
    Guard g(tableMutex());
    const Window *w = find(h);
    if (!w) return {};
    std::string line = w->text.substr(0, w->text.find_first_of("\r\n"));
    if (line.empty()) line = "(untitled)";
    if (w->putAside) line += kHiddenMark;
    return line;
}

res::DialogTemplate listTemplate() {
    int cx = 0, cy = 0;
    desktopSize(cx, cy);
    auto x = static_cast<int16_t>(std::max(0, (cx - kDlgCx) / 2));
    auto y = static_cast<int16_t>(std::max(0, (cy - kDlgCy - kTitleBarCy) / 2));
    res::DialogTemplate t;
    t.frameCreateFlags = FCF_TITLEBAR;
    t.frame = res::dialogItem(kFrameClass, "Window list", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, x,
                              y, kDlgCx, kDlgCy, kListDlg);
    t.frame.children = {
        res::dialogItem(kStaticClass, "Windows:", WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT | DT_TOP, 8, 114, 184, 8,
                        kLabelId),
        res::dialogItem(kListClass, "", WS_VISIBLE | WS_TABSTOP | LS_NOADJUSTPOS, 8, 26, 184, 86, kListId),
        res::dialogItem(kButtonClass, "Switch to", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 8, 6, 56, 14,
                        DID_OK),
        res::dialogItem(kButtonClass, "Close", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 72, 6, 56, 14, kCloseId),
        res::dialogItem(kButtonClass, "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 136, 6, 56, 14, DID_CANCEL),
    };
    return t;
}

void fill(HWND dlg, const Request &req) {
    HWND list = WinWindowFromID(dlg, kListId);
    for (size_t i = 0; i < req.windows.size(); ++i) {
        std::string line = lineOf(req.windows[i]);
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line.c_str()));
        if (req.windows[i] == req.active || i == 0)
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<SHORT>(i)), MPFROMLONG(TRUE));
    }
}

// The line selected, if any; else the alarm and the list stays.
void pick(HWND dlg, Request &req, bool close) {
    HWND list = WinWindowFromID(dlg, kListId);
    auto at = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
    if (at == LIT_NONE || at < 0 || static_cast<size_t>(at) >= req.windows.size()) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    req.picked = req.windows[static_cast<size_t>(at)];
    req.close = close;
    WinDismissDlg(dlg, DID_OK);
}

MRESULT listProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
    auto *req = static_cast<Request *>(WinQueryWindowPtr(hwnd, QWL_USER));
    switch (msg) {
    case WM_INITDLG:
        if (req) fill(hwnd, *req);
        break;
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == kListId && SHORT2FROMMP(mp1) == LN_ENTER && req) pick(hwnd, *req, false);
        return nullptr;
    case WM_COMMAND:
        if (req && (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == kCloseId)) {
            pick(hwnd, *req, SHORT1FROMMP(mp1) == kCloseId);
            return nullptr;
        }
        break;
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace
}  // namespace pm::detail

namespace pm {

using namespace detail;

void hideWindow(HWND frame) {
    {
        Guard g(tableMutex());
        Window *w = find(frame);
        if (!w || !isTopLevel(*w) || w->isDialog || w->modalDepth > 0 || !(w->style & WS_VISIBLE)) return;
        w->putAside = true;
    }
    bool wasActive = activeWindow() == frame;
    WinShowWindow(frame, FALSE);
    // The keyboard goes to the window that is now on top, or the desktop.
    if (wasActive) activateWindow(activeWindow());
}

HWND runWindowList() {
    if (dialogActive()) return NULLHANDLE;
    Request req;
    req.windows = listedWindows();
    req.active = activeWindow();
    HWND dlg = loadDialog(HWND_DESKTOP, HWND_DESKTOP, listProc, listTemplate(), &req);
    if (!dlg) return NULLHANDLE;
    ULONG result = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    HWND picked = result == DID_OK ? req.picked : NULLHANDLE;
    if (picked == NULLHANDLE || !WinIsWindow(0, picked)) return NULLHANDLE;
    if (req.close) {
        WinSendMsg(picked, WM_CLOSE, MPVOID, MPVOID);
        return picked;
    }
    bool aside = false;
    {
        Guard g(tableMutex());
        if (Window *w = find(picked)) aside = w->putAside, w->putAside = false;
    }
    if (aside) WinShowWindow(picked, TRUE);
    activateWindow(picked);
    return picked;
}

}  // namespace pm
