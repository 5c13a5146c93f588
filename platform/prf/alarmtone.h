// alarmtone.h: whether a front end plays a tone for the alarm (it shows
// the alarm either way), as the person sets it, kept in the user profile
// so that every page of the desktop follows the same setting.
#pragma once

#include "pmtypes.h"

namespace prf {

// True (the default) unless turned off.
PLATFORM_API bool alarmTone();
// False for a profile that cannot be written.
PLATFORM_API bool setAlarmTone(bool on);

}  // namespace prf
