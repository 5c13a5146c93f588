/*
** calls.h: how the shell calls a method.  Check the object against the
** class that introduced the method, resolve the method's token from that
** class's class data, call.  Parent implementations come through a class's
** parent method table.  Every call the shell makes, on objects and on class
** objects alike, goes this way, so that the overrides of a class library
** (or of a subclass of it) are honoured.
*/
#ifndef WPS_CALLS_H
#define WPS_CALLS_H

#include "somcall.hpp"
#include "wpfolder.h"

/* WPS_CALL(WPObject, wpSetTitle, obj, "Letters") */
#define WPS_CALL(cls, method, ...) SOM_CALL(cls, method, __VA_ARGS__)

/* WPS_PARENT(WPFolderCClassData, WPObject, wpOpen)(obj, hwndCnr, view, param) */
#define WPS_PARENT(ccd, cls, method)                                                       \
    (reinterpret_cast<somTD_##cls##_##method *>(                                           \
        somParentResolve((ccd).parentMtab, cls##ClassData.method)))

#endif /* WPS_CALLS_H */
