/*
** settings.h: the person's desktop settings that a front end follows,
** kept in the user profile: whether the alarm plays a tone, and after how
** many minutes without input the desktop locks itself up.
*/
#ifndef WORKPLACE_SETTINGS_H
#define WORKPLACE_SETTINGS_H

#include "pmtypes.h"

namespace workplace {

/* True (the default) unless turned off. */
bool alarmTone();
/* False for a profile that cannot be written. */
bool setAlarmTone(bool on);
/* 0 (the default): never. */
ULONG autoLockupMinutes();

} // namespace workplace

#endif /* WORKPLACE_SETTINGS_H */
