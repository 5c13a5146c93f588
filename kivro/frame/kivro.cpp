/*
** kivro.cpp: the class objects of Kivro and M_Kivro.  Holds the exported
** class-data records, the registration tables, the two NewClass functions,
** the class-initialisation routines and the redispatch and apply stubs that
** the object model needs for each new method.  Loading the module runs
** nothing here: the classes come into being only through KivroNewClass.
*/
#include "kivro.h"
#include "access/access.h"

/* ---- Exported class-data records (zero until the classes are built) ----- */

KivroClassDataStructure    KivroClassData;
// Kivro_ClassInit fills this record. KivroGetData needs its instance data token and Kivro_parent
// its parent table, so neither macro can be used on an instance before that routine has run.
KivroCClassDataStructure   KivroCClassData;
M_KivroClassDataStructure  M_KivroClassData;
M_KivroCClassDataStructure M_KivroCClassData;

/* The class object while its class is being built. */
static SOMClass *KivroTempClassObject;
// Its address goes to somConstructClass together with M_Kivro_ClassInit, which stores the new
// class object here as its first step.
static SOMClass *M_KivroTempClassObject;

/* ---- Static ids --------------------------------------------------------- */

/* An id in the object model's static form: a word holding the name's place. */
#define KIVRO_STATIC_ID(var, text)          \
    static char var##_text[] = text;        \
    static somString var##_name = var##_text; \
    static somId var = &var##_name

// These ids serve twice: the registration table adds the methods under them, and the redispatch
// stubs hand the same ids to somDispatchL, so both sides agree on the name.
KIVRO_STATIC_ID(somMN_QueryInfo, "QueryInfo");
KIVRO_STATIC_ID(somMN_SetInfo, "SetInfo");
KIVRO_STATIC_ID(somMN_LockF, "LockF");
KIVRO_STATIC_ID(somMN_UnLockF, "UnLockF");
KIVRO_STATIC_ID(somMN_AskPassword, "AskPassword");

// The descriptor ids share one text, but each method has its own variable because its table row
// holds that variable's address.
KIVRO_STATIC_ID(somDS_QueryInfo, "----");
KIVRO_STATIC_ID(somDS_SetInfo, "----");
KIVRO_STATIC_ID(somDS_LockF, "----");
KIVRO_STATIC_ID(somDS_UnLockF, "----");
KIVRO_STATIC_ID(somDS_AskPassword, "----");

KIVRO_STATIC_ID(somMN_wpInitData, "wpInitData");
KIVRO_STATIC_ID(somMN_wpModifyPopupMenu, "wpModifyPopupMenu");
KIVRO_STATIC_ID(somMN_wpMenuItemSelected, "wpMenuItemSelected");
KIVRO_STATIC_ID(somMN_wpOpen, "wpOpen");
KIVRO_STATIC_ID(somMN_wpDeleteFromObjUseList, "wpDeleteFromObjUseList");
KIVRO_STATIC_ID(somMN_wpDragOver, "wpDragOver");
KIVRO_STATIC_ID(somMN_wpSetup, "wpSetup");
KIVRO_STATIC_ID(somMN_wpAddSettingsPages, "wpAddSettingsPages");
KIVRO_STATIC_ID(somMN_wpSaveState, "wpSaveState");
KIVRO_STATIC_ID(somMN_wpRestoreState, "wpRestoreState");

KIVRO_STATIC_ID(somMN_wpclsQueryTitle, "wpclsQueryTitle");
KIVRO_STATIC_ID(somMN_wpclsQueryIcon, "wpclsQueryIcon");
KIVRO_STATIC_ID(somMN_wpclsQueryIconData, "wpclsQueryIconData");
KIVRO_STATIC_ID(somMN_wpclsInitData, "wpclsInitData");
KIVRO_STATIC_ID(somMN_wpclsUnInitData, "wpclsUnInitData");

/* ---- Redispatch stubs: hand the call to dispatch by name ----------------- */

static somId kivro_Descriptor(Kivro *somSelf, somId methodId)
{
    // The class is asked of the object at run time, so an instance of a subclass has the
    // descriptor looked up through its own class object.
    SOMClass *cls = _somGetClass(somSelf);
    return _somGetMethodDescriptor(cls, methodId);
}

// The signature matches kivro_QueryInfo, so a caller holding a resolved pointer can call either
// one. The fixed argument becomes the variable part of the dispatch call, after the method id and
// descriptor.
static ULONG kivro_QueryInfo_rd(Kivro *somSelf, PKivroInfo pInfo)
{
    return SOMObjectCClassData.somDispatchL(somSelf, somMN_QueryInfo,
                                            kivro_Descriptor(somSelf, somMN_QueryInfo), pInfo);
}

static ULONG kivro_SetInfo_rd(Kivro *somSelf, PKivroInfo pInfo)
{
    return SOMObjectCClassData.somDispatchL(somSelf, somMN_SetInfo,
                                            kivro_Descriptor(somSelf, somMN_SetInfo), pInfo);
}

// LockF takes nothing beyond the object, so the argument list ends at the descriptor; the integer
// that somDispatchL returns is converted to BOOL.
static BOOL kivro_LockF_rd(Kivro *somSelf)
{
    return SOMObjectCClassData.somDispatchL(somSelf, somMN_LockF,
                                            kivro_Descriptor(somSelf, somMN_LockF));
}

static BOOL kivro_UnLockF_rd(Kivro *somSelf)
{
    return SOMObjectCClassData.somDispatchL(somSelf, somMN_UnLockF,
                                            kivro_Descriptor(somSelf, somMN_UnLockF));
}

static BOOL kivro_AskPassword_rd(Kivro *somSelf)
{
    return SOMObjectCClassData.somDispatchL(somSelf, somMN_AskPassword,
                                            kivro_Descriptor(somSelf, somMN_AskPassword));
}

/* ---- Apply stubs: take the arguments from the list, call normally -------- */

static ULONG kivro_QueryInfo_ap(SOMObject *somSelf, somId, somId, va_list args)
{
    // The type named here must be exactly what the caller put in the list, because va_arg cannot
    // check it.
    PKivroInfo pInfo = va_arg(args, PKivroInfo);
    // This goes through the token rather than straight to kivro_QueryInfo, so a subclass's
    // override is reached. It therefore works only once the token has been stored.
    return _QueryInfo(somSelf, pInfo);
}

static ULONG kivro_SetInfo_ap(SOMObject *somSelf, somId, somId, va_list args)
{
    PKivroInfo pInfo = va_arg(args, PKivroInfo);
    return _SetInfo(somSelf, pInfo);
}

// The ids are unnamed because the stub already stands for one method, and the list is unnamed
// because LockF has no arguments to take from it.
static ULONG kivro_LockF_ap(SOMObject *somSelf, somId, somId, va_list)
{
    return _LockF(somSelf);
}

static ULONG kivro_UnLockF_ap(SOMObject *somSelf, somId, somId, va_list)
{
    return _UnLockF(somSelf);
}

static ULONG kivro_AskPassword_ap(SOMObject *somSelf, somId, somId, va_list)
{
    return _AskPassword(somSelf);
}

/* ---- Registration tables ------------------------------------------------ */

typedef struct {
    // An address rather than a value, since the token does not exist until somAddStaticMethod
    // returns it; that is also how the table itself can stay const.
    somMToken   *tokenWord;     /* its place in KivroClassData */
    somId       *methodId;
    somId       *descriptorId;
    somMethodPtr method;
    somMethodPtr redispatchStub;
    somMethodPtr applyStub;
} KivroStaticMethod;

// An override needs only a name and a procedure. Token, descriptor and stubs belong to the class
// that introduced the method.
typedef struct {
    somId       *methodId;
    somMethodPtr method;
} KivroOverride;

// The cast drops the signature, so the compiler no longer checks a table entry. When a parameter
// list changes, keep the somTD_ type, the procedure and both stubs in step by hand.
#define KIVRO_PROC(p) ((somMethodPtr)(p))

/* Definition order; each token lands at its release-order place. */
static const KivroStaticMethod KivroStaticMethods[] = {
    {&KivroClassData.QueryInfo, &somMN_QueryInfo, &somDS_QueryInfo, KIVRO_PROC(kivro_QueryInfo),
     KIVRO_PROC(kivro_QueryInfo_rd), KIVRO_PROC(kivro_QueryInfo_ap)},
    {&KivroClassData.SetInfo, &somMN_SetInfo, &somDS_SetInfo, KIVRO_PROC(kivro_SetInfo),
     KIVRO_PROC(kivro_SetInfo_rd), KIVRO_PROC(kivro_SetInfo_ap)},
    {&KivroClassData.LockF, &somMN_LockF, &somDS_LockF, KIVRO_PROC(kivro_LockF),
     KIVRO_PROC(kivro_LockF_rd), KIVRO_PROC(kivro_LockF_ap)},
    {&KivroClassData.UnLockF, &somMN_UnLockF, &somDS_UnLockF, KIVRO_PROC(kivro_UnLockF),
     KIVRO_PROC(kivro_UnLockF_rd), KIVRO_PROC(kivro_UnLockF_ap)},
    {&KivroClassData.AskPassword, &somMN_AskPassword, &somDS_AskPassword, KIVRO_PROC(kivro_AskPassword),
     KIVRO_PROC(kivro_AskPassword_rd), KIVRO_PROC(kivro_AskPassword_ap)},
};

static const KivroOverride KivroOverrides[] = {
    {&somMN_wpInitData, KIVRO_PROC(kivro_wpInitData)},
    {&somMN_wpModifyPopupMenu, KIVRO_PROC(kivro_wpModifyPopupMenu)},
    {&somMN_wpMenuItemSelected, KIVRO_PROC(kivro_wpMenuItemSelected)},
    {&somMN_wpOpen, KIVRO_PROC(kivro_wpOpen)},
    {&somMN_wpDeleteFromObjUseList, KIVRO_PROC(kivro_wpDeleteFromObjUseList)},
    {&somMN_wpDragOver, KIVRO_PROC(kivro_wpDragOver)},
    {&somMN_wpSetup, KIVRO_PROC(kivro_wpSetup)},
    {&somMN_wpAddSettingsPages, KIVRO_PROC(kivro_wpAddSettingsPages)},
    {&somMN_wpSaveState, KIVRO_PROC(kivro_wpSaveState)},
    {&somMN_wpRestoreState, KIVRO_PROC(kivro_wpRestoreState)},
};

// These methods act on the class object itself, so they are overridden on M_Kivro and not on
// Kivro.
static const KivroOverride M_KivroOverrides[] = {
    {&somMN_wpclsQueryTitle, KIVRO_PROC(kivrocls_wpclsQueryTitle)},
    {&somMN_wpclsQueryIcon, KIVRO_PROC(kivrocls_wpclsQueryIcon)},
    {&somMN_wpclsQueryIconData, KIVRO_PROC(kivrocls_wpclsQueryIconData)},
    {&somMN_wpclsInitData, KIVRO_PROC(kivrocls_wpclsInitData)},
    {&somMN_wpclsUnInitData, KIVRO_PROC(kivrocls_wpclsUnInitData)},
};

// Valid only for a true array: a pointer would compile and give a wrong count. Here it yields 5
// new methods, 10 Kivro overrides and 5 M_Kivro overrides.
#define KIVRO_COUNT(a) (sizeof(a) / sizeof((a)[0]))

/* Room for exactly the new methods that KivroStaticMethods registers. */
#define KIVRO_MAX_STATIC_METHODS ((LONG)KIVRO_COUNT(KivroStaticMethods))

/* ---- Class-initialisation routines -------------------------------------- */

static void Kivro_ClassInit(SOMClass *parentClass, SOMClass *metaClass)
{
    size_t i;

    KivroTempClassObject = _somNew(metaClass);
    // The method count must cover each somAddStaticMethod call below. It is taken from the table,
    // so a new row raises it by itself. The closing pair is the class version, 1.1.
    _somInitClass(KivroTempClassObject, "Kivro", parentClass, (LONG)sizeof(KivroData),
                  KIVRO_MAX_STATIC_METHODS, 1, 1);
    KivroCClassData.instanceDataToken = _somGetInstanceToken(KivroTempClassObject);

    for (i = 0; i < KIVRO_COUNT(KivroStaticMethods); i++) {
        // The first row, QueryInfo, writes the fourth token of KivroClassData, behind LockF,
        // UnLockF and AskPassword. Rows may be reordered freely; the structure's fields may not,
        // as clients rely on their positions.
        const KivroStaticMethod *m = &KivroStaticMethods[i];
        *m->tokenWord = _somAddStaticMethod(KivroTempClassObject, *m->methodId, *m->descriptorId,
                                            m->method, m->redispatchStub, m->applyStub);
    }
    for (i = 0; i < KIVRO_COUNT(KivroOverrides); i++)
        _somOverrideSMethod(KivroTempClassObject, *KivroOverrides[i].methodId, KivroOverrides[i].method);

    // The overrides reach WPFolder's behaviour through this table, so it must be in place before
    // any instance method runs.
    KivroCClassData.parentMtab = _somGetPClsMtab(KivroTempClassObject);
    _somSetClassData(KivroTempClassObject, (somClassDataStructure *)&KivroClassData);
    // Comes after all methods, overrides and class data are set, because it declares the class
    // complete to the object model.
    _somClassReady(KivroTempClassObject);
    // KivroNewClass takes a non-NULL value here as the sign that the class is built, and
    // KIVRO_RESOLVE checks objects against it.
    KivroClassData.classObject = KivroTempClassObject;
}

static void M_Kivro_ClassInit(SOMClass *parentClass, SOMClass *metaClass)
{
    size_t i;

    M_KivroTempClassObject = _somNew(metaClass);
    // The two zeros say that M_Kivro adds no instance data and no new methods; it only overrides,
    // so its class-data record holds no tokens.
    _somInitClass(M_KivroTempClassObject, "M_Kivro", parentClass, 0, 0, 1, 1);
    M_KivroCClassData.instanceDataToken = _somGetInstanceToken(M_KivroTempClassObject);

    for (i = 0; i < KIVRO_COUNT(M_KivroOverrides); i++)
        _somOverrideSMethod(M_KivroTempClassObject, *M_KivroOverrides[i].methodId,
                            M_KivroOverrides[i].method);

    // The wpclsInitData and wpclsUnInitData overrides pass their calls on through this table.
    M_KivroCClassData.parentMtab = _somGetPClsMtab(M_KivroTempClassObject);
    _somSetClassData(M_KivroTempClassObject, (somClassDataStructure *)&M_KivroClassData);
    _somClassReady(M_KivroTempClassObject);
    M_KivroClassData.classObject = M_KivroTempClassObject;
}

/* ---- Class creation ----------------------------------------------------- */

#define KIVRO_ERR_BAD_VERSION  20079
#define KIVRO_ERR_NO_CLASSMGR  20149
#define KIVRO_ERR_NO_PARENT    20219
#define KIVRO_ERR_NO_METACLASS 20229

// Zero means the caller does not care about that part. So (0, 0) and (1, 1) pass, while (1, 2)
// fails on its minor number and (2, 0) on its major.
static BOOL kivro_BadVersion(LONG major, LONG minor)
{
    return (major != 0 && major != 1) || (minor != 0 && minor > 1);
}

/* Steps shared by both NewClass functions: the object model must be running. */
static void kivro_EnsureEnvironment(void)
{
    // Only the first class built in a process without a running object model starts it; later
    // calls find the manager and skip this.
    if (SOMClassMgrObject == NULL) {
        somEnvironmentNew();
        if (SOMClassMgrObject == NULL)
            SOMError(KIVRO_ERR_NO_CLASSMGR, KIVRO, __LINE__);
    }
}

// The order is fixed: environment, parent class, metaclass, then the class itself, since each step
// needs the ones before it. Repeated calls return the same class object, but the version check
// runs every time.
SOMClass *KivroNewClass(LONG major, LONG minor)
{
    SOMClass *parent;
    SOMClass *metaclass;

    if (kivro_BadVersion(major, minor)) {
        somPrintf("KivroNewClass: Error, bad version numbers.\n");
        SOMError(KIVRO_ERR_BAD_VERSION, KIVRO, __LINE__);
    }
    if (KivroClassData.classObject != NULL)
        return KivroClassData.classObject;

    kivro_EnsureEnvironment();
    // Makes sure WPFolder exists before the lookup by name below; the pointer used as parent comes
    // from that lookup.
    WPFolderNewClass(1, 2);
    parent = _somFindClass(SOMClassMgrObject, somIdFromString("WPFolder"), 1, 2);
    if (parent == NULL)
        SOMError(KIVRO_ERR_NO_PARENT, KIVRO, __LINE__);

    // Kivro's class object is created as an instance of M_Kivro, so the metaclass has to be
    // complete first. Zeros place no demand on its version.
    M_KivroNewClass(0, 0);
    metaclass = _somFindClass(SOMClassMgrObject, somIdFromString("M_Kivro"), 0, 0);
    if (metaclass == NULL)
        SOMError(KIVRO_ERR_NO_METACLASS, KIVRO, __LINE__);

    // Calls Kivro_ClassInit with this parent and metaclass. The result is read from
    // KivroClassData, which that routine fills at its end.
    somConstructClass(Kivro_ClassInit, parent, metaclass, &KivroTempClassObject);
    return KivroClassData.classObject;
}

SOMClass *M_KivroNewClass(LONG major, LONG minor)
{
    SOMClass *parent;

    if (kivro_BadVersion(major, minor)) {
        somPrintf("M_KivroNewClass: Error, bad version numbers.\n");
        SOMError(KIVRO_ERR_BAD_VERSION, KIVRO, __LINE__);
    }
    if (M_KivroClassData.classObject != NULL)
        return M_KivroClassData.classObject;

    kivro_EnsureEnvironment();
    // The metaclass line runs parallel to the class line: M_Kivro derives from M_WPFolder as Kivro
    // does from WPFolder, so the wpcls methods it overrides are inherited ones.
    M_WPFolderNewClass(1, 2);
    parent = _somFindClass(SOMClassMgrObject, somIdFromString("M_WPFolder"), 1, 2);
    if (parent == NULL)
        SOMError(KIVRO_ERR_NO_PARENT, KIVRO, __LINE__);

    /* The metaclass of M_Kivro is the class of its parent class object. */
    somConstructClass(M_Kivro_ClassInit, parent, _somGetClass(parent), &M_KivroTempClassObject);
    return M_KivroClassData.classObject;
}
