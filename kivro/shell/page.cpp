/*
** page.cpp: the "Access" page of a folder's Settings notebook.  The page
** works on a copy of the record taken at each message and stores it back
** only at an accepted "Apply": a new password typed twice, "Use DESKTOP
** password" and "Always locked".
*/
#include <string.h>

#include "access/access.h"
#include "res/kivrores.h"

// Puts a dialog page into the settings notebook and runs it from its messages. The init message
// shows the folder's options, control messages keep the two password fields in step with the
// desktop-password box, and a command message gathers the choices into a local KivroInfo and hands
// it to _SetInfo. The object pointer goes in through pCreateParams and is kept in the window's
// QWL_USER word, so init must come before a command.
#define KIVRO_PAGE_TEXT_SIZE 40

static CHAR kivro_szAccessTab[] = "Access";

BOOL kivro_wpAddSettingsPages(Kivro *somSelf, HWND hwndNotebook)
{
    KivroMethodDebug("Kivro", "kivro_wpAddSettingsPages");
    // A desktop gets no such page, yet still reaches the parent call below for its other pages.
    if (!_somIsA(somSelf, WPDesktopClassData.classObject)) {
        PAGEINFO pageinfo;

        memset(&pageinfo, 0, sizeof(pageinfo));
        pageinfo.cb = sizeof(PAGEINFO);
        pageinfo.pfnwp = AccessPageDlgProc;
        pageinfo.resid = kivro_hmod;
        pageinfo.pCreateParams = somSelf;
        pageinfo.dlgid = IDD_ACCESSPAGE;
        pageinfo.usPageStyleFlags = BKA_MAJOR;
        pageinfo.usPageInsertFlags = BKA_FIRST;
        pageinfo.pszName = kivro_szAccessTab;
        _wpInsertSettingsPage(somSelf, hwndNotebook, &pageinfo);
    }
    return Kivro_parent(WPObject, wpAddSettingsPages)(somSelf, hwndNotebook);
}

static void kivro_ShowMessage(PCSZ pszText, PCSZ pszTitle)
{
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, pszText, pszTitle, 0, MB_OK | MB_WARNING);
}

static void kivro_EnablePasswordFields(HWND hwnd, BOOL fEnable)
{
    WinEnableWindow(WinWindowFromID(hwnd, ID_NEWPWD), fEnable);
    WinEnableWindow(WinWindowFromID(hwnd, ID_VERIFYPWD), fEnable);
}

static BOOL kivro_IsChecked(HWND hwnd, ULONG id)
{
    return SHORT1FROMMR(WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

static MRESULT kivro_PageInit(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Kivro *somSelf = (Kivro *)PVOIDFROMMP(mp2);
    KivroInfo info;

    WinSetWindowPtr(hwnd, QWL_USER, somSelf);
    _QueryInfo(somSelf, &info);
    if (info.fCloseLock == 1)
        WinSendDlgItemMsg(hwnd, ID_CLOSELOCK, BM_SETCHECK, MPFROMSHORT(1), MPVOID);

    // Without a lockup record the box is greyed and the password fields stay usable, whatever
    // fCommonPwd says.
    if (!ReadLockupRecord()) {
        WinEnableWindow(WinWindowFromID(hwnd, ID_COMMONPWD), FALSE);
    } else if (info.fCommonPwd == 1) {
        WinSendDlgItemMsg(hwnd, ID_COMMONPWD, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        kivro_EnablePasswordFields(hwnd, FALSE);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

static MRESULT kivro_PageControl(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (SHORT1FROMMP(mp1) == ID_COMMONPWD) {
        if (SHORT1FROMMR(WinSendDlgItemMsg(hwnd, ID_COMMONPWD, BM_QUERYCHECK, MPVOID, MPVOID)) == 1) {
            WinSetDlgItemText(hwnd, ID_NEWPWD, "");
            WinSetDlgItemText(hwnd, ID_VERIFYPWD, "");
            kivro_EnablePasswordFields(hwnd, FALSE);
        } else {
            kivro_EnablePasswordFields(hwnd, TRUE);
        }
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

/* Reads the two fields into the copy; FALSE when the change is refused. */
static BOOL kivro_PageTakePassword(HWND hwnd, PKivroInfo pInfo)
{
    CHAR szNew[KIVRO_PAGE_TEXT_SIZE];
    CHAR szVerify[KIVRO_PAGE_TEXT_SIZE];
    BOOL fAccepted = TRUE;

    // The query results are not checked, so both buffers start as empty strings and the tests
    // below have terminated text to work on.
    szNew[0] = szVerify[0] = '\0';
    WinQueryDlgItemText(hwnd, ID_NEWPWD, sizeof(szNew), szNew);
    WinQueryDlgItemText(hwnd, ID_VERIFYPWD, sizeof(szVerify), szVerify);

    if (szNew[0] == '\0') {
        /* the password stays, whatever the verification holds */
    } else if (strcmp(szNew, szVerify) != 0) {
        kivro_ShowMessage("Retry !", "Wrong verification !");
        fAccepted = FALSE;
    } else if (!SealPassword(pInfo, szNew)) {
        /* Sealing failed: nothing is stored, so no success is shown. */
        fAccepted = FALSE;
    }
    // Each branch comes through here instead of returning early, so the typed text is wiped from
    // the stack on a refusal too.
    kivro_Wipe(szNew, sizeof(szNew));
    kivro_Wipe(szVerify, sizeof(szVerify));
    return fAccepted;
}

static MRESULT kivro_PageCommand(HWND hwnd, MPARAM mp1)
{
    Kivro *somSelf = (Kivro *)WinQueryWindowPtr(hwnd, QWL_USER);
    KivroInfo info;

    _QueryInfo(somSelf, &info);
    if (SHORT1FROMMP(mp1) != DID_OK)
        return (MRESULT)1;

    if (kivro_IsChecked(hwnd, ID_COMMONPWD)) {
        // The sealed password in the record is left alone: clearing the box later with empty
        // fields brings the folder's own password back into use.
        info.fCommonPwd = 1;
    } else {
        info.fCommonPwd = 0;
        // A refusal leaves before the fields are emptied and before _SetInfo, so the typed text
        // stays and a changed close-lock box is not stored either.
        if (!kivro_PageTakePassword(hwnd, &info))
            return (MRESULT)1;
    }

    info.fCloseLock = kivro_IsChecked(hwnd, ID_CLOSELOCK) ? 1 : 0;
    // Emptied so that a second Apply finds no new password and does not seal again.
    WinSetDlgItemText(hwnd, ID_NEWPWD, "");
    WinSetDlgItemText(hwnd, ID_VERIFYPWD, "");
    _SetInfo(somSelf, &info);
    kivro_ShowMessage("", "Change applied !");
    return (MRESULT)1;
}

MRESULT AccessPageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        return kivro_PageInit(hwnd, msg, mp1, mp2);
    case WM_CONTROL:
        return kivro_PageControl(hwnd, msg, mp1, mp2);
    case WM_COMMAND:
        // WinDefDlgProc is not called for a command, because its default handling dismisses the
        // dialog.
        return kivro_PageCommand(hwnd, mp1);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
