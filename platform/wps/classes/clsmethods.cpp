/*
** clsmethods.cpp: the class methods of M_WPObject, which every class of
** the shell (and of a class library, unless it overrides them) answers on
** its class object: title, icon, initial style and default view, and the
** set-up and tear-down of what a class keeps for its life.
*/
#include <cstddef>

#include "classbuild.h"
#include "procs.h"
#include "wps/host/ui.h"

namespace {

char kObjectTitle[] = "Object";
char kShadowTitle[] = "Shadow";
char kDataFileTitle[] = "Data file";

/* ICONINFO up to and including resid: the part a class fills. */
constexpr ULONG kIconInfoFilled = offsetof(ICONINFO, cbIconData);

} // namespace

PSZ wpobjcls_wpclsQueryTitle(M_WPObject *somSelf) {
    SOMClass *shadow = wps::publishedClass(wps::asClassData(WPShadowClassData));
    if (shadow != nullptr && WPS_CALL(SOMClass, somDescendedFrom, somSelf, shadow))
        return kShadowTitle;
    if (wps::isDataFileClass(somSelf)) return kDataFileTitle;
    return kObjectTitle;
}

/* The shell's classes bring no icon handle of their own. */
HPOINTER wpobjcls_wpclsQueryIcon(M_WPObject *) { return NULLHANDLE; }

/* A null structure or a cb of 0 asks for the size; a structure too small
** for the filled part is left alone and answered with 0. */
ULONG wpobjcls_wpclsQueryIconData(M_WPObject *somSelf, PICONINFO pIconInfo) {
    if (pIconInfo == nullptr || pIconInfo->cb == 0) return kIconInfoFilled;
    if (pIconInfo->cb < kIconInfoFilled) return 0;
    /* A data file has one of the shell's own module; the others none. */
    bool dataFile = wps::isDataFileClass(somSelf);
    pIconInfo->fFormat = dataFile ? ICON_RESOURCE : ICON_CLEAR;
    pIconInfo->pszFileName = nullptr;
    pIconInfo->hmod = dataFile ? wps::kShellModule : NULLHANDLE;
    pIconInfo->resid = dataFile ? wps::kDataFileIconId : 0;
    return kIconInfoFilled;
}

void wpobjcls_wpclsInitData(M_WPObject *) {}

void wpobjcls_wpclsUnInitData(M_WPObject *) {}

ULONG wpobjcls_wpclsQueryStyle(M_WPObject *) { return 0; }

/* A data file opens on its contents. */
ULONG wpobjcls_wpclsQueryDefaultView(M_WPObject *somSelf) {
    return wps::isDataFileClass(somSelf) ? wps::kDataView : OPEN_SETTINGS;
}
