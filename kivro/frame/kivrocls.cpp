/*
** kivrocls.cpp: the class-level behaviour of Kivro, carried by its
** metaclass M_Kivro: the class title and icon, where the icon lies, and the
** module handle through which every resource of the library is loaded.
*/
#include <stddef.h>
#include <string.h>

#include "kivro.h"
#include "access/access.h"
#include "basedos.h"
#include "res/kivrores.h"

HMODULE  kivro_hmod;
HPOINTER kivro_hptrIcon;

static CHAR kivro_szTitle[] = "Kivro";
static const char kivro_szModule[] = "Kivro";

#define KIVRO_FAILNAME_SIZE 100

/* ICONINFO up to and including resid: the part this class fills. */
#define KIVRO_ICONINFO_FILLED offsetof(ICONINFO, cbIconData)

PSZ kivrocls_wpclsQueryTitle(M_Kivro *somSelf)
{
    (void)somSelf;
    KivroMethodDebug("M_Kivro", "kivrocls_wpclsQueryTitle");
    return kivro_szTitle;
}

HPOINTER kivrocls_wpclsQueryIcon(M_Kivro *somSelf)
{
    ICONINFO iconInfo;

    KivroMethodDebug("M_Kivro", "kivrocls_wpclsQueryIcon");
    memset(&iconInfo, 0, sizeof(iconInfo));
    iconInfo.cb = sizeof(ICONINFO);
    _wpclsQueryIconData(somSelf, &iconInfo);
    kivro_hptrIcon = WinLoadPointer(HWND_DESKTOP, iconInfo.hmod, iconInfo.resid);
    return kivro_hptrIcon;
}

ULONG kivrocls_wpclsQueryIconData(M_Kivro *somSelf, PICONINFO pIconInfo)
{
    (void)somSelf;
    KivroMethodDebug("M_Kivro", "kivrocls_wpclsQueryIconData");
    if (pIconInfo == NULL || pIconInfo->cb == 0)
        return KIVRO_ICONINFO_FILLED;
    if (pIconInfo->cb < KIVRO_ICONINFO_FILLED)
        return 0;
    pIconInfo->fFormat = ICON_RESOURCE;
    pIconInfo->pszFileName = NULL;
    pIconInfo->hmod = kivro_hmod;
    pIconInfo->resid = ID_KIVROICON;
    return KIVRO_ICONINFO_FILLED;
}

void kivrocls_wpclsInitData(M_Kivro *somSelf)
{
    CHAR szFailName[KIVRO_FAILNAME_SIZE];

    KivroMethodDebug("M_Kivro", "kivrocls_wpclsInitData");
    DosLoadModule(szFailName, sizeof(szFailName), kivro_szModule, &kivro_hmod);
    M_Kivro_parent(M_WPObject, wpclsInitData)(somSelf);
}

void kivrocls_wpclsUnInitData(M_Kivro *somSelf)
{
    KivroMethodDebug("M_Kivro", "kivrocls_wpclsUnInitData");
    WinDestroyPointer(kivro_hptrIcon);
    kivro_ForgetDefaultVerifier();
    DosFreeModule(kivro_hmod);
    M_Kivro_parent(M_WPObject, wpclsUnInitData)(somSelf);
}
