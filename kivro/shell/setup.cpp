/*
** setup.cpp: the folder's own setup-string keywords.  PASSWORD sets its
** password, CLOSELOCK=YES turns on "Always locked", COMMONPWD=YES the desktop
** password; the whole string then goes to the parent, so every folder
** keyword keeps working.  A setup string cannot undo a lock: while the
** folder is locked its title and its lock bits stay, and the parent's style
** keywords change the style that the folder gets back when it is unlocked.
** A desktop built on this class is left to its parent: it can never be
** unlocked, so it must never be made to lock itself.
*/
#include <stdlib.h>
#include <string.h>

#include "access/access.h"

#define KIVRO_SETUP_VALUE_SIZE 20

/* "YES" in any letter case. */
static BOOL kivro_IsYes(PSZ pszValue)
{
    for (PSZ p = pszValue; *p != '\0'; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (CHAR)(*p - 'a' + 'A');
    return strcmp(pszValue, "YES") == 0;
}

/* A value that does not fit the buffer is refused whole by the scan, so the
** keyword counts as absent: a cut password would be one never typed. */
static BOOL kivro_Scan(Kivro *somSelf, PCSZ pszSetup, PCSZ pszKey, PSZ pszValue)
{
    ULONG cbValue = KIVRO_SETUP_VALUE_SIZE;

    return _wpScanSetupString(somSelf, pszSetup, pszKey, pszValue, &cbValue);
}

/* The parent's setup of a locked folder: it works on the style from before
** the lock, what it leaves becomes the saved style, the lock bits are set
** again and a new title is dropped. */
static BOOL kivro_SetupLocked(Kivro *somSelf, KivroInfo *somThis, PCSZ pszSetupString)
{
    PSZ pszTitle = kivro_TitleCopy(somSelf, 0);
    ULONG ulBefore = somThis->ulSavedStyle;
    PCSZ pszNow;
    BOOL rc;

    /* Without a copy the title could not be put back: nothing is done. */
    if (pszTitle == NULL)
        return FALSE;
    _wpSetStyle(somSelf, somThis->ulSavedStyle);
    rc = Kivro_parent(WPObject, wpSetup)(somSelf, pszSetupString);
    somThis->ulSavedStyle = _wpQueryStyle(somSelf);
    _wpSetStyle(somSelf, somThis->ulSavedStyle | LOCK_STYLE_MASK);

    pszNow = _wpQueryTitle(somSelf);
    if (pszNow == NULL || strcmp(pszNow, pszTitle) != 0)
        _wpSetTitle(somSelf, pszTitle);
    free(pszTitle);
    if (somThis->ulSavedStyle != ulBefore)
        _wpSaveDeferred(somSelf);
    return rc;
}

BOOL kivro_wpSetup(Kivro *somSelf, PCSZ pszSetupString)
{
    KivroInfo *somThis = KivroGetData(somSelf);
    CHAR szValue[KIVRO_SETUP_VALUE_SIZE];
    BOOL fFound = FALSE;

    KivroMethodDebug("Kivro", "kivro_wpSetup");
    if (_somIsA(somSelf, WPDesktopClassData.classObject))
        return Kivro_parent(WPObject, wpSetup)(somSelf, pszSetupString);

    /* No verifier could be made for this folder: refused, so that the
    ** shell creates no folder that no password opens. */
    if (!kivro_SettleVerifier(somSelf))
        return FALSE;

    if (pszSetupString != NULL && pszSetupString[0] != '\0') {
        if (kivro_Scan(somSelf, pszSetupString, "PASSWORD", szValue)) {
            fFound = TRUE;
            SealPassword(somThis, szValue);
        }
        if (kivro_Scan(somSelf, pszSetupString, "CLOSELOCK", szValue)) {
            fFound = TRUE;
            if (kivro_IsYes(szValue))
                somThis->fCloseLock = 1;
        }
        if (kivro_Scan(somSelf, pszSetupString, "COMMONPWD", szValue)) {
            fFound = TRUE;
            if (kivro_IsYes(szValue))
                somThis->fCommonPwd = 1;
        }
        kivro_Wipe(szValue, sizeof(szValue));
        if (fFound)
            _wpSaveDeferred(somSelf);
        if (somThis->fLocked == 1)
            return kivro_SetupLocked(somSelf, somThis, pszSetupString);
    }
    return Kivro_parent(WPObject, wpSetup)(somSelf, pszSetupString);
}
