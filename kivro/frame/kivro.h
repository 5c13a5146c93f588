/*
** kivro.h: the Kivro class library's own header: the access record, the
** class-data records, the method procedures and the helpers through which
** every method call, parent call and instance-data access of the library
** goes (check the object, resolve the token, call).
*/
#ifndef KIVRO_FRAME_KIVRO_H
#define KIVRO_FRAME_KIVRO_H

#include "wpfolder.h"
#include "pmwin.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KIVRO_EXPORT __attribute__((visibility("default")))

/* The name under which every trace line and error report of the class's
** implementation stands. */
#define KIVRO "KIVRO"

/* ---- The access record: the start of the class's instance data --------- */

#define KIVRO_PASSWORD_SIZE 100

typedef struct _KivroInfo {
    CHAR  szPassword[KIVRO_PASSWORD_SIZE]; /* sealed password text */
    ULONG fLocked;                         /* 1 while locked */
    ULONG ulSavedStyle;                    /* object style from before the lock */
    ULONG fCloseLock;                      /* 1: "Always locked" */
    ULONG fCommonPwd;                      /* 1: "Use DESKTOP password" */
} KivroInfo, *PKivroInfo;

typedef SOMAny Kivro;
typedef SOMAny M_Kivro;

/* ---- Class-data records (exported) -------------------------------------- */

/* Tokens in release order: clients find each method at its position. */
typedef struct KivroClassDataStructure {
    SOMClass *classObject;
    somMToken LockF;
    somMToken UnLockF;
    somMToken AskPassword;
    somMToken QueryInfo;
    somMToken SetInfo;
} KivroClassDataStructure;

typedef struct KivroCClassDataStructure {
    somMethodTabs parentMtab;
    somDToken     instanceDataToken;
} KivroCClassDataStructure;

typedef struct M_KivroClassDataStructure {
    SOMClass *classObject;
} M_KivroClassDataStructure;

typedef struct M_KivroCClassDataStructure {
    somMethodTabs parentMtab;
    somDToken     instanceDataToken;
} M_KivroCClassDataStructure;

extern KIVRO_EXPORT KivroClassDataStructure    KivroClassData;
extern KIVRO_EXPORT KivroCClassDataStructure   KivroCClassData;
extern KIVRO_EXPORT M_KivroClassDataStructure  M_KivroClassData;
extern KIVRO_EXPORT M_KivroCClassDataStructure M_KivroCClassData;

KIVRO_EXPORT SOMClass *KivroNewClass(LONG major, LONG minor);
KIVRO_EXPORT SOMClass *M_KivroNewClass(LONG major, LONG minor);

/* ---- Method types ------------------------------------------------------- */

typedef ULONG somTD_Kivro_QueryInfo(Kivro *somSelf, PKivroInfo pInfo);
typedef ULONG somTD_Kivro_SetInfo(Kivro *somSelf, PKivroInfo pInfo);
typedef BOOL  somTD_Kivro_LockF(Kivro *somSelf);
typedef BOOL  somTD_Kivro_UnLockF(Kivro *somSelf);
typedef BOOL  somTD_Kivro_AskPassword(Kivro *somSelf);

/* ---- Method procedures -------------------------------------------------- */

/* New methods (kivro/access). */
ULONG kivro_QueryInfo(Kivro *somSelf, PKivroInfo pInfo);
ULONG kivro_SetInfo(Kivro *somSelf, PKivroInfo pInfo);
BOOL  kivro_LockF(Kivro *somSelf);
BOOL  kivro_UnLockF(Kivro *somSelf);
BOOL  kivro_AskPassword(Kivro *somSelf);

/* Overrides of WPObject. */
void    kivro_wpInitData(Kivro *somSelf);
BOOL    kivro_wpModifyPopupMenu(Kivro *somSelf, HWND hwndMenu, HWND hwndCnr, ULONG iPosition);
BOOL    kivro_wpMenuItemSelected(Kivro *somSelf, HWND hwndFrame, ULONG ulMenuId);
HWND    kivro_wpOpen(Kivro *somSelf, HWND hwndCnr, ULONG ulView, ULONG param);
BOOL    kivro_wpDeleteFromObjUseList(Kivro *somSelf, PUSEITEM pUseItem);
MRESULT kivro_wpDragOver(Kivro *somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo);
BOOL    kivro_wpSetup(Kivro *somSelf, PCSZ pszSetupString);
BOOL    kivro_wpAddSettingsPages(Kivro *somSelf, HWND hwndNotebook);
BOOL    kivro_wpSaveState(Kivro *somSelf);
BOOL    kivro_wpRestoreState(Kivro *somSelf, ULONG ulReserved);

/* Overrides of M_WPObject (kivro/frame). */
PSZ      kivrocls_wpclsQueryTitle(M_Kivro *somSelf);
HPOINTER kivrocls_wpclsQueryIcon(M_Kivro *somSelf);
ULONG    kivrocls_wpclsQueryIconData(M_Kivro *somSelf, PICONINFO pIconInfo);
void     kivrocls_wpclsInitData(M_Kivro *somSelf);
void     kivrocls_wpclsUnInitData(M_Kivro *somSelf);

/* Dialog procedures. */
MRESULT PasswordDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT AccessPageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

/* ---- Class-wide state (kivro/frame/kivrocls) ---------------------------- */

extern HMODULE kivro_hmod;      /* the library's own module, from wpclsInitData */
extern HPOINTER kivro_hptrIcon; /* the class icon, from wpclsQueryIcon */

/* ---- Check, resolve, call ----------------------------------------------- */

/* Every method call of the library: check the object against the class that
** introduced the method, resolve the token, and hand back the procedure. */
static inline somMethodPtr kivro_Resolve(SOMObject *obj, SOMClass *introducer, somMToken token, int line)
{
    somTestCls(obj, introducer, KIVRO, line);
    return somResolve(obj, token);
}

#define KIVRO_RESOLVE(cls, method, obj) \
    ((somTD_##cls##_##method *)kivro_Resolve((obj), cls##ClassData.classObject, \
                                             cls##ClassData.method, __LINE__))

/* The parent class's implementation, through the class's parent table. */
#define KIVRO_PARENT(ccd, cls, method) \
    ((somTD_##cls##_##method *)somParentResolve((ccd).parentMtab, cls##ClassData.method))

#define Kivro_parent(cls, method)   KIVRO_PARENT(KivroCClassData, cls, method)
#define M_Kivro_parent(cls, method) KIVRO_PARENT(M_KivroCClassData, cls, method)

/* The folder's access record, through the class's instance data token. */
#define KivroGetData(somSelf) \
    ((KivroInfo *)somDataResolve((somSelf), KivroCClassData.instanceDataToken))

/* Method-entry trace. */
#define KivroMethodDebug(cls, proc)                                              \
    do {                                                                         \
        if (SOM_TraceLevel > 0)                                                  \
            somPrintf("\"%s\": %d:\tIn %s:%s \n", KIVRO, __LINE__, (cls), (proc)); \
    } while (0)

/* Calls of the library's own methods. */
#define _LockF(o)          KIVRO_RESOLVE(Kivro, LockF, o)(o)
#define _UnLockF(o)        KIVRO_RESOLVE(Kivro, UnLockF, o)(o)
#define _AskPassword(o)    KIVRO_RESOLVE(Kivro, AskPassword, o)(o)
#define _QueryInfo(o, p)   KIVRO_RESOLVE(Kivro, QueryInfo, o)(o, p)
#define _SetInfo(o, p)     KIVRO_RESOLVE(Kivro, SetInfo, o)(o, p)

/* Calls of the platform's methods. */
#define _somNew(c)                            KIVRO_RESOLVE(SOMClass, somNew, c)(c)
#define _somInitClass(c, n, p, s, m, ma, mi)  KIVRO_RESOLVE(SOMClass, somInitClass, c)(c, n, p, s, m, ma, mi)
#define _somGetInstanceToken(c)               KIVRO_RESOLVE(SOMClass, somGetInstanceToken, c)(c)
#define _somAddStaticMethod(c, i, d, p, r, a) KIVRO_RESOLVE(SOMClass, somAddStaticMethod, c)(c, i, d, p, r, a)
#define _somOverrideSMethod(c, i, p)          KIVRO_RESOLVE(SOMClass, somOverrideSMethod, c)(c, i, p)
#define _somGetPClsMtab(c)                    KIVRO_RESOLVE(SOMClass, somGetPClsMtab, c)(c)
#define _somSetClassData(c, d)                KIVRO_RESOLVE(SOMClass, somSetClassData, c)(c, d)
#define _somClassReady(c)                     KIVRO_RESOLVE(SOMClass, somClassReady, c)(c)
#define _somGetMethodDescriptor(c, i)         KIVRO_RESOLVE(SOMClass, somGetMethodDescriptor, c)(c, i)
#define _somFindClass(m, i, ma, mi)           KIVRO_RESOLVE(SOMClassMgr, somFindClass, m)(m, i, ma, mi)
#define _somGetClass(o)                       KIVRO_RESOLVE(SOMObject, somGetClass, o)(o)
#define _somIsA(o, c)                         KIVRO_RESOLVE(SOMObject, somIsA, o)(o, c)

#define _wpQueryTitle(o)                      KIVRO_RESOLVE(WPObject, wpQueryTitle, o)(o)
#define _wpSetTitle(o, t)                     KIVRO_RESOLVE(WPObject, wpSetTitle, o)(o, t)
#define _wpQueryStyle(o)                      KIVRO_RESOLVE(WPObject, wpQueryStyle, o)(o)
#define _wpSetStyle(o, s)                     KIVRO_RESOLVE(WPObject, wpSetStyle, o)(o, s)
#define _wpSaveString(o, c, k, v)             KIVRO_RESOLVE(WPObject, wpSaveString, o)(o, c, k, v)
#define _wpSaveLong(o, c, k, v)               KIVRO_RESOLVE(WPObject, wpSaveLong, o)(o, c, k, v)
#define _wpRestoreString(o, c, k, v, n)       KIVRO_RESOLVE(WPObject, wpRestoreString, o)(o, c, k, v, n)
#define _wpRestoreLong(o, c, k, v)            KIVRO_RESOLVE(WPObject, wpRestoreLong, o)(o, c, k, v)
#define _wpScanSetupString(o, s, k, v, n)     KIVRO_RESOLVE(WPObject, wpScanSetupString, o)(o, s, k, v, n)
#define _wpInsertPopupMenuItems(o, m, p, h, i, s) \
    KIVRO_RESOLVE(WPObject, wpInsertPopupMenuItems, o)(o, m, p, h, i, s)
#define _wpInsertSettingsPage(o, n, p)        KIVRO_RESOLVE(WPObject, wpInsertSettingsPage, o)(o, n, p)
#define _wpFindUseItem(o, t, c)               KIVRO_RESOLVE(WPObject, wpFindUseItem, o)(o, t, c)
#define _wpClose(o)                           KIVRO_RESOLVE(WPObject, wpClose, o)(o)
#define _wpSaveDeferred(o)                    KIVRO_RESOLVE(WPObject, wpSaveDeferred, o)(o)
#define _wpSaveImmediate(o)                   KIVRO_RESOLVE(WPObject, wpSaveImmediate, o)(o)

#define _wpclsQueryIconData(c, p)             KIVRO_RESOLVE(M_WPObject, wpclsQueryIconData, c)(c, p)

#ifdef __cplusplus
}
#endif

#endif /* KIVRO_FRAME_KIVRO_H */
