/*
** lockstate.h: whether an object is locked, as its class says: the access
** record that the class's own query hands out (QueryInfo of Kivro and its
** subclasses, found by name through the object model like any caller of
** a class's method finds it).  What `list` and the browser desktop show
** of a lock both come from here, and what the lock-up closes.
*/
#ifndef WORKPLACE_LOCKSTATE_H
#define WORKPLACE_LOCKSTATE_H

#include "wpfolder.h"

namespace workplace {

/* False for an object of a class that keeps no lock (a plain folder is
** never locked), whatever its title says: a folder may be titled with a
** "<Private>" line of its own.  Only an object of the lockable class
** whose query cannot be found is judged by the line the lock adds below
** its title. */
bool lockedByItsClass(WPObject *obj);
/* Whether the object locks itself again whenever its last view closes
** ("Always locked"), as its class's record says; false for any other. */
bool alwaysLockedByItsClass(WPObject *obj);

/* The folder itself, or the nearest folder it is in, that is locked; null
** when none is. */
WPFolder *lockedAround(WPFolder *folder);

} // namespace workplace

#endif /* WORKPLACE_LOCKSTATE_H */
