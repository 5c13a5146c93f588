/*
** targetdialog.cpp: the target dialog of "~Move...", "~Copy..." and
** "Create ~shadow...": the desktop and its folders as a list of the tree,
** each indented by its depth.  A folder that takes no drop (a locked one)
** is listed as a leaf: nothing it holds is shown.  For a move, the object
** itself and the folders inside it are left out.  The pick (OK, Enter,
** a double click) is asked of the folder as a drag of the object would be;
** a folder that refuses sounds the alarm and the dialog stays.
*/
#include <string>

#include "actions.h"
#include "wps/classes/calls.h"
#include "pmwin.h"
#include "shellcore.h"
#include "ui.h"

namespace wps {
namespace {

constexpr int kMaxDepth = 64;

struct TargetRequest {
    WPObject *obj;
    USHORT    operation;
    WPFolder *picked = nullptr;
};

void addFolder(HWND list, ShellCore &core, WPObject *folder, const TargetRequest &req, int depth) {
    PSZ title = WPS_CALL(WPObject, wpQueryTitle, folder);
    SHORT at = SHORT1FROMMR(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(title ? title : "")));
    WinSendMsg(list, LM_SETITEMHANDLE, MPFROMSHORT(at), MPFROMLONG(handleOf(folder)));
    WinSendMsg(list, LM_SETITEMLEVEL, MPFROMSHORT(at), MPFROMLONG(depth));
    if (depth >= kMaxDepth || (WPS_CALL(WPObject, wpQueryStyle, folder) & OBJSTYLE_NODROP)) return;
    for (WPObject *inner : core.contents(folder)) {
        if (!isFolder(inner) || (req.operation == DO_MOVE && inner == req.obj)) continue;
        addFolder(list, core, inner, req, depth + 1);
    }
}

/* The list, with the object's own folder selected. */
void fill(HWND dlg, const TargetRequest &req) {
    ShellCore *core = ShellCore::active();
    HWND list = WinWindowFromID(dlg, kTargetListId);
    if (core == nullptr || core->desktop() == nullptr || list == NULLHANDLE) return;
    addFolder(list, *core, core->desktop(), req, 0);
    ULONG home = handleOf(folderOf(req.obj) != nullptr ? folderOf(req.obj) : core->desktop());
    ULONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (ULONG i = 0; i < count; ++i) {
        if (LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(i), MPVOID)) != home) continue;
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(i), MPFROMLONG(TRUE));
        break;
    }
}

std::string captionOf(const TargetRequest &req) {
    switch (req.operation) {
    case DO_MOVE: return "Move " + nameOf(req.obj);
    case DO_COPY: return "Copy " + nameOf(req.obj);
    default: return "Create shadow of " + nameOf(req.obj);
    }
}

/* The folder picked, if it takes the object; else the alarm. */
void pick(HWND dlg, TargetRequest &req) {
    ShellCore *core = ShellCore::active();
    HWND list = WinWindowFromID(dlg, kTargetListId);
    SHORT at = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID)));
    WPObject *folder = nullptr;
    if (core != nullptr && at != LIT_NONE)
        folder = core->byHandle(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMHANDLE, MPFROMSHORT(at), MPVOID)));
    if (!isFolder(folder) || !takesDrop(folder, req.obj, req.operation)) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    req.picked = folder;
    WinDismissDlg(dlg, DID_OK);
}

MRESULT targetDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto *req = static_cast<TargetRequest *>(dialogRequest(hwnd, msg, mp2));
    switch (msg) {
    case WM_INITDLG: {
        centreOnDesktop(hwnd);
        if (req != nullptr) {
            WinSetWindowText(hwnd, captionOf(*req).c_str());
            fill(hwnd, *req);
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == kTargetListId && SHORT2FROMMP(mp1) == LN_ENTER && req != nullptr) pick(hwnd, *req);
        return nullptr;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK && req != nullptr) {
            pick(hwnd, *req);
            return nullptr;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

WPFolder *pickTarget(WPObject *obj, USHORT operation) {
    TargetRequest req{obj, operation};
    ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, targetDlgProc, kShellModule, kTargetDlg, &req);
    return result == DID_OK ? req.picked : nullptr;
}

} // namespace wps
