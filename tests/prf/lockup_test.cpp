// The lock-up record writer: what it writes decodes, with the shared key
// derivation, to the upper-cased password; a fresh seed each time.
#include <gtest/gtest.h>

#include <string>

#include "lockup.h"
#include "prf.h"
#include "prf/lockup_writer.h"

namespace {

std::string decoded()
{
    unsigned char record[LOCKUP_RECORD_SIZE] = {};
    ULONG cb = sizeof(record);
    EXPECT_TRUE(PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, record, &cb));
    EXPECT_EQ(cb, ULONG(LOCKUP_RECORD_SIZE));
    unsigned char key = LOCKUP_DERIVE_KEY(record[LOCKUP_SEED_OFFSET]);
    std::string text;
    for (int i = 0; i < LOCKUP_PASSWORD_SIZE && record[LOCKUP_PASSWORD_OFFSET + i] != 0; i++)
        text += char(record[LOCKUP_PASSWORD_OFFSET + i] ^ key);
    return text;
}

}  // namespace

TEST(LockupWriter, WritesTheScrambledUpperCasePassword)
{
    ASSERT_EQ(prf::writeLockupPassword("harbour"), prf::LockupResult::Written);
    EXPECT_EQ(decoded(), "HARBOUR");
    ASSERT_EQ(prf::writeLockupPassword("caf\x82"), prf::LockupResult::Written);
    EXPECT_EQ(decoded(), "CAF\x90");
    ASSERT_EQ(prf::writeLockupPassword(std::string(22, 'z')), prf::LockupResult::Written);
    EXPECT_EQ(decoded(), std::string(22, 'Z'));
}

TEST(LockupWriter, NeverLeavesThePasswordReadable)
{
    for (int i = 0; i < 200; i++) {
        ASSERT_EQ(prf::writeLockupPassword("harbour"), prf::LockupResult::Written);
        unsigned char record[LOCKUP_RECORD_SIZE] = {};
        ULONG cb = sizeof(record);
        ASSERT_TRUE(PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, record, &cb));
        std::string stored(reinterpret_cast<char *>(record + LOCKUP_PASSWORD_OFFSET), 7);
        for (char c : stored)
            EXPECT_TRUE(static_cast<unsigned char>(c) & 0x80) << i;
    }
}

TEST(LockupWriter, RefusesWhatDoesNotFitAndRemoves)
{
    EXPECT_EQ(prf::writeLockupPassword(std::string(23, 'z')), prf::LockupResult::TooLong);
    EXPECT_EQ(prf::writeLockupPassword(""), prf::LockupResult::Empty);
    ASSERT_EQ(prf::writeLockupPassword("x"), prf::LockupResult::Written);
    EXPECT_TRUE(prf::removeLockupRecord());
    ULONG cb = LOCKUP_RECORD_SIZE;
    unsigned char record[LOCKUP_RECORD_SIZE];
    EXPECT_FALSE(PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, record, &cb));
}
