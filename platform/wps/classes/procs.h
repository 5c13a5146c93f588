/*
** procs.h: the method procedures of the shell's classes, named after the
** class and the method (wpobj_ for WPObject, wpobjcls_ for M_WPObject,
** wpfld_ for WPFolder, wpfldcls_ for M_WPFolder, wpshadow_ for WPShadow),
** and the shell's internal shadow class.
*/
#ifndef WPS_PROCS_H
#define WPS_PROCS_H

#include "wpfolder.h"

/* ---- WPObject ---------------------------------------------------------- */

void     wpobj_somInit(WPObject *somSelf);
void     wpobj_somUninit(WPObject *somSelf);
void     wpobj_wpInitData(WPObject *somSelf);
void     wpobj_wpUnInitData(WPObject *somSelf);
/* Title, style and id go through the resolved save methods, so a subclass override sees each of
   them. The id is written only when there is one, and the results of the single saves do not
   affect the TRUE returned. */
BOOL     wpobj_wpSaveState(WPObject *somSelf);
/* The values are read and the id is claimed before the object's lock is taken, since
   wpRestoreString and wpRestoreLong take that lock themselves. A value missing from the record
   leaves the current one in place. */
BOOL     wpobj_wpRestoreState(WPObject *somSelf, ULONG ulReserved);
BOOL     wpobj_wpSaveString(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, PCSZ pszValue);
BOOL     wpobj_wpSaveLong(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, ULONG ulValue);
/* The text "Folder" needs 7 bytes; with *pcbValue at 6 the call fails and leaves the 6 as it was. */
BOOL     wpobj_wpRestoreString(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, PSZ pszValue,
                               PULONG pcbValue);
/* On failure *pulValue is untouched, so a default set beforehand survives. */
BOOL     wpobj_wpRestoreLong(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, PULONG pulValue);
BOOL     wpobj_wpSaveDeferred(WPObject *somSelf);
BOOL     wpobj_wpSaveImmediate(WPObject *somSelf);
/* Every style value is checked before the first change. The object id is then set first, because
   its refusal still ends the call with title and style unchanged. */
BOOL     wpobj_wpSetup(WPObject *somSelf, PCSZ pszSetupString);
/* "TITLE=A;TITLE=B" gives "A" and a size of 2; "TITLE=" is found too, as an empty text of size 1. */
BOOL     wpobj_wpScanSetupString(WPObject *somSelf, PCSZ pszSetupString, PCSZ pszKey,
                                 PSZ pszValue, PULONG pcbValue);
PSZ      wpobj_wpQueryTitle(WPObject *somSelf);
BOOL     wpobj_wpSetTitle(WPObject *somSelf, PCSZ pszNewTitle);
ULONG    wpobj_wpQueryStyle(WPObject *somSelf);
BOOL     wpobj_wpSetStyle(WPObject *somSelf, ULONG ulNewStyle);
BOOL     wpobj_wpModifyPopupMenu(WPObject *somSelf, HWND hwndMenu, HWND hwndCnr, ULONG iPosition);
BOOL     wpobj_wpMenuItemSelected(WPObject *somSelf, HWND hwndFrame, ULONG ulMenuId);
BOOL     wpobj_wpInsertPopupMenuItems(WPObject *somSelf, HWND hwndMenu, ULONG iPosition,
                                      HMODULE hmod, ULONG MenuID, ULONG SubMenuID);
HWND     wpobj_wpOpen(WPObject *somSelf, HWND hwndCnr, ULONG ulView, ULONG param);
/* Handles are gathered under the lock and closed after its release, because closing takes the lock
   again. One view that stays open does not stop the rest from being closed. */
BOOL     wpobj_wpClose(WPObject *somSelf);
/* The item itself is linked at the tail, not a copy, so it must stay alive until it is removed. An
   item already listed is refused. */
BOOL     wpobj_wpAddToObjUseList(WPObject *somSelf, PUSEITEM pUseItem);
/* Unlinks without freeing. If an override keeps a view's item in the list, the view stays open. */
BOOL     wpobj_wpDeleteFromObjUseList(WPObject *somSelf, PUSEITEM pUseItem);
/* To walk the list, pass the item last returned; once that item has been removed, the walk ends
   with null. */
PUSEITEM wpobj_wpFindUseItem(WPObject *somSelf, ULONG type, PUSEITEM pCurrentItem);
BOOL     wpobj_wpAddSettingsPages(WPObject *somSelf, HWND hwndNotebook);
ULONG    wpobj_wpInsertSettingsPage(WPObject *somSelf, HWND hwndNotebook, PPAGEINFO ppageinfo);
MRESULT  wpobj_wpDragOver(WPObject *somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo);
MRESULT  wpobj_wpDrop(WPObject *somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo, PDRAGITEM pdrgItem);
BOOL     wpobj_wpMoveObject(WPObject *somSelf, WPFolder *Folder);
WPObject *wpobj_wpCopyObject(WPObject *somSelf, WPFolder *Folder, BOOL fLock);
WPObject *wpobj_wpCreateShadowObject(WPObject *somSelf, WPFolder *Folder, BOOL fLock);
ULONG    wpobj_wpDelete(WPObject *somSelf, ULONG fConfirmations);
WPFolder *wpobj_wpQueryFolder(WPObject *somSelf);
BOOL     wpobj_wpSetObjectID(WPObject *somSelf, PCSZ pszObjectID);
PSZ      wpobj_wpQueryObjectID(WPObject *somSelf);
ULONG    wpobj_wpQueryHandle(WPObject *somSelf);

/* ---- M_WPObject -------------------------------------------------------- */

PSZ      wpobjcls_wpclsQueryTitle(M_WPObject *somSelf);
HPOINTER wpobjcls_wpclsQueryIcon(M_WPObject *somSelf);
ULONG    wpobjcls_wpclsQueryIconData(M_WPObject *somSelf, PICONINFO pIconInfo);
void     wpobjcls_wpclsInitData(M_WPObject *somSelf);
void     wpobjcls_wpclsUnInitData(M_WPObject *somSelf);
ULONG    wpobjcls_wpclsQueryStyle(M_WPObject *somSelf);
ULONG    wpobjcls_wpclsQueryDefaultView(M_WPObject *somSelf);

/* ---- WPFolder, M_WPFolder ---------------------------------------------- */

HWND    wpfld_wpOpen(WPFolder *somSelf, HWND hwndCnr, ULONG ulView, ULONG param);
/* One unsuitable item refuses the whole drag. */
MRESULT wpfld_wpDragOver(WPFolder *somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo);
/* Handles a single item and repeats the style and containment checks, so it does not depend on an
   earlier wpDragOver. */
MRESULT wpfld_wpDrop(WPFolder *somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo, PDRAGITEM pdrgItem);
ULONG   wpfld_wpDelete(WPFolder *somSelf, ULONG fConfirmations);
BOOL    wpfld_wpAddSettingsPages(WPFolder *somSelf, HWND hwndNotebook);
WPObject *wpfld_wpCopyObject(WPFolder *somSelf, WPFolder *Folder, BOOL fLock);   /* foldercopy.cpp */
BOOL    wpfld_wpSaveState(WPFolder *somSelf);                          /* folderstate.cpp */
BOOL    wpfld_wpRestoreState(WPFolder *somSelf, ULONG ulReserved);

/* WPDesktop: the lock-up (lockup.cpp). */
BOOL wpdsk_wpAddSettingsPages(WPFolder *somSelf, HWND hwndNotebook);
/* Installed by the WPDesktop class alone; ordinary folders keep the inherited method. */
BOOL wpdsk_wpModifyPopupMenu(WPFolder *somSelf, HWND hwndMenu, HWND hwndCnr, ULONG iPosition);
BOOL wpdsk_wpMenuItemSelected(WPFolder *somSelf, HWND hwndFrame, ULONG ulMenuId);

PSZ   wpfldcls_wpclsQueryTitle(M_WPFolder *somSelf);
/* The desktop's style replaces the inherited class style instead of adding to it. */
ULONG wpfldcls_wpclsQueryStyle(M_WPFolder *somSelf);
/* OPEN_DEFAULT on a folder resolves through this to OPEN_CONTENTS. */
ULONG wpfldcls_wpclsQueryDefaultView(M_WPFolder *somSelf);

/* ---- WPShadow: an object that stands for another ---------------------- */

typedef SOMAny WPShadow;

typedef struct WPShadowClassDataStructure {
    SOMClass *classObject;
} WPShadowClassDataStructure;

typedef struct WPShadowCClassDataStructure {
    somMethodTabs parentMtab;
    somDToken     instanceDataToken;
} WPShadowCClassDataStructure;

extern WPShadowClassDataStructure  WPShadowClassData;
extern WPShadowCClassDataStructure WPShadowCClassData;

SOMClass *WPShadowNewClass(LONG major, LONG minor);

namespace wps {
/* The handle of the object a shadow stands for; 0 for other objects. */
ULONG shadowLink(WPObject *obj);
void  setShadowLink(WPShadow *shadow, ULONG handle);
}

#endif /* WPS_PROCS_H */
