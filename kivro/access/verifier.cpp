/*
** verifier.cpp: making, writing, reading and comparing verifier texts.
*/
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "access/pbkdf2.h"
#include "access/verifier.h"

// Turns a salt and a slow digest into one line of text and reads the salt back out of it. A
// candidate is checked by digesting it with the salt parsed from the stored text, formatting the
// result the same way and comparing the two texts whole. Writer and parser must therefore agree on
// these lower-case digits.
static const char kivro_achHex[] = "0123456789abcdef";

BOOL kivro_MakeSalt(BYTE salt[KIVRO_SALT_SIZE])
{
    // RAND_bytes can also fail with -1, which would count as true if returned directly.
    return RAND_bytes(salt, KIVRO_SALT_SIZE) == 1 ? TRUE : FALSE;
}

BOOL kivro_DigestRounds(const BYTE *pbPassword, size_t cbPassword,
                        const BYTE *pbSalt, size_t cbSalt, ULONG ulRounds,
                        BYTE *pbOut, size_t cbOut)
{
    // The derivation reports success for an empty output, so that case is refused here.
    if (cbOut == 0)
        return FALSE;
    return kivro_Pbkdf2Sha256(pbPassword, cbPassword, pbSalt, cbSalt, ulRounds, pbOut, cbOut);
}

BOOL kivro_Digest(const BYTE *pbPassword, size_t cbPassword,
                  const BYTE salt[KIVRO_SALT_SIZE], BYTE digest[KIVRO_DIGEST_SIZE])
{
    return kivro_DigestRounds(pbPassword, cbPassword, salt, KIVRO_SALT_SIZE,
                              KIVRO_VERIFIER_ITERATIONS, digest, KIVRO_DIGEST_SIZE);
}

/* Two digits per byte, high half first. */
static char *kivro_PutHex(char *pch, const BYTE *pb, size_t cb)
{
    for (size_t i = 0; i < cb; i++) {
        *pch++ = kivro_achHex[pb[i] >> 4];
        *pch++ = kivro_achHex[pb[i] & 0x0F];
    }
    // The end position lets the caller append the colon, the digest or the terminator.
    return pch;
}

void kivro_FormatVerifier(const BYTE salt[KIVRO_SALT_SIZE], const BYTE digest[KIVRO_DIGEST_SIZE],
                          char out[KIVRO_VERIFIER_SIZE])
{
    char *pch = kivro_PutHex(out, salt, KIVRO_SALT_SIZE);
    *pch++ = ':';
    pch = kivro_PutHex(pch, digest, KIVRO_DIGEST_SIZE);
    *pch = '\0';
}

/* The value of a lower-case hexadecimal digit; -1 for any other character. */
static int kivro_HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

BOOL kivro_IsVerifier(const char *pszText)
{
    // The bounded scan stops after 98 characters, and a length of exactly 97 keeps every index
    // below inside the text.
    if (pszText == NULL || strnlen(pszText, KIVRO_VERIFIER_SIZE) != KIVRO_VERIFIER_LENGTH)
        return FALSE;
    for (size_t i = 0; i < KIVRO_VERIFIER_LENGTH; i++) {
        if (i == KIVRO_VERIFIER_COLON ? pszText[i] != ':' : kivro_HexValue(pszText[i]) < 0)
            return FALSE;
    }
    return TRUE;
}

BOOL kivro_ParseSalt(const char *pszVerifier, BYTE salt[KIVRO_SALT_SIZE])
{
    // After this check no digit can yield -1 in the loop.
    if (!kivro_IsVerifier(pszVerifier))
        return FALSE;
    // The digits "3a" give 3 << 4 | 10, the byte 0x3A.
    for (size_t i = 0; i < KIVRO_SALT_SIZE; i++)
        salt[i] = (BYTE)(kivro_HexValue(pszVerifier[2 * i]) << 4 | kivro_HexValue(pszVerifier[2 * i + 1]));
    return TRUE;
}

BOOL kivro_TextsEqual(const char *pszA, const char *pszB)
{
    size_t cch;

    if (pszA == NULL || pszB == NULL)
        return FALSE;
    cch = strlen(pszA);
    // Equal lengths keep the comparison within both texts.
    if (strlen(pszB) != cch)
        return FALSE;
    return CRYPTO_memcmp(pszA, pszB, cch) == 0 ? TRUE : FALSE;
}
