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
    _wpRestoreString(somSelf, kivro_szClassKey, KIVRO_KEY_PASSWORD, somThis->szPassword, &cbPassword);
    _wpRestoreLong(somSelf, kivro_szClassKey, KIVRO_KEY_LOCKED, &somThis->fLocked);
    _wpRestoreLong(somSelf, kivro_szClassKey, KIVRO_KEY_SAVEDSTYLE, &somThis->ulSavedStyle);
    _wpRestoreLong(somSelf, kivro_szClassKey, KIVRO_KEY_CLOSELOCK, &somThis->fCloseLock);
    _wpRestoreLong(somSelf, kivro_szClassKey, KIVRO_KEY_COMMONPWD, &somThis->fCommonPwd);
    return Kivro_parent(WPObject, wpRestoreState)(somSelf, ulReserved);
}
