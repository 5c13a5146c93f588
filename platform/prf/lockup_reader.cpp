// lockup_reader.cpp: reading the desktop lock-up record and the automatic
// lock-up setting from the user profile.
#include "prf/lockup_reader.h"

#include <array>
#include <cstdlib>
#include <string>

#include <openssl/crypto.h>

#include "lockup.h"
#include "pmwin.h"
#include "prf.h"

namespace prf {
namespace {

// Answers from the user profile alone whether a lock-up record is there and whether a typed text
// matches it, and keeps the idle minutes as text beside it. Matching unscrambles the stored bytes
// with the key derived from the record's seed, upper-cases the typed text and compares two
// zero-padded buffers. Nothing is cached, so each call queries the profile again.
constexpr const char *kAutoLockupKey = "AutoLockupMinutes";
constexpr ULONG kMaxMinutes = 9999;

}  // namespace

bool lockupPasswordSet()
{
    ULONG size = 0;
    return PrfQueryProfileSize(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, &size) && size == LOCKUP_RECORD_SIZE;
}

bool lockupPasswordMatches(std::string_view typed)
{
    // A longer text would overrun got in the copy below; an empty one would equal a record whose
    // password bytes are all zero.
    if (typed.empty() || typed.size() > LOCKUP_PASSWORD_SIZE) return false;
    std::array<unsigned char, LOCKUP_RECORD_SIZE> record{};
    ULONG size = record.size();
    if (!PrfQueryProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, record.data(), &size) ||
        size != LOCKUP_RECORD_SIZE)
        return false;
    std::array<unsigned char, LOCKUP_PASSWORD_SIZE> want{}, got{};
    unsigned char key = LOCKUP_DERIVE_KEY(record[LOCKUP_SEED_OFFSET]);
    for (size_t i = 0; i < want.size(); i++) {
        unsigned char c = record[LOCKUP_PASSWORD_OFFSET + i];
        // Zero bytes are padding and stay zero, to equal the padding in got. With key 0x85, a
        // stored 0xC4 gives 0x41, 'A'.
        want[i] = c == 0 ? 0 : static_cast<unsigned char>(c ^ key);
    }
    std::string text(typed);
    WinUpper(WinQueryAnchorBlock(HWND_DESKTOP), 0, 0, text.data());
    for (size_t i = 0; i < text.size(); i++) got[i] = static_cast<unsigned char>(text[i]);
    // Compares the full field, so the time shows neither the length nor the first difference.
    bool same = CRYPTO_memcmp(want.data(), got.data(), want.size()) == 0;
    OPENSSL_cleanse(text.data(), text.size());
    OPENSSL_cleanse(want.data(), want.size());
    OPENSSL_cleanse(got.data(), got.size());
    OPENSSL_cleanse(record.data(), record.size());
    return same;
}

ULONG autoLockupMinutes()
{
    char text[16] = "";
    PrfQueryProfileString(HINI_USERPROFILE, LOCKUP_APP, kAutoLockupKey, "0", text, sizeof text);
    char *end = nullptr;
    unsigned long minutes = std::strtoul(text, &end, 10);
    return end != text && minutes <= kMaxMinutes ? static_cast<ULONG>(minutes) : 0;
}

bool setAutoLockupMinutes(ULONG minutes)
{
    if (minutes > kMaxMinutes) return false;
    std::string text = std::to_string(minutes);
    return PrfWriteProfileString(HINI_USERPROFILE, LOCKUP_APP, kAutoLockupKey, text.c_str()) != FALSE;
}

}  // namespace prf
