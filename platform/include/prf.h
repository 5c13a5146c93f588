/*
** prf.h: the profiles.  HINI_USERPROFILE and HINI_SYSTEMPROFILE name the
** user's and the system's profile in the shell's home; HINI_PROFILE reads
** from both (user first) and writes to the user profile.
*/
#ifndef PRF_H
#define PRF_H

#include "pmtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HINI_PROFILE       ((HINI)0)
#define HINI_USERPROFILE   ((HINI)0xFFFFFFFFu)
#define HINI_SYSTEMPROFILE ((HINI)0xFFFFFFFEu)

/* Copies at most *pulBufferMax bytes of the value into pBuffer and sets
** *pulBufferMax to the number copied.  FALSE when the entry is absent. */
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferMax);
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);
/* Writes the value; a null pData deletes the key, a null pszKey the whole
** application.  FALSE when the profile cannot be written. */
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void *pData, ULONG cchDataLen);
/* A zero-terminated text value: pszDefault when absent. */
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                            PVOID pBuffer, ULONG cchBufferMax);
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

#ifdef __cplusplus
}
#endif

#endif /* PRF_H */
