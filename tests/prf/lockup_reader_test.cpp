// The lock-up record as the shell reads it: set or not, a typed password
// checked against it (without regard to case, as it is stored), and the
// minutes of the automatic lock-up (off unless set).
#include <gtest/gtest.h>

#include <string>

#include "prf/lockup_reader.h"
#include "prf/lockup_writer.h"

TEST(LockupReader, ChecksTypedPasswordsAgainstTheRecord)
{
    ASSERT_TRUE(prf::removeLockupRecord());
    EXPECT_FALSE(prf::lockupPasswordSet());
    EXPECT_FALSE(prf::lockupPasswordMatches("harbour"));
    ASSERT_EQ(prf::writeLockupPassword("harbour"), prf::LockupResult::Written);
    EXPECT_TRUE(prf::lockupPasswordSet());
    struct Case { std::string typed; bool right; };
    for (const Case &c : {Case{"harbour", true}, Case{"HarBour", true}, Case{"harbou", false},
                          Case{"harbourx", false}, Case{"", false}, Case{std::string(23, 'h'), false}})
        EXPECT_EQ(prf::lockupPasswordMatches(c.typed), c.right) << c.typed;
    ASSERT_EQ(prf::writeLockupPassword(std::string(22, 'z')), prf::LockupResult::Written);
    EXPECT_TRUE(prf::lockupPasswordMatches(std::string(22, 'Z')));
    EXPECT_FALSE(prf::lockupPasswordMatches("harbour"));
}

TEST(LockupReader, AutomaticLockupIsOffUntilSet)
{
    EXPECT_EQ(prf::autoLockupMinutes(), 0u);
    ASSERT_TRUE(prf::setAutoLockupMinutes(15));
    EXPECT_EQ(prf::autoLockupMinutes(), 15u);
    EXPECT_FALSE(prf::setAutoLockupMinutes(10000));
    EXPECT_EQ(prf::autoLockupMinutes(), 15u);
    ASSERT_TRUE(prf::setAutoLockupMinutes(0));
    EXPECT_EQ(prf::autoLockupMinutes(), 0u);
}
