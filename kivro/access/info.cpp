/*
** info.cpp: the folder's access record.  QueryInfo and SetInfo copy it as a
** whole; wpInitData gives every new folder its initial record: the default
** password's verifier (when it is first needed), unlocked, the current
** style, both options off.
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
    kivro_SettleVerifier(somSelf);
    kivro_CopyInfo(pInfo, somThis);
    return 0;
}

ULONG kivro_SetInfo(Kivro *somSelf, PKivroInfo pInfo)
{
    KivroInfo *somThis = KivroGetData(somSelf);

    KivroMethodDebug("Kivro", "kivro_SetInfo");
    kivro_CopyInfo(somThis, pInfo);
    KivroGetOwnData(somSelf)->fVerifierDue = 0;
    _wpSaveDeferred(somSelf);
    return 0;
}

void kivro_wpInitData(Kivro *somSelf)
{
    KivroInfo *somThis = KivroGetData(somSelf);

    KivroMethodDebug("Kivro", "kivro_wpInitData");
    Kivro_parent(WPObject, wpInitData)(somSelf);

    /* The default password's verifier is due: a new folder gets it in
    ** wpSetup (which refuses the folder when it cannot be made, so that the
    ** shell does not create it), a woken one its saved text from
    ** wpRestoreState instead. */
    somThis->szPassword[0] = '\0';
    KivroGetOwnData(somSelf)->fVerifierDue = 1;
    somThis->fLocked = 0;
    somThis->ulSavedStyle = _wpQueryStyle(somSelf);
    somThis->fCloseLock = 0;
    somThis->fCommonPwd = 0;
    _wpSaveDeferred(somSelf);
}

BOOL kivro_SettleVerifier(Kivro *somSelf)
{
    KivroData *pData = KivroGetOwnData(somSelf);

    if (pData->fVerifierDue == 1) {
        pData->fVerifierDue = 0;
        kivro_DefaultVerifier(pData->info.szPassword);
    }
    return pData->info.szPassword[0] != '\0';
}
