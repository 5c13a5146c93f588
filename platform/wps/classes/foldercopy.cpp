/*
** foldercopy.cpp: a folder's copy holds a copy of each of its contents.
** Each object inside is asked through its own wpCopyObject, as it would
** be if it were copied alone; when one refuses, nothing of the copy stays.
*/
#include "calls.h"
#include "procs.h"
#include "wps/host/shellcore.h"

using namespace wps;


WPObject *wpfld_wpCopyObject(WPFolder *somSelf, WPFolder *Folder, BOOL fLock) {
    /* A folder cannot hold a copy of itself. */
    if (isFolder(Folder) && isWithin(Folder, somSelf)) return nullptr;
    ShellCore *shell = ShellCore::active();
    std::vector<WPObject *> contents;
    if (shell != nullptr) contents = shell->contents(somSelf);
    WPObject *copy = WPS_PARENT(WPFolderCClassData, WPObject, wpCopyObject)(somSelf, Folder, fLock);
    if (copy == nullptr || shell == nullptr) return copy;
    for (WPObject *inner : contents) {
        if (WPS_CALL(WPObject, wpCopyObject, inner, copy, fLock) == nullptr) {
            shell->discardTree(copy);
            return nullptr;
        }
    }
    return copy;
}
