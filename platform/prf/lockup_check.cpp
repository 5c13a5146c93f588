// lockup_check.cpp: compares a typed text with the desktop lock-up
// record in the record's own scrambled form, so that the password itself is
// never made; every working copy is wiped before it goes.
#include "prf/lockup_check.h"

#include <array>
#include <cstring>

#include "lockup.h"
#include "pmwin.h"
#include "prf.h"
#include "prf/crypto.h"

namespace prf {
namespace {

using Record = std::array<unsigned char, LOCKUP_RECORD_SIZE>;

// The record, zero beyond what the profile holds; false when there is none.
bool readRecord(Record &record)
{
    record.fill(0);
    ULONG cb = record.size();
    return PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, record.data(), &cb) != FALSE;
}

// The length of the record's password text: up to its first zero byte.
size_t storedLength(const Record &record)
{
    const unsigned char *text = record.data() + LOCKUP_PASSWORD_OFFSET;
    size_t n = 0;
    while (n < LOCKUP_PASSWORD_SIZE && text[n] != 0)
        n++;
    return n;
}

LockupCheck compare(const Record &record, std::string_view typed)
{
    size_t stored = storedLength(record);
    if (stored == 0)
        return LockupCheck::NoPassword;
    if (typed.empty() || typed.size() != stored || typed.find('\0') != std::string_view::npos)
        return LockupCheck::Differs;

    // Room for the longest text the record holds, and its terminator.
    std::array<char, LOCKUP_PASSWORD_SIZE + 1> work{};
    std::memcpy(work.data(), typed.data(), stored);
    WinUpper(WinQueryAnchorBlock(HWND_DESKTOP), 0, 0, work.data());
    unsigned char key = LOCKUP_DERIVE_KEY(record[LOCKUP_SEED_OFFSET]);
    for (size_t i = 0; i < stored; i++)
        work[i] = static_cast<char>(static_cast<unsigned char>(work[i]) ^ key);
    bool same = sameBytes(work.data(), record.data() + LOCKUP_PASSWORD_OFFSET, stored);
    explicit_bzero(work.data(), work.size());
    return same ? LockupCheck::Matches : LockupCheck::Differs;
}

}  // namespace

LockupCheck checkLockupPassword(std::string_view typed)
{
    Record record;
    LockupCheck result = readRecord(record) ? compare(record, typed) : LockupCheck::NoPassword;
    explicit_bzero(record.data(), record.size());
    return result;
}

bool hasLockupPassword()
{
    Record record;
    bool has = readRecord(record) && storedLength(record) != 0;
    explicit_bzero(record.data(), record.size());
    return has;
}

}  // namespace prf
