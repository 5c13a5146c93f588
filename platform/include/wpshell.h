/*
** wpshell.h: the shell's entry points for programs: registering object
** classes and letting one class take the place of another.  Both are kept
** in the system profile of the shell's home and take effect at the next
** start of the shell.
*/
#ifndef WPSHELL_H
#define WPSHELL_H

#include "pmtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the module and checks that it builds the class; FALSE when it
** does not or the profile cannot be written. */
BOOL WinRegisterObjectClass(PCSZ pszClassName, PCSZ pszModName);
BOOL WinDeRegisterObjectClass(PCSZ pszClassName);
/* fReplace TRUE: pszNewClass takes the place of pszOldClass; FALSE: undo
** that replacement.  FALSE when the request cannot be honoured. */
BOOL WinReplaceObjectClass(PCSZ pszOldClass, PCSZ pszNewClass, BOOL fReplace);

#ifdef __cplusplus
}
#endif

#endif /* WPSHELL_H */
