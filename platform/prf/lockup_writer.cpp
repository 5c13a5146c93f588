// lockup_writer.cpp: sets the desktop lock-up password in its record
// (lockup_record.h).  The seed is drawn until its key is not a byte of the
// password, so the scramble keeps every character, and has its high bit
// set: a smaller key leaves upper-case ASCII readable (0x20 only flips the
// letter case).
#include "prf/lockup_writer.h"

#include <cstring>
#include <string>

#include "prf/crypto.h"
#include "prf/lockup_record.h"

namespace prf {
namespace {

bool keyFits(unsigned char key, const std::string &text)
{
    return (key & 0x80u) != 0 && text.find(static_cast<char>(key)) == std::string::npos;
}

bool drawSeed(const std::string &text, unsigned char &seed)
{
    for (int tries = 0; tries < 64; tries++) {
        if (!randomBytes({&seed, 1}))
            return false;
        if (keyFits(LOCKUP_DERIVE_KEY(seed), text))
            return true;
    }
    return false;
}

}  // namespace

LockupResult writeLockupPassword(std::string_view password)
{
    if (password.empty())
        return LockupResult::Empty;
    if (password.size() > LOCKUP_PASSWORD_SIZE || password.find('\0') != std::string_view::npos)
        return LockupResult::TooLong;

    std::string text(password);
    normaliseLockupText({text.data(), text.size() + 1});

    LockupRecord record;
    unsigned char seed = 0;
    LockupResult result = LockupResult::Failed;
    if (drawSeed(text, seed)) {
        record.set(seed, text);
        if (record.write())
            result = LockupResult::Written;
    }
    explicit_bzero(text.data(), text.size());
    return result;
}

bool removeLockupRecord()
{
    return LockupRecord::remove();
}

}  // namespace prf
