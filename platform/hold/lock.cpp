/*
** lock.cpp: taking, sharing and letting go of a home's lock.
*/
#include "hold/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace hold {
namespace {

namespace fs = std::filesystem;

/* The locks this process holds, by lock file.  A forked child inherits
** the table but not the right to the lock: entries of another process
** are not shared. */
struct Held {
    std::mutex lock;
    // Weak, so the table never keeps a home held: the lock goes with its last sharer, and the
    // expired entry stays until the next take overwrites it.
    std::map<std::string, std::weak_ptr<HomeLock>> byFile;
};

Held &held() {
    static Held table;
    return table;
}

bool sameFile(int fd, const fs::path &path) {
    struct stat opened{}, named{};
    if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

/* Locked, and still the file the path names (a holder that let go has
** removed the file it locked). */
base::Result<UniqueFd> lockFile(const fs::path &path) {
    // The holder may unlink the file between this open and the flock, leaving a lock on a file no
    // path names, so each round checks the name again. After 16 lost rounds the home counts as
    // busy.
    for (int attempt = 0; attempt < 16; ++attempt) {
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) return base::Error{"the lock of the home " + path.string() + " cannot be opened: " +
                                     std::strerror(errno)};
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            // An empty descriptor means busy, not failed, so the caller can try again later.
            if (errno == EWOULDBLOCK || errno == EINTR) return UniqueFd();
            return base::Error{"the lock of the home " + path.string() + " cannot be taken: " +
                                std::strerror(errno)};
        }
        if (sameFile(fd.get(), path)) return fd;
    }
    return UniqueFd();
}

} // namespace

std::string seconds(std::chrono::milliseconds wait) {
    // Rounds down: 2500 ms reads "2 s".
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s";
}

HomeLock::HomeLock(Place place, UniqueFd fd) : place_(std::move(place)), fd_(std::move(fd)), owner_(::getpid()) {}

// The unlink runs before fd_ closes, so the name goes while the lock is still held.
HomeLock::~HomeLock() {
    /* Only the process that took it lets it go: a forked child's copy of
    ** the descriptor merely closes. */
    if (owner_ == ::getpid() && sameFile(fd_.get(), place_.lockFile)) ::unlink(place_.lockFile.c_str());
}

void HomeLock::record(const char *role) {
    std::string line = std::to_string(owner_) + " " + role + "\n";
    // Emptied first, so no tail of a longer record survives; a reader coming in between finds no
    // pid.
    if (::ftruncate(fd_.get(), 0) != 0) return;
    ssize_t written = ::pwrite(fd_.get(), line.data(), line.size(), 0);
    (void)written;
}

void HomeLock::markServing() { record("serving"); }

base::Result<std::shared_ptr<HomeLock>> HomeLock::tryTake(const Place &place) {
    Held &table = held();
    // Held through lookup and take: flock conflicts even between two opens in one process, so a
    // second thread would otherwise find its own process's lock busy.
    std::lock_guard guard(table.lock);
    std::string key = place.lockFile.string();
    if (auto found = table.byFile.find(key); found != table.byFile.end()) {
        if (auto lock = found->second.lock(); lock && lock->owner_ == ::getpid()) return lock;
    }
    auto fd = lockFile(place.lockFile);
    if (!fd) return fd.error();
    if (!*fd) return std::shared_ptr<HomeLock>();
    std::shared_ptr<HomeLock> lock(new HomeLock(place, std::move(*fd)));
    lock->record("oneshot");
    table.byFile[key] = lock;
    return lock;
}

base::Result<std::shared_ptr<HomeLock>> lockHome(const fs::path &homeDir, std::chrono::milliseconds wait) {
    auto place = placeOf(homeDir);
    if (!place) return place.error();
    auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause(2);
    for (;;) {
        auto lock = HomeLock::tryTake(*place);
        // Errors and a taken lock both return here; only null, meaning busy, goes on to wait.
        if (!lock || *lock) return lock;
        // Checked after the try, so even a wait of zero tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            return base::Error{heldMessage(*place, "gave up waiting for it after " + seconds(wait))};
        std::this_thread::sleep_for(pause);
        // Pauses run 2, 4, 8, 16, then 20 ms each.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

pid_t holderOf(const Place &place) {
    UniqueFd fd(::open(place.lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return 0;
    char text[64] = {};
    // One byte less than the buffer keeps a terminating zero for strtol, which stops at the space:
    // "4242 serving" gives 4242.
    ssize_t got = ::read(fd.get(), text, sizeof text - 1);
    if (got <= 0) return 0;
    long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

std::string heldMessage(const Place &place, std::string_view what) {
    // Read only now, so the holder may already have gone; pid 0 then becomes "another process".
    pid_t pid = holderOf(place);
    std::string who = pid > 0 ? "process " + std::to_string(pid) : "another process";
    return "the home is held by " + who + "; " + std::string(what);
}

} // namespace hold
