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

#include <utility>

#include "wpfolder.h"

namespace wps {

inline somMethodPtr resolveChecked(SOMObject *obj, SOMClass *introducer, somMToken token,
                                   const char *file, int line) {
    somTestCls(obj, introducer, file, line);
    return somResolve(obj, token);
}

template <class F, class... A>
auto invoke(SOMClass *introducer, somMToken token, const char *file, int line, SOMObject *obj,
            A &&...args) {
    auto *proc = reinterpret_cast<F *>(resolveChecked(obj, introducer, token, file, line));
    return proc(obj, std::forward<A>(args)...);
}

} // namespace wps

/* WPS_CALL(WPObject, wpSetTitle, obj, "Letters") */
#define WPS_CALL(cls, method, ...)                                                         \
    ::wps::invoke<somTD_##cls##_##method>(cls##ClassData.classObject, cls##ClassData.method, \
                                          __FILE_NAME__, __LINE__, __VA_ARGS__)

/* WPS_PARENT(WPFolderCClassData, WPObject, wpOpen)(obj, hwndCnr, view, param) */
#define WPS_PARENT(ccd, cls, method)                                                       \
    (reinterpret_cast<somTD_##cls##_##method *>(                                           \
        somParentResolve((ccd).parentMtab, cls##ClassData.method)))

#endif /* WPS_CALLS_H */
