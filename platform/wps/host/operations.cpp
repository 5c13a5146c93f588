/*
** operations.cpp: what the shell does with an object as a whole: move,
** copy, shadow, delete, and the drag answers of a plain object.  Each is
** refused when the object's style forbids it (OBJSTYLE_NOMOVE, NOCOPY,
** NOLINK, NODELETE); a plain object accepts no drop.
**
** wpDelete answers 1 when the object is gone and 0 when it refused; the
** caller must not touch a deleted object again.  A folder goes with all it
** holds, or nothing of it goes.
*/
#include "actions.h"
#include "wps/classes/calls.h"
#include "wps/classes/procs.h"
#include "shellcore.h"

using namespace wps;

/* Moves the object into Folder; refused for NOMOVE, for a target that is
** not a folder, and for the object itself or one of its own folders. */
BOOL wpobj_wpMoveObject(WPObject *somSelf, WPFolder *Folder) {
    if (!isFolder(Folder)) return FALSE;
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NOMOVE) return FALSE;
    if (isWithin(Folder, somSelf)) return FALSE;
    if (folderOf(somSelf) == Folder) return TRUE;
    if (ShellCore *shell = ShellCore::active()) {
        shell->placeIn(somSelf, Folder);
    } else {
        ObjectCore &core = coreOf(somSelf);
        std::lock_guard guard(core.lock);
        core.folder = Folder;
    }
    WPS_CALL(WPObject, wpSaveDeferred, somSelf);
    return TRUE;
}

WPObject *wpobj_wpCopyObject(WPObject *somSelf, WPFolder *Folder, BOOL) {
    if (!isFolder(Folder)) return nullptr;
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NOCOPY) return nullptr;
    ShellCore *shell = ShellCore::active();
    return shell != nullptr ? shell->copyOf(somSelf, Folder) : nullptr;
}

WPObject *wpobj_wpCreateShadowObject(WPObject *somSelf, WPFolder *Folder, BOOL) {
    if (!isFolder(Folder)) return nullptr;
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NOLINK) return nullptr;
    ShellCore *shell = ShellCore::active();
    return shell != nullptr ? shell->shadowOf(somSelf, Folder) : nullptr;
}

/* The shell deletes the object, a folder with all it holds, or nothing.
** With a confirmation asked for (the menu's "~Delete..."), the person says
** first, and is told why when it is refused; without (a program, a
** script), it goes at once. */
ULONG wpobj_wpDelete(WPObject *somSelf, ULONG fConfirmations) {
    bool ask = (fConfirmations & (CONFIRM_DELETE | CONFIRM_DELETEFOLDER)) != 0;
    ShellCore *shell = ShellCore::active();
    if (shell == nullptr) return 0;
    WPObject *one[] = {somSelf};
    if (ask && !confirmDelete(one)) return 0;
    if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NODELETE) return 0;
    if (shell->deleteTree(somSelf)) return 1;
    if (ask) tellRefusal(somSelf, shell->takeRefusal());
    return 0;
}

/* Nothing can be dropped on a plain object. */
MRESULT wpobj_wpDragOver(WPObject *, HWND, PDRAGINFO) {
    return MRFROM2SHORT(DOR_NEVERDROP, 0);
}

MRESULT wpobj_wpDrop(WPObject *, HWND, PDRAGINFO, PDRAGITEM) { return MRFROMLONG(FALSE); }
