/*
** prompt.cpp: the password prompt.  The dialog procedure turns the typed
** text into a candidate and places it in the folder's record; AskPassword
** compares it with the reference, puts the stored password back at once and
** then unlocks or tells the user the password was wrong.
*/
#include <stdlib.h>

#include "access/access.h"
#include "res/kivrores.h"

/* The creation block of the prompt that this thread is opening, until the
** prompt takes it over (and frees it) as it is initialised.  AskPassword
** frees the block only when it is still here: the result of the dialog
** cannot tell, since a dialog destroyed while it runs ends with DID_ERROR
** after its prompt took the block. */
static __thread Kivro **kivro_ppUntaken;

/* Runs the prompt; its result, the creation block freed exactly once. */
static ULONG kivro_RunPrompt(Kivro *somSelf)
{
    Kivro **ppOuter = kivro_ppUntaken;
    Kivro **ppCreate;
    ULONG ulResult;

    ppCreate = (Kivro **)malloc(sizeof(*ppCreate));
    if (ppCreate == NULL)
        return DID_ERROR;
    *ppCreate = somSelf;

    kivro_ppUntaken = ppCreate;
    ulResult = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, PasswordDlgProc, kivro_hmod, IDD_PASSWORD, ppCreate);
    if (kivro_ppUntaken == ppCreate)
        free(ppCreate);   /* the prompt never came to take it over */
    kivro_ppUntaken = ppOuter;
    return ulResult;
}

BOOL kivro_AskPassword(Kivro *somSelf)
{
    KivroInfo *somThis = KivroGetData(somSelf);
    CHAR szStored[KIVRO_PASSWORD_SIZE];
    CHAR szLockup[LOCKUP_PASSWORD_SIZE + 1];
    BOOL fRight;

    KivroMethodDebug("Kivro", "kivro_AskPassword");
    kivro_SettleVerifier(somSelf);
    kivro_CopyText(szStored, somThis->szPassword, sizeof(szStored));

    if (kivro_RunPrompt(somSelf) != DID_OK) {
        kivro_Wipe(szStored, sizeof(szStored));
        return FALSE;
    }

    if (somThis->fCommonPwd == 1) {
        kivro_LockupPassword(szLockup);
        fRight = MatchPassword(somThis->szPassword, szLockup);
        kivro_Wipe(szLockup, sizeof(szLockup));
    } else {
        fRight = MatchPassword(somThis->szPassword, szStored);
    }

    /* The candidate leaves the record before anything else runs, all of it:
    ** a shorter stored text would leave its tail behind.  The next save
    ** finds the stored text again. */
    kivro_Wipe(somThis->szPassword, sizeof(somThis->szPassword));
    kivro_CopyText(somThis->szPassword, szStored, sizeof(somThis->szPassword));
    kivro_Wipe(szStored, sizeof(szStored));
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

        if (ppCreate == kivro_ppUntaken)
            kivro_ppUntaken = NULL;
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
            kivro_Wipe(&info, sizeof(info));
            WinDismissDlg(hwnd, DID_CANCEL);
            return (MRESULT)0;
        default:
            /* The copy holds the stored text, which may be a legacy one. */
            kivro_Wipe(&info, sizeof(info));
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
