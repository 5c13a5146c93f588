/*
** place.h: where the lock and the socket of a home live.  They are in the
** user's runtime directory, not in the home, so that a home that cannot be
** written can still be held and reached, and named from the home's device
** and inode, so that the socket's path stays short and every name of one
** home (links, relative paths) comes to the same place.
**
** The runtime directory is $XDG_RUNTIME_DIR/workplace, else
** workplace-UID in the temporary directory; it is made owner-only and
** refused when it is anyone else's or open to others.
*/
#ifndef HOLD_PLACE_H
#define HOLD_PLACE_H

#include <filesystem>

#include "base/result.h"

namespace hold {

struct Place {
    std::filesystem::path lockFile;
    std::filesystem::path socket;
};

/* The place of the home in dir; the home directory is made (owner-only)
** when it is missing, as opening it would. */
base::Result<Place> placeOf(const std::filesystem::path &homeDir);

} // namespace hold

#endif /* HOLD_PLACE_H */
