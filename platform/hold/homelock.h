/*
** homelock.h: the locks that make one process the holder of a home.  Each is
** an exclusive advisory lock (flock) on a lock file (runtimepaths.h): one in the
** runtime directory and one in the home (when the home can be written).
** The kernel lets them go when the process ends, however it ends, so a
** crash never leaves the home held.  A holder takes both or neither.
**
** Each file records the holding process, whether it serves commands and
** as what (a session or a desktop), and the socket it listens on ("PID
** oneshot", or "PID serving KIND" and the socket's path on a line of its
** own), for the messages of those who wait, for a session or desktop that
** finds the home held, and for commands whose runtime directory is
** another.
**
** A process holds a home at most once: every part of it that asks for the
** lock of a home it already holds shares that one.
*/
#ifndef HOLD_HOMELOCK_H
#define HOLD_HOMELOCK_H

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "hold/fd.h"
#include "hold/runtimepaths.h"

namespace hold {

/* How long anything waits for a home (the lock, or the holder's answer). */
inline constexpr std::chrono::seconds kWait{30};

/* What holds a home. */
enum class Role {
    OneShot,   /* a single command, for its run */
    Shell,     /* a shell that serves commands and does not say as what */
    Session,   /* an interactive session */
    Desktop,   /* the browser desktop */
};

/* What a lock file says of its holder; pid 0 when it names none. */
struct Record {
    pid_t pid = 0;
    Role role = Role::OneShot;
    std::filesystem::path socket;
    bool serving() const { return role != Role::OneShot; }
};

class HomeLock {
public:
    /* The lock files go first, while still locked, so that no one who
    ** waits locks a file that is no longer the home's. */
    ~HomeLock();
    HomeLock(const HomeLock &) = delete;
    HomeLock &operator=(const HomeLock &) = delete;

    const RuntimePaths &paths() const { return paths_; }
    /* Tells those who wait that this process serves commands on the
    ** place's socket, as the role says. */
    void markServing(Role role);
    /* Both lock files are still the ones held: one that was removed or
    ** replaced is made and locked again.  The error when that cannot be
    ** done (another process holds the new one, the runtime directory
    ** cannot be made): this process no longer holds the home alone. */
    base::Status keep();

    /* The lock of this process on the place, taken now when no other
    ** process holds it; null when another one does. */
    static base::Result<std::shared_ptr<HomeLock>> tryTake(const RuntimePaths &place);

private:
    HomeLock(RuntimePaths place, UniqueFd runtime, UniqueFd home);
    void record();

    RuntimePaths paths_;
    UniqueFd runtime_;
    UniqueFd home_;   /* none when the home cannot be written */
    pid_t owner_;
    Role role_ = Role::OneShot;
    int busyTicks_ = 0;
};

/* The home's lock for this process, waiting up to `wait` while another
** process holds it; the error then names that process.  With servedBy, a
** holder that serves commands (which may not end for hours) is not waited
** for: the lock is null and servedBy what that holder's lock says. */
base::Result<std::shared_ptr<HomeLock>> lockHome(const std::filesystem::path &homeDir,
                                                 std::chrono::milliseconds wait = kWait,
                                                 Record *servedBy = nullptr);

/* What the runtime lock file says, else the home's lock file. */
Record holderOf(const RuntimePaths &place);
/* What the home's lock file says. */
Record homeRecord(const RuntimePaths &place);
/* "the desktop of process N", "process N": the holder as messages name it. */
std::string holderName(const Record &record);
/* "the home is held by the desktop of process N" and what came of it. */
std::string heldMessage(const RuntimePaths &place, std::string_view what);
/* "30 s" */
std::string seconds(std::chrono::milliseconds wait);

} // namespace hold

#endif /* HOLD_HOMELOCK_H */
