/*
** wpfolder.h: the shell's folder classes WPFolder and M_WPFolder, and the
** desktop class WPDesktop (a folder).  They add no methods of their own that
** class libraries call; their class-data records hold the class object.
*/
#ifndef WPFOLDER_H
#define WPFOLDER_H

#include "wpobject.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef SOMAny M_WPFolder;
typedef SOMAny WPDesktop;

typedef struct WPFolderClassDataStructure {
    SOMClass *classObject;
} WPFolderClassDataStructure;

typedef struct WPFolderCClassDataStructure {
    somMethodTabs parentMtab;
    somDToken     instanceDataToken;
} WPFolderCClassDataStructure;

extern PLATFORM_API WPFolderClassDataStructure   WPFolderClassData;
extern PLATFORM_API WPFolderCClassDataStructure  WPFolderCClassData;
extern PLATFORM_API WPFolderClassDataStructure   M_WPFolderClassData;
extern PLATFORM_API WPFolderCClassDataStructure  M_WPFolderCClassData;
extern PLATFORM_API WPFolderClassDataStructure   WPDesktopClassData;
extern PLATFORM_API WPFolderCClassDataStructure  WPDesktopCClassData;

/* Build the class (once) and return its class object; the version asked
** for must be major 0 or 1 and minor at most 2. */
PLATFORM_API SOMClass *WPFolderNewClass(LONG major, LONG minor);
PLATFORM_API SOMClass *M_WPFolderNewClass(LONG major, LONG minor);
PLATFORM_API SOMClass *WPDesktopNewClass(LONG major, LONG minor);

#ifdef __cplusplus
}
#endif

#endif /* WPFOLDER_H */
