// dialog.cpp: dialogs built from templates, their modal loop and their
// dismissal.  The loop runs on the calling thread and asks the installed
// front end for each input until the dialog is dismissed.
#include "pm/modal.h"
#include "pm/resources.h"
#include "pm/window.h"

namespace pm::detail {
namespace {

bool classOfItem(const res::DialogItem &item, WinClass &cls, PFNWP &proc) {
    proc = nullptr;
    if (item.windowClass != 0) return predefinedClass(item.windowClass, cls);
    cls = WinClass::User;
    return resolveClassName(item.className, proc);
}

// Creates the controls below `parent` in template order.
bool buildChildren(const res::DialogItem &item, HWND parent, HWND dialog, int depth) {
    if (depth > 16) return false;
    for (const auto &child : item.children) {
        WinClass cls;
        PFNWP proc;
        if (!classOfItem(child, cls, proc)) return false;
        HWND h = createWindow(parent, dialog, cls, cls == WinClass::User ? child.className : std::string(), proc,
                              child.text, child.style, child.x, child.y, child.cx, child.cy, child.id);
        if (!h) return false;
        const void *data = child.controlData.empty() ? nullptr : child.controlData.data();
        if (WinSendMsg(h, WM_CREATE, MPFROMP(const_cast<void *>(data)), MPVOID)) return false;
        if (!buildChildren(child, h, dialog, depth + 1)) return false;
    }
    return true;
}

HWND buildDialog(HWND parent, HWND owner, PFNWP proc, const res::DialogTemplate &t) {
    const res::DialogItem &f = t.frame;
    HWND dlg = createWindow(parent, owner, WinClass::Frame, {}, proc ? proc : WinDefDlgProc, f.text, f.style,
                            f.x, f.y, f.cx, f.cy, f.id);
    if (!dlg) return NULLHANDLE;
    {
        Guard g(tableMutex());
        Window *w = find(dlg);
        w->isDialog = true;
        w->frameFlags = t.frameCreateFlags;
        if (parent == HWND_DESKTOP) w->subject = currentSubject();
        // On the desktop, FS_MOUSEALIGN takes the template's place as
        // measured from where the pointer was pressed.
        if (parent == HWND_DESKTOP && (f.style & FS_MOUSEALIGN)) placeByPress(*w, f.x, f.y);
    }
    if (!buildChildren(f, dlg, dlg, 0)) {
        WinDestroyWindow(dlg);
        return NULLHANDLE;
    }
    return dlg;
}

}  // namespace

HWND loadDialog(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const res::DialogTemplate &t, PVOID pCreateParams) {
    HWND dlg = buildDialog(hwndParent, hwndOwner, pfnDlgProc, t);
    if (!dlg) return NULLHANDLE;

    HWND first = NULLHANDLE;
    {
        Guard g(tableMutex());
        auto stops = tabStops(dlg);
        if (!stops.empty()) first = stops.front();
    }
    MRESULT r = WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(first), MPFROMP(pCreateParams));
    Guard g(tableMutex());
    Window *w = find(dlg);
    if (!w) return NULLHANDLE;
    if (!r) {
        // The procedure left the focus to us: the first tab stop.  A dialog
        // inside another window only remembers it until it is shown.
        HWND to = first ? first : dlg;
        if (rootOf(dlg) == dlg) WinSetFocus(HWND_DESKTOP, to);
        else w->lastFocus = to;
    }
    return dlg;
}

ULONG processModal(HWND hwndDlg, const ModalCalls &calls) {
    std::shared_ptr<Window> w;
    HWND before = WinQueryFocus(HWND_DESKTOP);
    {
        Guard g(tableMutex());
        w = share(hwndDlg);
        if (!w) return DID_ERROR;
        if (w->dismissed) {   // dismissed before it ever ran (during WM_INITDLG)
            w->dismissed = false;
            return w->result;
        }
        w->style |= WS_VISIBLE;
        ++w->modalDepth;
        // It goes on top of everything open now, and takes the keyboard.
        activate(hwndDlg);
        refocusAfterChange(hwndDlg);
        if (w->lastFocus) WinSetFocus(HWND_DESKTOP, w->lastFocus);
    }
    ActiveScope active;
    calls.opened();

    bool endSeen = false, abandoned = false;
    for (;;) {
        {
            Guard g(tableMutex());
            if (w->destroyed || w->dismissed) break;
        }
        pm::Input in;
        {
            pm::DialogSubject nobody("");
            in = calls.next();
        }
        if (in.key == pm::Key::EndOfInput) {
            // The first end of input closes the window; a window that stays
            // open after that is given up.
            if (endSeen) {
                abandoned = true;
                break;
            }
            endSeen = true;
        } else {
            endSeen = false;
        }
        deliver(hwndDlg, in);
    }
    calls.closed();

    ULONG result;
    {
        Guard g(tableMutex());
        result = w->dismissed && !abandoned ? w->result : DID_ERROR;
        w->dismissed = false;
        --w->modalDepth;
        if (abandoned) w->style &= ~WS_VISIBLE;
        if (!(w->style & WS_VISIBLE)) stackHidden(hwndDlg);
        // The focus goes back where it was before the dialog ran; when that
        // is gone, to the window that is active now.
        HWND focus = WinQueryFocus(HWND_DESKTOP);
        if (before && find(before) && !isWithin(before, hwndDlg)) {
            WinSetFocus(HWND_DESKTOP, before);
        } else if (focus == NULLHANDLE || isWithin(focus, hwndDlg)) {
            HWND now = stackActive();
            Window *a = find(now);
            if (a && a->hwnd != hwndDlg) WinSetFocus(HWND_DESKTOP, a->lastFocus && find(a->lastFocus) ? a->lastFocus : now);
        }
    }
    return result;
}

}  // namespace pm::detail

using namespace pm::detail;

extern "C" {

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
    if (hmod == NULLHANDLE) return NULLHANDLE;
    auto t = pm::templateSource()->dialog(hmod, idDlg);
    if (!t) return NULLHANDLE;
    return loadDialog(hwndParent, hwndOwner, pfnDlgProc, *t, pCreateParams);
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    Guard g(tableMutex());
    Window *w = find(hwndDlg);
    if (!w) return FALSE;
    w->dismissed = true;
    w->result = usResult;
    w->style &= ~WS_VISIBLE;
    stackHidden(hwndDlg);
    return TRUE;
}

ULONG WinProcessDlg(HWND hwndDlg) {
    auto fe = pm::frontEnd();
    ModalCalls calls;
    calls.opened = [&] { fe->opened(pm::viewOf(hwndDlg)); };
    calls.next = [&] { return fe->next(pm::viewOf(hwndDlg)); };
    calls.closed = [&] { fe->closed(hwndDlg); };
    return processModal(hwndDlg, calls);
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
    HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!dlg) return DID_ERROR;
    ULONG result = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    return result;
}

}  // extern "C"
