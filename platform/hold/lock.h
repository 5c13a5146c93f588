/*
** lock.h: the lock that makes one process the holder of a home.  It is an
** exclusive advisory lock (flock) on the home's lock file (place.h): the
** kernel lets it go when the process ends, however it ends, so a crash
** never leaves the home held.  The file names the holding process and
** whether it serves commands, for the messages of those who wait.
**
** A process holds a home at most once: every part of it that asks for the
** lock of a home it already holds shares that one.
*/
#ifndef HOLD_LOCK_H
#define HOLD_LOCK_H

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "hold/fd.h"
#include "hold/place.h"
#include "base/result.h"

namespace hold {

/* How long anything waits for a home (the lock, or the holder's answer). */
inline constexpr std::chrono::seconds kWait{30};

class HomeLock {
public:
    /* The lock file goes first, while still locked, so that no one who
    ** waits locks a file that is no longer the home's. */
    ~HomeLock();
    HomeLock(const HomeLock &) = delete;
    HomeLock &operator=(const HomeLock &) = delete;

    const Place &place() const { return place_; }
    /* Tells those who wait that this process serves commands. */
    void markServing();

    /* The lock of this process on the place, taken now when no other
    ** process holds it; null when another one does. */
    static base::Result<std::shared_ptr<HomeLock>> tryTake(const Place &place);

private:
    HomeLock(Place place, UniqueFd fd);
    void record(const char *role);

    Place place_;
    UniqueFd fd_;
    pid_t owner_;
};

/* The home's lock for this process, waiting up to `wait` while another
** process holds it; the error then names that process. */
base::Result<std::shared_ptr<HomeLock>> lockHome(const std::filesystem::path &homeDir,
                                                  std::chrono::milliseconds wait = kWait);

/* The process that holds the place, as its lock file says; 0 when unknown. */
pid_t holderOf(const Place &place);
/* "the home is held by process N" and what came of waiting for it. */
std::string heldMessage(const Place &place, std::string_view what);
/* "30 s" */
std::string seconds(std::chrono::milliseconds wait);

} // namespace hold

#endif /* HOLD_LOCK_H */
