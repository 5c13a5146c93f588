/*
** lock.cpp: locking and unlocking.  Locking marks the record, adds the
** "<Private>" line below the title and sets the style bits with which the
** shell refuses to move, link, copy, delete, drag, rename or drop; unlocking
** undoes all three.  Neither asks for a password.
*/
#include <stdlib.h>
#include <string.h>

#include "access/access.h"

static const char kivro_szMarker[] = "<Private>";
static const char kivro_szMarkerLine[] = "\n<Private>";
#define KIVRO_MARKER_LINE_LEN (sizeof(kivro_szMarkerLine) - 1)

/* The work copy is sized from the title, so a title of any length comes
** back whole after a lock and an unlock. */
PSZ kivro_TitleCopy(Kivro *somSelf, size_t cchExtra)
{
    PCSZ pszTitle = _wpQueryTitle(somSelf);
    size_t cch;
    PSZ pszWork;

    if (pszTitle == NULL)
        pszTitle = "";
    cch = strlen(pszTitle);
    pszWork = (PSZ)malloc(cch + cchExtra + 1);
    if (pszWork != NULL)
        memcpy(pszWork, pszTitle, cch + 1);
    return pszWork;
}

BOOL kivro_LockF(Kivro *somSelf)
{
    KivroInfo *somThis = KivroGetData(somSelf);
    PSZ pszWork;

    KivroMethodDebug("Kivro", "kivro_LockF");
    if (somThis->fLocked == 1)
        return FALSE;
    somThis->fLocked = 1;

    pszWork = kivro_TitleCopy(somSelf, KIVRO_MARKER_LINE_LEN);
    if (pszWork != NULL && strstr(pszWork, kivro_szMarker) == NULL) {
        strcat(pszWork, kivro_szMarkerLine);
        _wpSetTitle(somSelf, pszWork);
    }
    free(pszWork);

    somThis->ulSavedStyle = _wpQueryStyle(somSelf);
    _wpSetStyle(somSelf, somThis->ulSavedStyle | LOCK_STYLE_MASK);
    _wpSaveDeferred(somSelf);
    return TRUE;
}

BOOL kivro_UnLockF(Kivro *somSelf)
{
    KivroInfo *somThis = KivroGetData(somSelf);
    PSZ pszWork;

    KivroMethodDebug("Kivro", "kivro_UnLockF");
    if (somThis->fLocked == 0)
        return FALSE;
    somThis->fLocked = 0;

    /* Only the line that locking adds is taken away; a marker that the
    ** user typed elsewhere in the title stays. */
    pszWork = kivro_TitleCopy(somSelf, 0);
    if (pszWork != NULL) {
        size_t cch = strlen(pszWork);
        if (cch >= KIVRO_MARKER_LINE_LEN &&
            strcmp(pszWork + cch - KIVRO_MARKER_LINE_LEN, kivro_szMarkerLine) == 0) {
            pszWork[cch - KIVRO_MARKER_LINE_LEN] = '\0';
            _wpSetTitle(somSelf, pszWork);
        }
    }
    free(pszWork);

    _wpSetStyle(somSelf, somThis->ulSavedStyle);
    _wpSaveImmediate(somSelf);
    return TRUE;
}
