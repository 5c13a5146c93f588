// lockup_check.h: whether a typed text is the desktop lock-up password.  The
// text is put in the record's form (upper-cased by the process's code page,
// scrambled with the record's key) and compared with what the record holds,
// the record the class library reads: the user profile's, else the
// system's.
#pragma once

#include <string_view>

namespace prf {

enum class LockupCheck { NoPassword, Matches, Differs };

// NoPassword when no record is there or it holds no password text; an empty
// text matches nothing.
LockupCheck checkLockupPassword(std::string_view typed);

// True when the record holds a password text.
bool hasLockupPassword();

}  // namespace prf
