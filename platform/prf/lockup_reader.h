// lockup_reader.h: what the shell asks of the desktop lock-up record: is a
// password set, is a typed one right, and after how many minutes without
// input the desktop locks itself.
#pragma once

#include <string_view>

#include "pmtypes.h"

namespace prf {

// True when the user profile holds a lock-up record.
PLATFORM_API bool lockupPasswordSet();
// True when `typed` (a code-page text) is the lock-up password: upper-cased
// as the writer does, compared in time that does not depend on the text.
PLATFORM_API bool lockupPasswordMatches(std::string_view typed);

// Minutes without input until the desktop locks up; 0 (the default): never.
PLATFORM_API ULONG autoLockupMinutes();
PLATFORM_API bool setAutoLockupMinutes(ULONG minutes);

}  // namespace prf
