/*
** seal.cpp: the password forms.  Every password text is first normalised
** (upper case by the code page's rules), then sealed: into a verifier text
** (salt and slow digest) when the class sets it, or scrambled with a
** one-byte key for the legacy and desktop forms.  Also keeps the class-wide
** copy of the desktop lock-up record and its key.
*/
#include <pthread.h>
#include <string.h>

#include <openssl/crypto.h>

#include "access/access.h"
#include "access/verifier.h"
#include "basedos.h"
#include "prf.h"

BYTE  LockupRecord[LOCKUP_RECORD_SIZE];
UCHAR ScrambleKey = DEFAULT_SCRAMBLE_KEY;

#define KIVRO_COUNTRYINFO_SIZE 44

void kivro_CopyText(PSZ pszDest, PCSZ pszSrc, size_t cbDest)
{
    size_t cch;

    if (cbDest == 0)
        return;
    cch = strnlen(pszSrc, cbDest - 1);
    memcpy(pszDest, pszSrc, cch);
    pszDest[cch] = '\0';
}

void kivro_Wipe(void *p, size_t cb)
{
    OPENSSL_cleanse(p, cb);
}

void NormalizePassword(PSZ pszText)
{
    HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    COUNTRYCODE cc = {0, 0};
    COUNTRYINFO ci;
    ULONG cbActual = 0;

    memset(&ci, 0, sizeof(ci));
    DosQueryCtryInfo(KIVRO_COUNTRYINFO_SIZE, &cc, &ci, &cbActual);
    WinUpper(hab, ci.codepage, ci.country, pszText);
}

void ScramblePassword(PSZ pszText, UCHAR key)
{
    for (PSZ p = pszText; *p != '\0'; p++) {
        *p = (CHAR)((UCHAR)*p ^ key);
        if (*p == '\0')
            break;
    }
}

/* Every verifier is written straight into a password field. */
static_assert(KIVRO_VERIFIER_SIZE <= KIVRO_PASSWORD_SIZE, "a verifier text must fit a password field");

/* The verifier text of a normalised password with the given salt; FALSE,
** pszDest untouched, when the digest cannot be computed. */
static BOOL kivro_MakeVerifier(PCSZ pszNormal, const BYTE salt[KIVRO_SALT_SIZE], PSZ pszDest)
{
    BYTE digest[KIVRO_DIGEST_SIZE];

    if (!kivro_Digest((const BYTE *)pszNormal, strlen(pszNormal), salt, digest))
        return FALSE;
    kivro_FormatVerifier(salt, digest, pszDest);
    kivro_Wipe(digest, sizeof(digest));
    return TRUE;
}

BOOL SealPassword(PKivroInfo pInfo, PCSZ pszTyped)
{
    CHAR szWork[KIVRO_PASSWORD_SIZE];
    BYTE salt[KIVRO_SALT_SIZE];
    BOOL fSealed;

    if (pszTyped == NULL || pszTyped[0] == '\0')
        return FALSE;
    /* A text that does not fit would be sealed cut short: a password the
    ** user never typed. */
    if (strnlen(pszTyped, sizeof(szWork)) >= sizeof(szWork))
        return FALSE;

    kivro_CopyText(szWork, pszTyped, sizeof(szWork));
    NormalizePassword(szWork);
    /* The verifier is written only once its digest is made: on any failure
    ** the old password stays. */
    fSealed = kivro_MakeSalt(salt) && kivro_MakeVerifier(szWork, salt, pInfo->szPassword);
    kivro_Wipe(szWork, sizeof(szWork));
    return fSealed;
}

void SealCandidate(PKivroInfo pInfo, PCSZ pszTyped)
{
    CHAR szWork[KIVRO_PASSWORD_SIZE];
    CHAR szCandidate[KIVRO_PASSWORD_SIZE];
    BYTE salt[KIVRO_SALT_SIZE];

    kivro_CopyText(szWork, pszTyped, sizeof(szWork));
    NormalizePassword(szWork);

    if (pInfo->fCommonPwd == 1) {
        ScramblePassword(szWork, ScrambleKey);
        kivro_CopyText(szCandidate, szWork, sizeof(szCandidate));
    } else if (kivro_ParseSalt(pInfo->szPassword, salt)) {
        /* An empty candidate never matches: the digest could not be made. */
        if (!kivro_MakeVerifier(szWork, salt, szCandidate))
            szCandidate[0] = '\0';
    } else {
        ScramblePassword(szWork, DEFAULT_SCRAMBLE_KEY);
        kivro_CopyText(szCandidate, szWork, sizeof(szCandidate));
    }

    kivro_CopyText(pInfo->szPassword, szCandidate, sizeof(pInfo->szPassword));
    kivro_Wipe(szWork, sizeof(szWork));
    kivro_Wipe(szCandidate, sizeof(szCandidate));
}

BOOL MatchPassword(PCSZ pszCandidate, PCSZ pszReference)
{
    if (pszCandidate == NULL || pszCandidate[0] == '\0')
        return FALSE;
    return kivro_TextsEqual(pszCandidate, pszReference);
}

BOOL ReadLockupRecord(void)
{
    ULONG cb = sizeof(LockupRecord);

    if (PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, LockupRecord, &cb)) {
        ScrambleKey = LOCKUP_DERIVE_KEY(LockupRecord[LOCKUP_SEED_OFFSET]);
        return TRUE;
    }
    ScrambleKey = DEFAULT_SCRAMBLE_KEY;
    return FALSE;
}

void kivro_LockupPassword(PSZ pszDest)
{
    kivro_CopyText(pszDest, (PCSZ)&LockupRecord[LOCKUP_PASSWORD_OFFSET], LOCKUP_PASSWORD_SIZE + 1);
}

/* ---- The verifier of the default password ------------------------------- */

static pthread_mutex_t kivro_DefaultLock = PTHREAD_MUTEX_INITIALIZER;
static CHAR kivro_szDefaultVerifier[KIVRO_PASSWORD_SIZE];
static BOOL kivro_fDefaultMade;

static_assert(sizeof(KIVRO_DEFAULT_PASSWORD) > 1 && sizeof(KIVRO_DEFAULT_PASSWORD) - 1 <= KIVRO_TYPED_MAX,
              "the shipped default password must be one that can be typed");

/* TRUE when every character of the text is one the prompt's entry field
** takes: a printable character of the code page. */
static BOOL kivro_IsTypable(PCSZ pszText)
{
    for (const UCHAR *p = (const UCHAR *)pszText; *p != '\0'; p++)
        if (*p < 0x20 || *p == 0x7F)
            return FALSE;
    return TRUE;
}

/* The default password: the setting when it is 1 to KIVRO_TYPED_MAX
** characters that can be typed at the prompt, else the shipped value.  The
** buffer holds one character more than the limit, so that a longer setting
** shows as one and is never taken cut short. */
static void kivro_DefaultPassword(PSZ pszDest, size_t cbDest)
{
    CHAR szSetting[KIVRO_TYPED_MAX + 2];
    size_t cch;

    PrfQueryProfileString(HINI_USERPROFILE, KIVRO_SETTINGS_APP, KIVRO_SETTING_DEFAULTPWD,
                          "", szSetting, sizeof(szSetting));
    cch = strnlen(szSetting, sizeof(szSetting));
    if (cch >= 1 && cch <= KIVRO_TYPED_MAX && kivro_IsTypable(szSetting))
        kivro_CopyText(pszDest, szSetting, cbDest);
    else
        kivro_CopyText(pszDest, KIVRO_DEFAULT_PASSWORD, cbDest);
    kivro_Wipe(szSetting, sizeof(szSetting));
}

/* Made once, on first use, with one salt; a thread that needs it while it
** is being made waits for it.  Once made it is only read, so every later
** folder copies it without taking the lock. */
BOOL kivro_DefaultVerifier(PSZ pszDest)
{
    BOOL fMade;

    if (__atomic_load_n(&kivro_fDefaultMade, __ATOMIC_ACQUIRE)) {
        kivro_CopyText(pszDest, kivro_szDefaultVerifier, KIVRO_PASSWORD_SIZE);
        return TRUE;
    }
    pthread_mutex_lock(&kivro_DefaultLock);
    if (!__atomic_load_n(&kivro_fDefaultMade, __ATOMIC_RELAXED)) {
        CHAR szDefault[KIVRO_PASSWORD_SIZE];
        KivroInfo info;

        memset(&info, 0, sizeof(info));
        kivro_DefaultPassword(szDefault, sizeof(szDefault));
        if (SealPassword(&info, szDefault)) {
            kivro_CopyText(kivro_szDefaultVerifier, info.szPassword, sizeof(kivro_szDefaultVerifier));
            __atomic_store_n(&kivro_fDefaultMade, TRUE, __ATOMIC_RELEASE);
        }
        kivro_Wipe(szDefault, sizeof(szDefault));
    }
    fMade = kivro_fDefaultMade;
    kivro_CopyText(pszDest, fMade ? kivro_szDefaultVerifier : "", KIVRO_PASSWORD_SIZE);
    pthread_mutex_unlock(&kivro_DefaultLock);
    return fMade;
}

/* Runs when no folder of the class is being made: the class is going. */
void kivro_ForgetDefaultVerifier(void)
{
    pthread_mutex_lock(&kivro_DefaultLock);
    __atomic_store_n(&kivro_fDefaultMade, FALSE, __ATOMIC_RELEASE);
    kivro_Wipe(kivro_szDefaultVerifier, sizeof(kivro_szDefaultVerifier));
    pthread_mutex_unlock(&kivro_DefaultLock);
}
