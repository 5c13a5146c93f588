/*
** folder.cpp: how a Kivro folder acts on its lock state inside the shell:
** a locked folder asks for its password before any view opens, offers
** "~Lock access" or "~Unlock access" in its pop-up menu, refuses every drop,
** and an "Always locked" folder locks again when its last view closes.
*/
#include "access/access.h"
#include "res/kivrores.h"

/* The drag answer of a locked folder: never drop, no operation. */
#define KIVRO_NEVERDROP MRFROM2SHORT(DOR_NEVERDROP, 0)

BOOL kivro_wpModifyPopupMenu(Kivro *somSelf, HWND hwndMenu, HWND hwndCnr, ULONG iPosition)
{
    KivroInfo *somThis = KivroGetData(somSelf);

    KivroMethodDebug("Kivro", "kivro_wpModifyPopupMenu");
    if (!_somIsA(somSelf, WPDesktopClassData.classObject))
        _wpInsertPopupMenuItems(somSelf, hwndMenu, iPosition, kivro_hmod,
                                somThis->fLocked ? IDM_UNLOCKMENU : IDM_LOCKMENU, 0);
    return Kivro_parent(WPObject, wpModifyPopupMenu)(somSelf, hwndMenu, hwndCnr, iPosition);
}

BOOL kivro_wpMenuItemSelected(Kivro *somSelf, HWND hwndFrame, ULONG ulMenuId)
{
    KivroMethodDebug("Kivro", "kivro_wpMenuItemSelected");
    switch (ulMenuId) {
    case IDM_LOCK:
        _LockF(somSelf);
        _wpClose(somSelf);
        return TRUE;
    case IDM_UNLOCK:
        if (_AskPassword(somSelf) == 1)
            _UnLockF(somSelf);
        return Kivro_parent(WPObject, wpMenuItemSelected)(somSelf, hwndFrame, ulMenuId);
    default:
        return Kivro_parent(WPObject, wpMenuItemSelected)(somSelf, hwndFrame, ulMenuId);
    }
}

HWND kivro_wpOpen(Kivro *somSelf, HWND hwndCnr, ULONG ulView, ULONG param)
{
    KivroInfo *somThis = KivroGetData(somSelf);
    HWND hwndView;

    KivroMethodDebug("Kivro", "kivro_wpOpen");
    if (somThis->fLocked == 0)
        return Kivro_parent(WPObject, wpOpen)(somSelf, hwndCnr, ulView, param);

    if (_AskPassword(somSelf) != 1)
        return NULLHANDLE;
    _UnLockF(somSelf);
    hwndView = Kivro_parent(WPObject, wpOpen)(somSelf, hwndCnr, ulView, param);
    WinSetFocus(HWND_DESKTOP, hwndView);
    return hwndView;
}

BOOL kivro_wpDeleteFromObjUseList(Kivro *somSelf, PUSEITEM pUseItem)
{
    KivroInfo *somThis = KivroGetData(somSelf);
    BOOL rc;

    KivroMethodDebug("Kivro", "kivro_wpDeleteFromObjUseList");
    if (somThis->fCloseLock == 0 || pUseItem == NULL || pUseItem->type != USAGE_OPENVIEW)
        return Kivro_parent(WPObject, wpDeleteFromObjUseList)(somSelf, pUseItem);

    /* Judged after this view's own item has left the list. */
    rc = Kivro_parent(WPObject, wpDeleteFromObjUseList)(somSelf, pUseItem);
    if (_wpFindUseItem(somSelf, USAGE_OPENVIEW, NULL) == NULL)
        _LockF(somSelf);
    return rc;
}

MRESULT kivro_wpDragOver(Kivro *somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo)
{
    KivroInfo *somThis = KivroGetData(somSelf);

    KivroMethodDebug("Kivro", "kivro_wpDragOver");
    if (somThis->fLocked == 1)
        return KIVRO_NEVERDROP;
    return Kivro_parent(WPObject, wpDragOver)(somSelf, hwndCnr, pdrgInfo);
}
