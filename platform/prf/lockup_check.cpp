// lockup_check.cpp: compares a typed text with the desktop lock-up
// record in the record's own scrambled form, so that the password itself is
// never made; every working copy is wiped before it goes.
#include "prf/lockup_check.h"

#include <array>
#include <cstring>

#include "prf/lockup_record.h"

namespace prf {

LockupCheck checkLockupPassword(std::string_view typed)
{
    LockupRecord record;
    if (!record.read())
        return LockupCheck::NoPassword;
    size_t stored = record.passwordLength();
    if (stored == 0)
        return LockupCheck::NoPassword;
    if (typed.empty() || typed.size() != stored || typed.find('\0') != std::string_view::npos)
        return LockupCheck::Differs;

    // Room for the longest text the record holds, and its terminator.
    std::array<char, LOCKUP_PASSWORD_SIZE + 1> work{};
    std::memcpy(work.data(), typed.data(), stored);
    normaliseLockupText(work);
    bool same = record.holds({work.data(), stored});
    explicit_bzero(work.data(), work.size());
    return same ? LockupCheck::Matches : LockupCheck::Differs;
}

bool hasLockupPassword()
{
    LockupRecord record;
    return record.read() && record.passwordLength() != 0;
}

}  // namespace prf
