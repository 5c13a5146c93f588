// lockup_writer.cpp: writes the desktop lock-up record: the seed byte at its offset
// and the normalised password scrambled with the seed's key in the password
// bytes.  The seed is drawn until its key is not a byte of the password, so
// the scramble keeps every character, and has its high bit set: a smaller
// key leaves upper-case ASCII readable (0x20 only flips the letter case).
#include "prf/lockup_writer.h"

#include <array>
#include <cstring>
#include <string>

#include "lockup.h"
#include "pmwin.h"
#include "prf.h"
#include "prf/crypto.h"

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
    WinUpper(WinQueryAnchorBlock(HWND_DESKTOP), 0, 0, text.data());

    std::array<unsigned char, LOCKUP_RECORD_SIZE> record{};
    unsigned char seed = 0;
    LockupResult result = LockupResult::Failed;
    if (drawSeed(text, seed)) {
        unsigned char key = LOCKUP_DERIVE_KEY(seed);
        record[LOCKUP_SEED_OFFSET] = seed;
        for (size_t i = 0; i < text.size(); i++)
            record[LOCKUP_PASSWORD_OFFSET + i] = static_cast<unsigned char>(text[i]) ^ key;
        if (PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, record.data(), record.size()))
            result = LockupResult::Written;
    }
    explicit_bzero(text.data(), text.size());
    explicit_bzero(record.data(), record.size());
    return result;
}

bool removeLockupRecord()
{
    return PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, nullptr, 0);
}

}  // namespace prf
