/*
** prompt.cpp: the password prompt.  The dialog procedure turns the typed
** text into a candidate and places it in the folder's record; AskPassword
** compares it with the reference, puts the stored password back at once and
** then unlocks or tells the user the password was wrong.
*/
#include <stdlib.h>

#include "access/access.h"
#include "res/kivro.h"

BOOL kivro_AskPassword(Kivro *somSelf)
{
    KivroInfo *somThis = KivroGetData(somSelf);
    CHAR szStored[KIVRO_PASSWORD_SIZE];
    CHAR szLockup[LOCKUP_PASSWORD_SIZE + 1];
    Kivro **ppCreate;
    ULONG ulResult;
    BOOL fRight;

    KivroMethodDebug("Kivro", "kivro_AskPassword");
    kivro_CopyText(szStored, somThis->szPassword, sizeof(szStored));

    ppCreate = (Kivro **)malloc(sizeof(*ppCreate));
    if (ppCreate == NULL)
        return FALSE;
    *ppCreate = somSelf;

    ulResult = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, PasswordDlgProc, kivro_hmod, IDD_PASSWORD, ppCreate);
    if (ulResult == DID_ERROR)
        free(ppCreate);   /* the dialog never came to take it over */
    if (ulResult != DID_OK)
        return FALSE;

    if (somThis->fCommonPwd == 1) {
        kivro_LockupPassword(szLockup);
        fRight = MatchPassword(somThis->szPassword, szLockup);
    } else {
        fRight = MatchPassword(somThis->szPassword, szStored);
    }

    /* The candidate leaves the record before anything else runs, and the
    ** next save finds the stored text again. */
    kivro_CopyText(somThis->szPassword, szStored, sizeof(somThis->szPassword));
    _wpSaveDeferred(somSelf);

    if (fRight) {
        _UnLockF(somSelf);
        return TRUE;
    }
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Folder locked", "Wrong password !", 0,
                  MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

MRESULT PasswordDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG: {
        Kivro **ppCreate = (Kivro **)PVOIDFROMMP(mp2);

        /* Kept pointer-sized: a 32-bit word would cut the object pointer. */
        WinSetWindowPtr(hwnd, QWL_USER, *ppCreate);
        free(ppCreate);
        ReadLockupRecord();
        return (MRESULT)FALSE;
    }

    case WM_COMMAND: {
        Kivro *somSelf = (Kivro *)WinQueryWindowPtr(hwnd, QWL_USER);
        KivroInfo info;

        _QueryInfo(somSelf, &info);
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK: {
            CHAR szTyped[KIVRO_PASSWORD_SIZE];

            szTyped[0] = '\0';
            WinQueryDlgItemText(hwnd, ID_PASSWORD, sizeof(szTyped), szTyped);
            SealCandidate(&info, szTyped);
            _SetInfo(somSelf, &info);
            kivro_Wipe(szTyped, sizeof(szTyped));
            kivro_Wipe(&info, sizeof(info));
            WinDismissDlg(hwnd, DID_OK);
            return (MRESULT)0;
        }
        case DID_CANCEL:
            WinDismissDlg(hwnd, DID_CANCEL);
            return (MRESULT)0;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        }
    }

    case WM_CLOSE:
        WinDismissDlg(hwnd, 0);
        return (MRESULT)0;

    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
