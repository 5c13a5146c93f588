/*
** verifier.h: the verifier text of a sealed password.  A random salt and a
** slow salted digest of the normalised password (PBKDF2-HMAC-SHA-256), the
** salt as 32 lower-case hexadecimal digits, a colon, the digest as 64.
** Internal to the class library.
*/
#ifndef KIVRO_ACCESS_VERIFIER_H
#define KIVRO_ACCESS_VERIFIER_H

#include "pmtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KIVRO_SALT_SIZE        16
#define KIVRO_DIGEST_SIZE      32
#define KIVRO_VERIFIER_LENGTH  97   /* characters of the text */
#define KIVRO_VERIFIER_SIZE    98   /* with its terminator */
#define KIVRO_VERIFIER_COLON   32   /* offset of the colon */

/* Rounds of the digest.  Every stored verifier was made with this count and
** is checked with it: changing it makes every sealed password fail. */
#define KIVRO_VERIFIER_ITERATIONS 600000

/* A new salt from the random source; FALSE when the source failed. */
BOOL kivro_MakeSalt(BYTE salt[KIVRO_SALT_SIZE]);

/* The digest of a password's bytes with a salt, KIVRO_VERIFIER_ITERATIONS
** rounds; FALSE when it could not be computed. */
BOOL kivro_Digest(const BYTE *pbPassword, size_t cbPassword,
                  const BYTE salt[KIVRO_SALT_SIZE], BYTE digest[KIVRO_DIGEST_SIZE]);

/* PBKDF2-HMAC-SHA-256 with any salt, round count and output size: the
** function under kivro_Digest, for checking it against published values. */
BOOL kivro_DigestRounds(const BYTE *pbPassword, size_t cbPassword,
                        const BYTE *pbSalt, size_t cbSalt, ULONG ulRounds,
                        BYTE *pbOut, size_t cbOut);

/* Writes the verifier text of a salt and digest, terminator included. */
void kivro_FormatVerifier(const BYTE salt[KIVRO_SALT_SIZE], const BYTE digest[KIVRO_DIGEST_SIZE],
                          char out[KIVRO_VERIFIER_SIZE]);

/* TRUE when the text has exactly the verifier layout. */
BOOL kivro_IsVerifier(const char *pszText);

/* The salt of a verifier text; FALSE, salt untouched, for any other text. */
BOOL kivro_ParseSalt(const char *pszVerifier, BYTE salt[KIVRO_SALT_SIZE]);

/* TRUE when two texts are equal.  Texts of one length are compared in a
** time that does not depend on where they differ. */
BOOL kivro_TextsEqual(const char *pszA, const char *pszB);

#ifdef __cplusplus
}
#endif

#endif /* KIVRO_ACCESS_VERIFIER_H */
