/*
** actions.h: what a person does to objects, one path for every way it is
** asked for (a command, a menu item and its dialog, a drop): creating,
** renaming, moving, copying, linking, deleting and dropping.  Nothing
** enters a folder that would not take it as a drop: each is asked of the
** target's wpDragOver first, as a drag of that one object alone.
*/
#ifndef WPS_ACTIONS_H
#define WPS_ACTIONS_H

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell.h"

namespace wps {

class ShellCore;

/* Shell::create's path (see shell.h); `fill` gives the new object what
** it holds before its first save (a data file's contents). */
WPObject *createObject(ShellCore &core, std::string_view className, std::string_view setup,
                       WPFolder *folder, CreateRefusal *why, std::string_view title,
                       const std::function<void(WPObject *)> &fill = {});
/* wpOpen as the person asks it, through the running shell's open
** (ShellCore::open) when there is one. */
HWND openObject(WPObject *obj, HWND hwndCnr, ULONG view);
/* Refused by the object's style (NORENAME). */
bool renameObject(WPObject *obj, std::string_view title);
/* The target's answer to a drag of the objects by the operation. */
DragResult askDrop(std::span<WPObject *const> objects, WPObject *target, USHORT operation);
/* True when the folder answers a drag of the one object with DOR_DROP. */
bool takesDrop(WPFolder *folder, WPObject *obj, USHORT operation);
bool moveObject(WPObject *obj, WPFolder *folder);
WPObject *copyObject(WPObject *obj, WPFolder *folder);
WPObject *shadowObject(WPObject *obj, WPFolder *folder);

/* Shell::drag's path: a source that may not be dragged ends the drag
** before the target is asked; the target's wpDragOver decides and its
** wpDrop takes each item.  A drop refused sounds the alarm. */
DragResult dragObjects(std::span<WPObject *const> objects, WPObject *target, USHORT operation);

/* A drop of several objects on a target, each asked of it as a drag of it
** alone and dropped when it takes it; those refused stay where they are,
** and the alarm sounds once when any was.  The number dropped. */
size_t dropEach(std::span<WPObject *const> objects, WPObject *target, USHORT operation);

/* The person's say before a delete: the whole of each tree is checked
** first (as the delete itself checks it); a refusal is named in a message
** box and nothing is asked; otherwise a Yes/No box (No the default) names
** the object, or the count, and how many objects would go.  True when the
** answer was Yes; nothing has been deleted yet. */
bool confirmDelete(std::span<WPObject *const> objects);
/* Tells the person why a delete was refused. */
void tellRefusal(WPObject *obj, const Shell::Refusal &why);

/* How messages name an object: its title's first line. */
std::string nameOf(WPObject *obj);
/* Whom a dialog run for the object is for, in words a front end describes
** it by ("For the folder Letters", "For the desktop"). */
std::string subjectOf(WPObject *obj);
/* wpMenuItemSelected as the person chose the item, from whichever menu:
** the dialogs the command runs are the object's (pm::DialogSubject). */
BOOL selectMenuItem(WPObject *obj, HWND hwndFrame, ULONG id);
/* The operation's words for a drag answer that refuses, for a status line
** ("Letters takes nothing dropped on it"). */
std::string refusalText(WPObject *target, USHORT answer);

} // namespace wps

#endif /* WPS_ACTIONS_H */
