// lockup_record.cpp: the desktop lock-up record's bytes: the seed at its
// offset, the scrambled password text at its own, zero beyond.  Every
// working copy of the text is wiped before it goes.
#include "prf/lockup_record.h"

#include <cassert>
#include <cstring>

#include "pmwin.h"
#include "prf.h"
#include "prf/crypto.h"

namespace prf {
namespace {

// Builds, reads and checks the lock-up record as one fixed-size block, XORing the password with a
// key derived from the seed in the same block. A record starts as zeros and counts as having no
// password until read() or set() fills it. Checking scrambles the candidate instead of
// unscrambling the stored text, so callers first pass it through normaliseLockupText().
void scramble(const unsigned char *from, unsigned char *to, size_t n, unsigned char key)
{
    for (size_t i = 0; i < n; i++)
        to[i] = from[i] ^ key;
}

const unsigned char *bytesOf(std::string_view text)
{
    return reinterpret_cast<const unsigned char *>(text.data());
}

}  // namespace

LockupRecord::~LockupRecord()
{
    explicit_bzero(bytes_.data(), bytes_.size());
}

bool LockupRecord::read()
{
    // A shorter profile value overwrites only the leading bytes, so leftovers of an earlier read
    // or set must go first.
    bytes_.fill(0);
    ULONG cb = bytes_.size();
    return PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, bytes_.data(), &cb) != FALSE;
}

bool LockupRecord::write() const
{
    return PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, bytes_.data(), bytes_.size()) != FALSE;
}

bool LockupRecord::remove()
{
    return PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, nullptr, 0) != FALSE;
}

size_t LockupRecord::passwordLength() const
{
    const unsigned char *text = bytes_.data() + LOCKUP_PASSWORD_OFFSET;
    size_t n = 0;
    // A password that fills the field has no zero byte after it, so the size bound ends the count.
    while (n < LOCKUP_PASSWORD_SIZE && text[n] != 0)
        n++;
    return n;
}

// The seed's key must not occur in the text: under key 0xC1 a 0xC1 byte is stored as zero, and
// passwordLength() would stop there.
void LockupRecord::set(unsigned char seed, std::string_view normalised)
{
    assert(normalised.size() <= LOCKUP_PASSWORD_SIZE);
    bytes_.fill(0);
    bytes_[LOCKUP_SEED_OFFSET] = seed;
    scramble(bytesOf(normalised), bytes_.data() + LOCKUP_PASSWORD_OFFSET, normalised.size(),
             LOCKUP_DERIVE_KEY(seed));
}

bool LockupRecord::holds(std::string_view normalised) const
{
    size_t stored = passwordLength();
    if (stored == 0 || normalised.size() != stored)
        return false;
    std::array<unsigned char, LOCKUP_PASSWORD_SIZE> work{};
    scramble(bytesOf(normalised), work.data(), stored, LOCKUP_DERIVE_KEY(bytes_[LOCKUP_SEED_OFFSET]));
    bool same = sameBytes(work.data(), bytes_.data() + LOCKUP_PASSWORD_OFFSET, stored);
    explicit_bzero(work.data(), work.size());
    return same;
}

void normaliseLockupText(std::span<char> text)
{
    assert(!text.empty() && text.back() == '\0');
    WinUpper(WinQueryAnchorBlock(HWND_DESKTOP), 0, 0, text.data());
}

}  // namespace prf
