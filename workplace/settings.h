/*
** settings.h: the person's desktop settings that a front end follows,
** kept in the user profile: whether the alarm plays a tone, and after how
** many minutes without input the desktop locks itself up; and how large
** one data file may be (application "Workplace", key "MaxFileMB").
*/
#ifndef WORKPLACE_SETTINGS_H
#define WORKPLACE_SETTINGS_H

#include <chrono>
#include <cstdint>

#include "pmtypes.h"

namespace workplace {

/* True (the default) unless turned off. */
bool alarmTone();
/* False for a profile that cannot be written. */
bool setAlarmTone(bool on);
/* 0 (the default): never. */
ULONG autoLockupMinutes();
/* The largest data file in bytes: MaxFileMB MiB, 4096 unless set to a
** whole number from 1 to 1048576. */
std::uint64_t maxFileBytes();
/* How long one of those minutes is: a minute, or less where
** WORKPLACE_TEST_MINUTE_MS (tests) says so.  It never lengthens one, so
** it can only make the desktop lock itself sooner. */
std::chrono::milliseconds idleMinute();

} // namespace workplace

#endif /* WORKPLACE_SETTINGS_H */
