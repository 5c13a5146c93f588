/*
** vault.h: a small class library built in the test the way a real one is:
** Vault, a subclass of WPFolder with metaclass M_Vault (a subclass of
** M_WPFolder).  Vault adds one method, Knock, and overrides wpOpen,
** wpSetTitle, wpDeleteFromObjUseList, wpSaveState and wpRestoreState;
** each override counts its calls in the folder's instance data and then
** lets the parent do the work.  M_Vault overrides the class title and the
** class set-up and tear-down.
*/
#ifndef TESTS_WPS_VAULT_H
#define TESTS_WPS_VAULT_H

#include "wpfolder.h"

typedef SOMAny Vault;

/* The folder's instance data. */
struct VaultData {
    ULONG knocks;
    ULONG opens;
    ULONG titlesSet;
    ULONG removals;
    ULONG viewsLeft[4];   /* open views found after each of the first removals */
    ULONG saves;
    ULONG restores;
};

typedef ULONG somTD_Vault_Knock(Vault *somSelf, ULONG times);

struct VaultClassDataStructure {
    SOMClass *classObject;
    somMToken Knock;
};
struct VaultCClassDataStructure {
    somMethodTabs parentMtab;
    somDToken     instanceDataToken;
};
struct M_VaultClassDataStructure {
    SOMClass *classObject;
};

extern VaultClassDataStructure   VaultClassData;
extern VaultCClassDataStructure  VaultCClassData;
extern M_VaultClassDataStructure M_VaultClassData;
extern VaultCClassDataStructure  M_VaultCClassData;

SOMClass *VaultNewClass(LONG major, LONG minor);
SOMClass *M_VaultNewClass(LONG major, LONG minor);

VaultData *vaultData(Vault *obj);

/* Class-level calls seen by M_Vault. */
extern int vaultClassInits;
extern int vaultClassUnInits;

/* Knock through method resolution, as a client calls it. */
ULONG Vault_Knock(Vault *obj, ULONG times);

#endif
