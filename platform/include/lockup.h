/*
** lockup.h: the desktop lock-up record in the user profile.  The password
** it holds is upper-cased and scrambled with a one-byte key derived from the
** record's seed byte; the derivation's constants belong to the record's form,
** so every reader and writer takes them from here.
*/
#ifndef LOCKUP_H
#define LOCKUP_H

#define LOCKUP_APP              "Lock Up Workplace"
#define LOCKUP_KEY              "Lockup_options3"
#define LOCKUP_RECORD_SIZE      32
#define LOCKUP_SEED_OFFSET      6
#define LOCKUP_PASSWORD_OFFSET  10
#define LOCKUP_PASSWORD_SIZE    22

/* key = (seed * LOCKUP_KEY_MULTIPLIER + LOCKUP_KEY_ADDEND) mod 256 */
#define LOCKUP_KEY_MULTIPLIER   45
#define LOCKUP_KEY_ADDEND       91

#define LOCKUP_DERIVE_KEY(seed) \
    ((unsigned char)(((unsigned)(unsigned char)(seed) * LOCKUP_KEY_MULTIPLIER + LOCKUP_KEY_ADDEND) & 0xFFu))

#endif /* LOCKUP_H */
