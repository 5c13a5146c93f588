/*
** reach.h: a command or a platform call finds its home.  When a shell
** that serves commands holds the home, the request goes to it and its
** status comes back; when no process holds it, this process takes the
** lock and runs the request itself.  It waits while a one-shot run holds
** the home and while the holder does not take the request (a dialog runs
** there), up to kWait each time; then the error names the holder.
** Nothing ever runs against the home without its lock.
*/
#ifndef HOLD_REACH_H
#define HOLD_REACH_H

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "hold/lock.h"
#include "hold/wire.h"
#include "base/result.h"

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

} // namespace hold

#endif /* HOLD_REACH_H */
