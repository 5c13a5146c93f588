/*
** runtimepaths.h: where the locks and the socket of a home live.  The first lock
** and the socket are in the user's runtime directory, named from the
** home's device and inode, so that the socket's path stays short and every
** name of one home (links, relative paths) comes to the same place, and so
** that a home that cannot be written can still be held and reached.  The
** second lock is a file in the home itself: it keeps two processes of one
** user from holding one home at once when their runtime directories differ
** (a terminal and a timer job), or when the runtime directory was removed
** under a running holder.  It records where that holder listens.
**
** The runtime directory is $XDG_RUNTIME_DIR/workplace, else
** $XDG_CACHE_HOME/workplace-run (~/.cache/workplace-run), never a shared
** directory that another account could make first; it is made owner-only
** and refused when it is a link, anyone else's or open to others.
*/
#ifndef HOLD_RUNTIMEPATHS_H
#define HOLD_RUNTIMEPATHS_H

#include <sys/types.h>

#include <filesystem>

#include "base/result.h"

namespace hold {

struct RuntimePaths {
    std::filesystem::path home;
    dev_t homeDevice = 0;
    ino_t homeInode = 0;
    std::filesystem::path lockFile;   /* in the runtime directory */
    std::filesystem::path socket;     /* in the runtime directory */
    std::filesystem::path homeLock;   /* in the home */
};

/* The place of the home in dir.  With `make`, the home directory (owner
** only) and the runtime directory are made when missing, as opening the
** home would; without it a missing one is an error, and nothing is made. */
base::Result<RuntimePaths> runtimePathsOf(const std::filesystem::path &homeDir, bool make = true);

/* The runtime directory of the place, made again when it was removed. */
base::Status remakeRuntimeDirectory(const RuntimePaths &place);

/* The error when the home's directory is gone or another directory now
** has its name. */
base::Status sameHome(const RuntimePaths &place);

} // namespace hold

#endif /* HOLD_RUNTIMEPATHS_H */
