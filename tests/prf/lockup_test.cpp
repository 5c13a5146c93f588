// The lock-up record writer: what it writes decodes, with the shared key
// derivation, to the upper-cased password; a fresh seed each time.  And the
// check of a typed text against the record.
#include <gtest/gtest.h>

#include <string>

#include "lockup.h"
#include "prf.h"
#include "prf/lockup_check.h"
#include "prf/lockup_writer.h"

namespace {

// Checks that a lock-up password survives being written, compared and removed through the real
// profile calls. decoded() fetches the record through HINI_PROFILE and undoes the XOR itself, so
// the writer is tested without relying on the check code. The tests share one record in the
// profile and no fixture clears it, so each test writes or removes the record before it depends on
// its state.
std::string decoded()
{
    unsigned char record[LOCKUP_RECORD_SIZE] = {};
    ULONG cb = sizeof(record);
    EXPECT_TRUE(PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, record, &cb));
    EXPECT_EQ(cb, ULONG(LOCKUP_RECORD_SIZE));
    unsigned char key = LOCKUP_DERIVE_KEY(record[LOCKUP_SEED_OFFSET]);
    std::string text;
    // The end is looked for in the stored byte, before the XOR. A password that fills the whole
    // field has no zero after it, so the count must stop the loop.
    for (int i = 0; i < LOCKUP_PASSWORD_SIZE && record[LOCKUP_PASSWORD_OFFSET + i] != 0; i++)
        text += char(record[LOCKUP_PASSWORD_OFFSET + i] ^ key);
    return text;
}

}  // namespace

TEST(LockupWriter, WritesTheScrambledUpperCasePassword)
{
    ASSERT_EQ(prf::writeLockupPassword("harbour"), prf::LockupResult::Written);
    EXPECT_EQ(decoded(), "HARBOUR");
    // Upper-casing must reach beyond ASCII: the byte 0x82 has to come back as 0x90.
    ASSERT_EQ(prf::writeLockupPassword("caf\x82"), prf::LockupResult::Written);
    EXPECT_EQ(decoded(), "CAF\x90");
    ASSERT_EQ(prf::writeLockupPassword(std::string(22, 'z')), prf::LockupResult::Written);
    EXPECT_EQ(decoded(), std::string(22, 'Z'));
}

TEST(LockupWriter, NeverLeavesThePasswordReadable)
{
    // One write would try only one seed; repeating it tries the scrambling with many.
    for (int i = 0; i < 200; i++) {
        ASSERT_EQ(prf::writeLockupPassword("harbour"), prf::LockupResult::Written);
        unsigned char record[LOCKUP_RECORD_SIZE] = {};
        ULONG cb = sizeof(record);
        ASSERT_TRUE(PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, record, &cb));
        std::string stored(reinterpret_cast<char *>(record + LOCKUP_PASSWORD_OFFSET), 7);
        // ASCII letters have the top bit clear, so a byte with it set cannot show one. Such a byte
        // is also not zero, which decoded() would take for the end.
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
    // HINI_PROFILE falls back to the system profile, so a failure here means that neither profile
    // holds a record.
    EXPECT_FALSE(PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, record, &cb));
}

TEST(LockupCheck, TypedTextsAgainstTheRecord)
{
    using prf::LockupCheck;
    ASSERT_TRUE(prf::removeLockupRecord());
    EXPECT_EQ(prf::checkLockupPassword("harbour"), LockupCheck::NoPassword);
    EXPECT_FALSE(prf::hasLockupPassword());

    struct Case {
        const char *password;   // written
        std::string typed;
        LockupCheck expected;
    };
    // The typed text "harbour\0" is built with its length of 8, so a comparison that stopped at
    // the zero would wrongly match. The row with 23 letters likewise catches a check that cuts the
    // typed text to 22.
    const Case cases[] = {
        {"harbour", "harbour", LockupCheck::Matches},
        {"harbour", "HarBour", LockupCheck::Matches},
        {"harbour", "harbou", LockupCheck::Differs},
        {"harbour", "harbours", LockupCheck::Differs},
        {"harbour", "gardens", LockupCheck::Differs},
        {"harbour", "", LockupCheck::Differs},
        {"harbour", std::string("harbour\0", 8), LockupCheck::Differs},
        {"caf\x82", "CAF\x90", LockupCheck::Matches},   // upper case by the code page
        {"zzzzzzzzzzzzzzzzzzzzzz", std::string(22, 'z'), LockupCheck::Matches},
        {"zzzzzzzzzzzzzzzzzzzzzz", std::string(23, 'z'), LockupCheck::Differs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.password) + " typed as " + c.typed);
        ASSERT_EQ(prf::writeLockupPassword(c.password), prf::LockupResult::Written);
        EXPECT_TRUE(prf::hasLockupPassword());
        EXPECT_EQ(prf::checkLockupPassword(c.typed), c.expected);
    }

    // A record without a password text holds no password.
    unsigned char empty[LOCKUP_RECORD_SIZE] = {};
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, empty, sizeof(empty)));
    EXPECT_FALSE(prf::hasLockupPassword());
    // An empty text must not count as equal to an empty password.
    EXPECT_EQ(prf::checkLockupPassword(""), LockupCheck::NoPassword);
    EXPECT_TRUE(prf::removeLockupRecord());
}
