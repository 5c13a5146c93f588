/*
** access.h: the password forms of the class library: normalising, the
** scramble of legacy and desktop texts, sealing new passwords into verifier
** texts, making a candidate from typed text and comparing it, and the copy
** of the desktop lock-up record.
*/
#ifndef KIVRO_ACCESS_ACCESS_H
#define KIVRO_ACCESS_ACCESS_H

#include "frame/kivro.h"
#include "lockup.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Key of every legacy text.  A control character, so that no typed
** password is cut short by it. */
#define DEFAULT_SCRAMBLE_KEY 0x11

/* The class's default-password setting: the user profile's application
** "Kivro", key "DefaultPassword"; absent, the shipped value. */
#define KIVRO_SETTINGS_APP          "Kivro"
#define KIVRO_SETTING_DEFAULTPWD    "DefaultPassword"
#ifndef KIVRO_DEFAULT_PASSWORD
#define KIVRO_DEFAULT_PASSWORD      "tulipbed"
#endif

/* The longest password the prompt's entry field takes: a default password
** longer than this could never be typed. */
#define KIVRO_TYPED_MAX             32

/* The style bits of a locked folder: the shell then refuses to move, link,
** copy, delete, drag, rename or drop on it. */
#define LOCK_STYLE_MASK (OBJSTYLE_NOMOVE | OBJSTYLE_NOLINK | OBJSTYLE_NOCOPY | OBJSTYLE_NODELETE | \
                         OBJSTYLE_NODRAG | OBJSTYLE_NORENAME | OBJSTYLE_NODROP)

void NormalizePassword(PSZ pszText);
void ScramblePassword(PSZ pszText, UCHAR key);
BOOL SealPassword(PKivroInfo pInfo, PCSZ pszTyped);
void SealCandidate(PKivroInfo pInfo, PCSZ pszTyped);
BOOL MatchPassword(PCSZ pszCandidate, PCSZ pszReference);
BOOL ReadLockupRecord(void);

/* The verifier text of DEFAULT_PASSWORD, made at its first use after the
** class is initialised and kept until the class is uninitialised, copied
** into pszDest (KIVRO_PASSWORD_SIZE bytes).  FALSE, and an empty text, when
** it could not be made (it is tried again at the next call). */
BOOL kivro_DefaultVerifier(PSZ pszDest);

/* Forgets the verifier of DEFAULT_PASSWORD, so that the next use reads the
** setting again; called when the class is uninitialised. */
void kivro_ForgetDefaultVerifier(void);

/* The class's instance data: the access record, then what the class keeps
** for itself.  fVerifierDue: the folder is to get the default password's
** verifier, which is made only when it is first needed, so that a woken
** folder, whose own text comes from wpRestoreState, never makes the slow
** digest for nothing. */
typedef struct _KivroData {
    KivroInfo info;
    ULONG     fVerifierDue;
} KivroData;

#define KivroGetOwnData(somSelf) ((KivroData *)KivroGetData(somSelf))

/* Gives a folder whose verifier is due the default password's verifier;
** TRUE when the folder then has a verifier text. */
BOOL kivro_SettleVerifier(Kivro *somSelf);

/* The lock-up password text of LockupRecord: its bytes up to the first zero,
** never more than the record's 22; pszDest holds LOCKUP_PASSWORD_SIZE + 1. */
void kivro_LockupPassword(PSZ pszDest);

/* Copies a text with its terminator into a field of cbDest bytes, cutting
** it to fit; the bytes behind the terminator are left alone. */
void kivro_CopyText(PSZ pszDest, PCSZ pszSrc, size_t cbDest);

/* A copy of the folder's title with room for cchExtra more characters, for
** the caller to free; NULL when there is no memory for it. */
PSZ kivro_TitleCopy(Kivro *somSelf, size_t cchExtra);

/* Wipes a buffer that held typed text. */
void kivro_Wipe(void *p, size_t cb);

/* Class-wide lock-up state, for the prompt and for tests. */
extern BYTE  LockupRecord[LOCKUP_RECORD_SIZE];
extern UCHAR ScrambleKey;

#ifdef __cplusplus
}
#endif

#endif /* KIVRO_ACCESS_ACCESS_H */
