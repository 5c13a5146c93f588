// The automatic lock-up: off unless set, and no more than 9999 minutes;
// the alarm's tone: on unless turned off.
#include <gtest/gtest.h>

#include "prf/alarmtone.h"
#include "prf/autolockup.h"

TEST(AutoLockup, IsOffUntilSet)
{
    EXPECT_EQ(prf::autoLockupMinutes(), 0u);
    ASSERT_TRUE(prf::setAutoLockupMinutes(15));
    EXPECT_EQ(prf::autoLockupMinutes(), 15u);
    EXPECT_FALSE(prf::setAutoLockupMinutes(10000));
    EXPECT_EQ(prf::autoLockupMinutes(), 15u);
    ASSERT_TRUE(prf::setAutoLockupMinutes(0));
    EXPECT_EQ(prf::autoLockupMinutes(), 0u);
}

// The alarm's tone: on unless turned off, kept across readers.
TEST(AlarmTone, IsOnUntilTurnedOff)
{
    EXPECT_TRUE(prf::alarmTone());
    ASSERT_TRUE(prf::setAlarmTone(false));
    EXPECT_FALSE(prf::alarmTone());
    ASSERT_TRUE(prf::setAlarmTone(true));
    EXPECT_TRUE(prf::alarmTone());
}
