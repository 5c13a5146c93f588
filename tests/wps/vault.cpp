/*
** vault.cpp: the test class library of vault.h, built step by step the
** way a class library's class-initialisation routines build their classes,
** using only the platform's C headers.
*/
#include "vault.h"

#include <cstdarg>
#include <cstddef>
#include <iterator>

// Builds two SOM classes at run time: Vault, a subclass of WPFolder, and its metaclass M_Vault, a
// subclass of M_WPFolder. VaultNewClass and M_VaultNewClass get the parent ready, then hand an
// init routine to somConstructClass. That routine fills the ClassData and CClassData structures,
// and later method calls, parent calls and instance data lookups go through them, so none of these
// work before the class is built. Vault's overrides count their calls in VaultData and pass the
// work to the parent, while the metaclass counts in globals.
VaultClassDataStructure   VaultClassData;
VaultCClassDataStructure  VaultCClassData;
M_VaultClassDataStructure M_VaultClassData;
VaultCClassDataStructure  M_VaultCClassData;
int vaultClassInits;
int vaultClassUnInits;

#define VAULT_FILE "vault.cpp"

/* Check, resolve, call: as every call of a class library is made. */
#define VAULT_RESOLVE(cls, method, obj)                                                 \
    ((somTD_##cls##_##method *)somResolve(                                              \
        somTestCls((obj), cls##ClassData.classObject, VAULT_FILE, __LINE__), cls##ClassData.method))
// Looks the method up in the parent's table instead of the object's own, so an override can call
// it without coming back to itself. parentMtab must be filled first.
#define VAULT_PARENT(ccd, cls, method) \
    ((somTD_##cls##_##method *)somParentResolve((ccd).parentMtab, cls##ClassData.method))

namespace {

// A somId is the address of a somString, which itself points to the characters. Each name
// therefore needs an array and a pointer variable that outlive the classes.
char nKnock[] = "Knock", nDescriptor[] = "----";
char nWpOpen[] = "wpOpen", nWpSetTitle[] = "wpSetTitle";
char nWpDelete[] = "wpDeleteFromObjUseList", nWpSave[] = "wpSaveState";
char nWpRestore[] = "wpRestoreState";
char nClsTitle[] = "wpclsQueryTitle", nClsInit[] = "wpclsInitData";
char nClsUnInit[] = "wpclsUnInitData";
somString sKnock = nKnock, sDescriptor = nDescriptor, sWpOpen = nWpOpen;
somString sWpSetTitle = nWpSetTitle, sWpDelete = nWpDelete, sWpSave = nWpSave;
somString sWpRestore = nWpRestore, sClsTitle = nClsTitle, sClsInit = nClsInit;
somString sClsUnInit = nClsUnInit;
somId idKnock = &sKnock, idDescriptor = &sDescriptor;

// The init routines store the class here as soon as it exists, whereas classObject is set only at
// their end. The early return in the NewClass functions thus never hands out a half-built class.
SOMClass *vaultTemp, *mVaultTemp;
char kTitle[] = "Vault";
// Saving and restoring must use the same class key and the same number, 1, or the knocks are not
// found again.
const char kClassKey[] = "Vault";

/* ---- Vault ------------------------------------------------------------ */

ULONG vault_Knock(Vault *somSelf, ULONG times) {
    vaultData(somSelf)->knocks += times;
    return vaultData(somSelf)->knocks;
}

HWND vault_wpOpen(Vault *somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
    // Counted before the parent is asked, so an open that the parent refuses counts too.
    vaultData(somSelf)->opens++;
    return VAULT_PARENT(VaultCClassData, WPObject, wpOpen)(somSelf, hwndCnr, ulView, param);
}

BOOL vault_wpSetTitle(Vault *somSelf, PCSZ pszNewTitle) {
    vaultData(somSelf)->titlesSet++;
    return VAULT_PARENT(VaultCClassData, WPObject, wpSetTitle)(somSelf, pszNewTitle);
}

/* Parent first, then judge what is left, as a class that acts on the
** closing of its last view does. */
BOOL vault_wpDeleteFromObjUseList(Vault *somSelf, PUSEITEM pUseItem) {
    // Taken before the parent call, since the item should not be read once it has been removed.
    ULONG type = pUseItem->type;
    BOOL rc = VAULT_PARENT(VaultCClassData, WPObject, wpDeleteFromObjUseList)(somSelf, pUseItem);
    if (type == USAGE_OPENVIEW) {
        VaultData *d = vaultData(somSelf);
        ULONG left = 0;
        // nullptr starts the search and the last item found continues it. With two views open,
        // closing one stores 1 in viewsLeft[0], and closing the other stores 0 in viewsLeft[1].
        for (PUSEITEM p = VAULT_RESOLVE(WPObject, wpFindUseItem, somSelf)(somSelf, USAGE_OPENVIEW, nullptr);
             p != nullptr;
             p = VAULT_RESOLVE(WPObject, wpFindUseItem, somSelf)(somSelf, USAGE_OPENVIEW, p))
            left++;
        // The fifth removal, at index 4, and later ones are counted but not recorded.
        if (d->removals < 4) d->viewsLeft[d->removals] = left;
        d->removals++;
    }
    return rc;
}

BOOL vault_wpSaveState(Vault *somSelf) {
    vaultData(somSelf)->saves++;
    VAULT_RESOLVE(WPObject, wpSaveLong, somSelf)(somSelf, kClassKey, 1, vaultData(somSelf)->knocks);
    return VAULT_PARENT(VaultCClassData, WPObject, wpSaveState)(somSelf);
}

BOOL vault_wpRestoreState(Vault *somSelf, ULONG ulReserved) {
    vaultData(somSelf)->restores++;
    VAULT_RESOLVE(WPObject, wpRestoreLong, somSelf)(somSelf, kClassKey, 1, &vaultData(somSelf)->knocks);
    return VAULT_PARENT(VaultCClassData, WPObject, wpRestoreState)(somSelf, ulReserved);
}

// Takes the same arguments as Knock but sends the call through somDispatchL by method id, with the
// descriptor looked up in the object's own class.
ULONG knockRedispatch(Vault *somSelf, ULONG times) {
    SOMClass *cls = VAULT_RESOLVE(SOMObject, somGetClass, somSelf)(somSelf);
    somId descriptor = VAULT_RESOLVE(SOMClass, somGetMethodDescriptor, cls)(cls, idKnock);
    return SOMObjectCClassData.somDispatchL(somSelf, idKnock, descriptor, times);
}

ULONG knockApply(SOMObject *somSelf, somId, somId, va_list args) {
    // The argument must be read with the type it was passed as. Going through Vault_Knock lets a
    // subclass's override of Knock run.
    ULONG times = va_arg(args, ULONG);
    return Vault_Knock(somSelf, times);
}

/* ---- M_Vault ---------------------------------------------------------- */

PSZ vaultcls_wpclsQueryTitle(M_WPObject *) { return kTitle; }

void vaultcls_wpclsInitData(M_WPObject *somSelf) {
    // somSelf is the class object here. M_Vault is given an instance size of 0, so the count is
    // kept in a global.
    vaultClassInits++;
    VAULT_PARENT(M_VaultCClassData, M_WPObject, wpclsInitData)(somSelf);
}

void vaultcls_wpclsUnInitData(M_WPObject *somSelf) {
    vaultClassUnInits++;
    VAULT_PARENT(M_VaultCClassData, M_WPObject, wpclsUnInitData)(somSelf);
}

/* ---- Building --------------------------------------------------------- */

template <class F>
somMethodPtr mp(F *f) { return reinterpret_cast<somMethodPtr>(f); }

struct Override {
    somString   *name;
    somMethodPtr method;
};

void overrideAll(SOMClass *cls, const Override *rows, size_t count) {
    for (size_t i = 0; i < count; ++i)
        VAULT_RESOLVE(SOMClass, somOverrideSMethod, cls)(cls, rows[i].name, rows[i].method);
}

void vaultInit(SOMClass *parent, SOMClass *meta) {
    static const Override overrides[] = {
        {&sWpOpen, mp(vault_wpOpen)},
        {&sWpSetTitle, mp(vault_wpSetTitle)},
        {&sWpDelete, mp(vault_wpDeleteFromObjUseList)},
        {&sWpSave, mp(vault_wpSaveState)},
        {&sWpRestore, mp(vault_wpRestoreState)},
    };
    SOMClass *cls = VAULT_RESOLVE(SOMClass, somNew, meta)(meta);
    vaultTemp = cls;
    // After the instance size come the number of static methods, one for Knock, and version 1.1.
    VAULT_RESOLVE(SOMClass, somInitClass, cls)(cls, "Vault", parent, sizeof(VaultData), 1, 1, 1);
    // vaultData depends on this token, which exists only once somInitClass has set the instance
    // size.
    VaultCClassData.instanceDataToken = VAULT_RESOLVE(SOMClass, somGetInstanceToken, cls)(cls);
    VaultClassData.Knock = VAULT_RESOLVE(SOMClass, somAddStaticMethod, cls)(
        cls, idKnock, idDescriptor, mp(vault_Knock), mp(knockRedispatch), mp(knockApply));
    overrideAll(cls, overrides, std::size(overrides));
    // VAULT_PARENT reads this table, so it must be in place before an override runs.
    VaultCClassData.parentMtab = VAULT_RESOLVE(SOMClass, somGetPClsMtab, cls)(cls);
    VAULT_RESOLVE(SOMClass, somSetClassData, cls)(cls, (somClassDataStructure *)&VaultClassData);
    VAULT_RESOLVE(SOMClass, somClassReady, cls)(cls);
    VaultClassData.classObject = vaultTemp;
}

void mVaultInit(SOMClass *parent, SOMClass *meta) {
    static const Override overrides[] = {
        {&sClsTitle, mp(vaultcls_wpclsQueryTitle)},
        {&sClsInit, mp(vaultcls_wpclsInitData)},
        {&sClsUnInit, mp(vaultcls_wpclsUnInitData)},
    };
    SOMClass *cls = VAULT_RESOLVE(SOMClass, somNew, meta)(meta);
    mVaultTemp = cls;
    // No instance data and no new static methods: M_Vault only overrides.
    VAULT_RESOLVE(SOMClass, somInitClass, cls)(cls, "M_Vault", parent, 0, 0, 1, 1);
    M_VaultCClassData.instanceDataToken = VAULT_RESOLVE(SOMClass, somGetInstanceToken, cls)(cls);
    overrideAll(cls, overrides, std::size(overrides));
    M_VaultCClassData.parentMtab = VAULT_RESOLVE(SOMClass, somGetPClsMtab, cls)(cls);
    VAULT_RESOLVE(SOMClass, somSetClassData, cls)(cls, (somClassDataStructure *)&M_VaultClassData);
    VAULT_RESOLVE(SOMClass, somClassReady, cls)(cls);
    M_VaultClassData.classObject = mVaultTemp;
}

SOMClass *findClass(const char *name, LONG major, LONG minor) {
    return VAULT_RESOLVE(SOMClassMgr, somFindClass, SOMClassMgrObject)(
        SOMClassMgrObject, somIdFromString(name), major, minor);
}

} // namespace

VaultData *vaultData(Vault *obj) {
    return static_cast<VaultData *>(somDataResolve(obj, VaultCClassData.instanceDataToken));
}

// Resolved through the object, so a subclass's Knock is the one called.
ULONG Vault_Knock(Vault *obj, ULONG times) {
    return VAULT_RESOLVE(Vault, Knock, obj)(obj, times);
}

SOMClass *M_VaultNewClass(LONG, LONG) {
    if (M_VaultClassData.classObject != nullptr) return M_VaultClassData.classObject;
    if (SOMClassMgrObject == nullptr) somEnvironmentNew();
    // The parent must be built before findClass can look it up by name.
    M_WPFolderNewClass(1, 2);
    SOMClass *parent = findClass("M_WPFolder", 1, 2);
    // M_Vault is made by the class of its parent metaclass.
    SOMClass *meta = VAULT_RESOLVE(SOMObject, somGetClass, parent)(parent);
    somConstructClass(mVaultInit, parent, meta, &mVaultTemp);
    return M_VaultClassData.classObject;
}

SOMClass *VaultNewClass(LONG, LONG) {
    if (VaultClassData.classObject != nullptr) return VaultClassData.classObject;
    if (SOMClassMgrObject == nullptr) somEnvironmentNew();
    WPFolderNewClass(1, 2);
    SOMClass *parent = findClass("WPFolder", 1, 2);
    // Must precede the lookup of M_Vault below, where 0, 0 asks for no particular version.
    M_VaultNewClass(0, 0);
    SOMClass *meta = findClass("M_Vault", 0, 0);
    somConstructClass(vaultInit, parent, meta, &vaultTemp);
    return VaultClassData.classObject;
}
