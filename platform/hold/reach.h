/*
** reach.h: a command or a platform call finds its home.  When a shell
** that serves commands holds the home, the request goes to it and its
** status comes back; when no process holds it, this process takes the
** locks and runs the request itself.  It waits while a one-shot run holds
** the home and while the holder does not take the request (a dialog runs
** there), up to kWait each time; then the error names the holder.
** Nothing ever runs against the home without its locks.
**
** Before anything is handed over, the listener must be a process of this
** user and the one that the lock names.  While the holder runs a command,
** SIGINT, SIGTERM and SIGHUP to this process are passed on as a cancel of
** the command, whose end is then awaited (a second one ends the wait).
*/
#ifndef HOLD_REACH_H
#define HOLD_REACH_H

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "hold/homelock.h"
#include "hold/wire.h"

namespace hold {

struct Reached {
    /* Set when this process now holds the home: run the request here. */
    std::shared_ptr<HomeLock> lock;
    /* Otherwise the holder ran it: its status. */
    int status = 0;
};

/* A command of the workplace program: its words, and this process's
** settings, directory and standard descriptors.  The terminal's settings
** are kept and put back should the holder die while it runs. */
base::Result<Reached> reachWithCommand(const std::filesystem::path &homeDir, std::span<const std::string> words);
/* A platform call: its name and arguments as words. */
base::Result<Reached> reachWithCall(const std::filesystem::path &homeDir, std::span<const std::string> words);

/* The command handed to a shell that listens already: its status, or
** nullopt when none answers (nothing was handed over, nothing is made,
** no lock is taken).  The command that loads the shell only when it must
** asks this first.  With `standard`, those descriptors are the command's
** input, output and error instead of this process's own. */
base::Result<std::optional<int>> forwardCommand(const std::filesystem::path &homeDir,
                                               std::span<const std::string> words,
                                               const std::array<int, 3> *standard = nullptr);

} // namespace hold

#endif /* HOLD_REACH_H */
