/*
** setup.cpp: the folder's own setup-string keywords.  PASSWORD sets its
** password, CLOSELOCK=YES turns on "Always locked", COMMONPWD=YES the desktop
** password; the whole string then goes to the parent, so every folder
** keyword keeps working.
*/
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

BOOL kivro_wpSetup(Kivro *somSelf, PCSZ pszSetupString)
{
    KivroInfo *somThis = KivroGetData(somSelf);
    CHAR szValue[KIVRO_SETUP_VALUE_SIZE];
    BOOL fFound = FALSE;

    KivroMethodDebug("Kivro", "kivro_wpSetup");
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
    }
    return Kivro_parent(WPObject, wpSetup)(somSelf, pszSetupString);
}
