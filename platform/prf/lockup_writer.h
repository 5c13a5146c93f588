// lockup_writer.h: the writer of the desktop lock-up record.  The password is
// upper-cased by the process's code page and scrambled with the key of a
// fresh seed byte, the form that every reader of the record expects.
#pragma once

#include <string_view>

namespace prf {

enum class LockupResult { Written, TooLong, Empty, Failed };

// Sets the lock-up password (a code-page text) in the user profile.
LockupResult writeLockupPassword(std::string_view password);

// Removes the record; true when the profile was written.
bool removeLockupRecord();

}  // namespace prf
