/*
** state.cpp: the folder's access record in the object's saved state, under
** the class key "Kivro": key 1 the sealed password, 2 to 5 the lock flag,
** the saved style and the two options.  Saved before and restored before
** the parent's values.
*/
#include "access/access.h"

static const char kivro_szClassKey[] = "Kivro";

enum {
    KIVRO_KEY_PASSWORD = 1,
    KIVRO_KEY_LOCKED = 2,
    KIVRO_KEY_SAVEDSTYLE = 3,
    KIVRO_KEY_CLOSELOCK = 4,
    KIVRO_KEY_COMMONPWD = 5
};

BOOL kivro_wpSaveState(Kivro *somSelf)
{
    KivroInfo *somThis = KivroGetData(somSelf);

    KivroMethodDebug("Kivro", "kivro_wpSaveState");
    kivro_SettleVerifier(somSelf);
    _wpSaveString(somSelf, kivro_szClassKey, KIVRO_KEY_PASSWORD, somThis->szPassword);
    _wpSaveLong(somSelf, kivro_szClassKey, KIVRO_KEY_LOCKED, somThis->fLocked);
    _wpSaveLong(somSelf, kivro_szClassKey, KIVRO_KEY_SAVEDSTYLE, somThis->ulSavedStyle);
    _wpSaveLong(somSelf, kivro_szClassKey, KIVRO_KEY_CLOSELOCK, somThis->fCloseLock);
    _wpSaveLong(somSelf, kivro_szClassKey, KIVRO_KEY_COMMONPWD, somThis->fCommonPwd);
    return Kivro_parent(WPObject, wpSaveState)(somSelf);
}

BOOL kivro_wpRestoreState(Kivro *somSelf, ULONG ulReserved)
{
    KivroInfo *somThis = KivroGetData(somSelf);
    ULONG cbPassword = sizeof(somThis->szPassword);

    KivroMethodDebug("Kivro", "kivro_wpRestoreState");
    /* A saved text is the folder's own: the default's verifier, which a
    ** folder saved without one keeps, is then never made. */
    if (_wpRestoreString(somSelf, kivro_szClassKey, KIVRO_KEY_PASSWORD, somThis->szPassword, &cbPassword))
        KivroGetOwnData(somSelf)->fVerifierDue = 0;
    else
        kivro_SettleVerifier(somSelf);
    _wpRestoreLong(somSelf, kivro_szClassKey, KIVRO_KEY_LOCKED, &somThis->fLocked);
    _wpRestoreLong(somSelf, kivro_szClassKey, KIVRO_KEY_SAVEDSTYLE, &somThis->ulSavedStyle);
    _wpRestoreLong(somSelf, kivro_szClassKey, KIVRO_KEY_CLOSELOCK, &somThis->fCloseLock);
    _wpRestoreLong(somSelf, kivro_szClassKey, KIVRO_KEY_COMMONPWD, &somThis->fCommonPwd);
    return Kivro_parent(WPObject, wpRestoreState)(somSelf, ulReserved);
}
