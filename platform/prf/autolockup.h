// autolockup.h: after how many minutes without input the desktop locks
// itself up, as its Lockup page sets it in the user profile.
#pragma once

#include "pmtypes.h"

namespace prf {

// 0 (the default): never.
PLATFORM_API ULONG autoLockupMinutes();
// False for more than 9999 minutes or a profile that cannot be written.
PLATFORM_API bool setAutoLockupMinutes(ULONG minutes);

}  // namespace prf
