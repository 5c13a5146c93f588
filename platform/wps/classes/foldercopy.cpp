/*
** foldercopy.cpp: a folder's copy holds a copy of each of its contents.
** Each object inside is asked through its own wpCopyObject, as it would
** be if it were copied alone; when one refuses, nothing of the copy stays.
** The copy and all it holds reach the home in one transaction, so that no
** ending leaves a copy in part.
*/
#include "calls.h"
#include "procs.h"
#include "wps/host/shellcore.h"

using namespace wps;


WPObject *wpfld_wpCopyObject(WPFolder *somSelf, WPFolder *Folder, BOOL fLock) {
    /* A folder cannot hold a copy of itself. */
    if (isFolder(Folder) && isWithin(Folder, somSelf)) return nullptr;
    ShellCore *shell = ShellCore::active();
    if (shell == nullptr) return WPS_PARENT(WPFolderCClassData, WPObject, wpCopyObject)(somSelf, Folder, fLock);
    std::vector<WPObject *> contents = shell->contents(somSelf);
    ShellCore::Creations together(*shell);
    WPObject *copy = WPS_PARENT(WPFolderCClassData, WPObject, wpCopyObject)(somSelf, Folder, fLock);
    if (copy == nullptr) return nullptr;
    for (WPObject *inner : contents) {
        if (WPS_CALL(WPObject, wpCopyObject, inner, copy, fLock) == nullptr) {
            shell->discardTree(copy);
            return nullptr;
        }
    }
    return together.commit() ? copy : nullptr;
}
