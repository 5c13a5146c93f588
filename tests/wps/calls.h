/*
** calls.h: the shell's methods called the way a client calls them,
** resolved through the class-data tokens, and the readers every shell
** test uses.
*/
#ifndef TESTS_WPS_CALLS_H
#define TESTS_WPS_CALLS_H

#include <string>

#include "wpobject.h"
#include "somcall.hpp"

inline std::string titleOf(WPObject *obj) { return SOM_RESOLVE(WPObject, wpQueryTitle, obj)(obj); }
inline ULONG styleOf(WPObject *obj) { return SOM_RESOLVE(WPObject, wpQueryStyle, obj)(obj); }
inline ULONG handleOf(WPObject *obj) { return SOM_RESOLVE(WPObject, wpQueryHandle, obj)(obj); }
inline WPFolder *folderOf(WPObject *obj) { return SOM_RESOLVE(WPObject, wpQueryFolder, obj)(obj); }

#endif
