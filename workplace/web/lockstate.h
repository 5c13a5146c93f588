/*
** lockstate.h: whether an object is locked, as its class says: the access
** record that the class's own query hands out (QueryInfo of Kivro and its
** subclasses, found by name through the object model like any caller of
** a class's method finds it).  A title's text says nothing of it: a
** folder may be titled with a "<Private>" line of its own.
*/
#ifndef WORKPLACE_WEB_LOCKSTATE_H
#define WORKPLACE_WEB_LOCKSTATE_H

#include "wpobject.h"

namespace workplace::web {

/* False for an object of a class that keeps no lock. */
bool lockedByItsClass(WPObject *obj);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_LOCKSTATE_H */
