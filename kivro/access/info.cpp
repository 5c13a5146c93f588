/*
** info.cpp: the folder's access record.  QueryInfo and SetInfo copy it as a
** whole; wpInitData gives every new folder its initial record: the default
** password's verifier, unlocked, the current style, both options off.
*/
#include "access/access.h"

/* Copies one record into another: the password text up to its terminator
** (the bytes behind it stay), then the four fields in order. */
static void kivro_CopyInfo(PKivroInfo pDest, const KivroInfo *pSrc)
{
    kivro_CopyText(pDest->szPassword, pSrc->szPassword, sizeof(pDest->szPassword));
    pDest->fLocked = pSrc->fLocked;
    pDest->ulSavedStyle = pSrc->ulSavedStyle;
    pDest->fCloseLock = pSrc->fCloseLock;
    pDest->fCommonPwd = pSrc->fCommonPwd;
}

ULONG kivro_QueryInfo(Kivro *somSelf, PKivroInfo pInfo)
{
    KivroInfo *somThis = KivroGetData(somSelf);

    KivroMethodDebug("Kivro", "kivro_QueryInfo");
    kivro_CopyInfo(pInfo, somThis);
    return 0;
}

ULONG kivro_SetInfo(Kivro *somSelf, PKivroInfo pInfo)
{
    KivroInfo *somThis = KivroGetData(somSelf);

    KivroMethodDebug("Kivro", "kivro_SetInfo");
    kivro_CopyInfo(somThis, pInfo);
    _wpSaveDeferred(somSelf);
    return 0;
}

void kivro_wpInitData(Kivro *somSelf)
{
    KivroInfo *somThis = KivroGetData(somSelf);

    KivroMethodDebug("Kivro", "kivro_wpInitData");
    Kivro_parent(WPObject, wpInitData)(somSelf);

    /* Without a verifier the text stays empty: wpSetup then refuses the
    ** folder, so that the shell does not create it, and a woken folder gets
    ** its saved text from wpRestoreState. */
    kivro_DefaultVerifier(somThis->szPassword);
    somThis->fLocked = 0;
    somThis->ulSavedStyle = _wpQueryStyle(somSelf);
    somThis->fCloseLock = 0;
    somThis->fCommonPwd = 0;
    _wpSaveDeferred(somSelf);
}
