/*
** calls.h: the shell's methods called the way a client calls them,
** resolved through the class-data tokens, and the readers every shell
** test uses.
*/
#ifndef TESTS_WPS_CALLS_H
#define TESTS_WPS_CALLS_H

#include <string>

#include "wpobject.h"

#define WP_CALL(cls, method, obj) \
    ((somTD_##cls##_##method *)somResolve((obj), cls##ClassData.method))

inline std::string titleOf(WPObject *obj) { return WP_CALL(WPObject, wpQueryTitle, obj)(obj); }
inline ULONG styleOf(WPObject *obj) { return WP_CALL(WPObject, wpQueryStyle, obj)(obj); }
inline ULONG handleOf(WPObject *obj) { return WP_CALL(WPObject, wpQueryHandle, obj)(obj); }
inline WPFolder *folderOf(WPObject *obj) { return WP_CALL(WPObject, wpQueryFolder, obj)(obj); }

#endif
