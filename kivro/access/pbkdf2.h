/*
** pbkdf2.h: PBKDF2-HMAC-SHA-256, the slow salted one-way function of the
** password verifier.
**
** kivro_Pbkdf2Sha256 gives the same bytes as the standard construction
** (and as the crypto library's own PKCS5_PBKDF2_HMAC with SHA-256) but does
** each iteration as two bare SHA-256 compressions on prepared blocks, so
** that the cost of a verifier is the cost of the hashing and nothing else.
** Built with KIVRO_PBKDF2_FALLBACK, or against a crypto library without
** the low-level SHA-256 interface, it is the library's PBKDF2 instead.
*/
#ifndef KIVRO_ACCESS_PBKDF2_H
#define KIVRO_ACCESS_PBKDF2_H

#include "pmtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Derives cbOut bytes into out from the password and the salt with the
** given number of iterations.  TRUE on success.  FALSE, with out left
** alone, when iterations is 0, a pointer is null while its length is not
** 0, or iterations or a length exceeds INT_MAX; FALSE with out zeroed
** when the crypto library fails.  cbOut 0 succeeds and writes nothing. */
BOOL kivro_Pbkdf2Sha256(const BYTE *password, size_t cbPassword, const BYTE *salt,
                        size_t cbSalt, ULONG iterations, BYTE *out, size_t cbOut);

/* The same through the crypto library's PKCS5_PBKDF2_HMAC, with the same
** argument checks: the yardstick for tests and measurements. */
BOOL kivro_Pbkdf2Sha256Reference(const BYTE *password, size_t cbPassword, const BYTE *salt,
                                 size_t cbSalt, ULONG iterations, BYTE *out, size_t cbOut);

/* TRUE when kivro_Pbkdf2Sha256 was built on the bare compressions, FALSE
** when it is the library's PBKDF2. */
BOOL kivro_Pbkdf2Sha256Direct(void);

#ifdef __cplusplus
}
#endif

#endif /* KIVRO_ACCESS_PBKDF2_H */
