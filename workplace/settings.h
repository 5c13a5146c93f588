/*
** settings.h: the person's desktop settings that a front end follows,
** kept in the user profile: whether the alarm plays a tone, and after how
** many minutes without input the desktop locks itself up; and how large
** one data file may be (application "Workplace", key "MaxFileMB").
*/
#ifndef WORKPLACE_SETTINGS_H
#define WORKPLACE_SETTINGS_H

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

} // namespace workplace

#endif /* WORKPLACE_SETTINGS_H */
