/*
** homelock.cpp: taking, sharing, keeping and letting go of a home's locks.
*/
#include "hold/homelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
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

/* One try at a lock file: locked, busy (another process holds it), or
** none at all (the home's own lock in a home that cannot be written). */
struct Try {
    UniqueFd fd;
    bool busy = false;
};

UniqueFd openLockFile(const fs::path &path, bool inHome) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    /* A home that cannot be written keeps the lock file it has, if any:
    ** a lock needs no write. */
    if (!fd && inHome && errno != ELOOP) fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return fd;
}

/* Locked, and still the file the path names (a holder that let go has
** removed the file it locked). */
base::Result<Try> lockFile(const fs::path &path, bool inHome) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        UniqueFd fd = openLockFile(path, inHome);
        if (!fd) {
            if (inHome && errno != ELOOP) return Try{};
            return base::Error{"the lock of the home " + path.string() + " cannot be opened: " + std::strerror(errno)};
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK || errno == EINTR) return Try{UniqueFd(), true};
            return base::Error{"the lock of the home " + path.string() + " cannot be taken: " + std::strerror(errno)};
        }
        if (sameFile(fd.get(), path)) return Try{std::move(fd), false};
    }
    return Try{UniqueFd(), true};
}

Record readRecord(const fs::path &path) {
    Record record;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return record;
    char text[4200] = {};
    ssize_t got = ::pread(fd.get(), text, sizeof text - 1, 0);
    if (got <= 0) return record;
    std::string_view all(text, static_cast<size_t>(got));
    size_t nl = all.find('\n');
    std::string_view first = all.substr(0, nl);
    long pid = std::strtol(std::string(first).c_str(), nullptr, 10);
    record.pid = pid > 0 ? static_cast<pid_t>(pid) : 0;
    if (first.find(" serving") != std::string_view::npos) {
        if (first.ends_with(" desktop")) record.role = Role::Desktop;
        else if (first.ends_with(" session")) record.role = Role::Session;
        else record.role = Role::Shell;
    }
    if (nl != std::string_view::npos) {
        std::string_view rest = all.substr(nl + 1);
        std::string_view socket = rest.substr(0, rest.find('\n'));
        if (!socket.empty() && socket.front() == '/') record.socket = std::string(socket);
    }
    return record;
}

const char *roleWord(Role role) {
    switch (role) {
    case Role::Desktop: return " desktop";
    case Role::Session: return " session";
    default: return "";
    }
}

} // namespace

std::string seconds(std::chrono::milliseconds wait) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s";
}

HomeLock::HomeLock(RuntimePaths place, UniqueFd runtime, UniqueFd home)
    : paths_(std::move(place)), runtime_(std::move(runtime)), home_(std::move(home)), owner_(::getpid()) {}

HomeLock::~HomeLock() {
    /* Only the process that took it lets it go: a forked child's copy of
    ** the descriptors merely closes. */
    if (owner_ != ::getpid()) return;
    /* A file that will not go is harmless: the next holder takes its lock. */
    if (home_ && sameFile(home_.get(), paths_.homeLock)) (void)::unlink(paths_.homeLock.c_str());
    if (sameFile(runtime_.get(), paths_.lockFile)) (void)::unlink(paths_.lockFile.c_str());
}

void HomeLock::record() {
    std::string text = std::to_string(owner_) +
                       (role_ != Role::OneShot ? std::string(" serving") + roleWord(role_) + "\n" + paths_.socket.string()
                                               : std::string(" oneshot\n")) +
                       "\n";
    for (const UniqueFd *fd : {&runtime_, &home_}) {
        if (!*fd || ::ftruncate(fd->get(), 0) != 0) continue;
        ssize_t written = ::pwrite(fd->get(), text.data(), text.size(), 0);
        (void)written;
    }
}

void HomeLock::markServing(Role role) {
    assert(role != Role::OneShot);
    role_ = role;
    record();
}

base::Status HomeLock::keep() {
    bool changed = false;
    if (home_ && !sameFile(home_.get(), paths_.homeLock)) {
        auto again = lockFile(paths_.homeLock, true);
        if (!again) return again.error();
        if (again->busy)
            return base::Error{"the lock in the home " + paths_.homeLock.string() +
                               " was removed, and another process holds the new one"};
        home_ = std::move(again->fd);
        changed = true;
    }
    if (!sameFile(runtime_.get(), paths_.lockFile)) {
        if (base::Status made = remakeRuntimeDirectory(paths_); !made) return made;
        /* A command that waits holds a new file for a moment at a time. */
        for (int attempt = 0; attempt < 5; ++attempt) {
            auto again = lockFile(paths_.lockFile, false);
            if (!again) return again.error();
            if (!again->busy) {
                runtime_ = std::move(again->fd);
                busyTicks_ = 0;
                changed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!changed && ++busyTicks_ >= 5)
            return base::Error{"the lock " + paths_.lockFile.string() + " was removed, and another process holds the new one"};
    }
    if (changed) record();
    return {};
}

base::Result<std::shared_ptr<HomeLock>> HomeLock::tryTake(const RuntimePaths &place) {
    Held &table = held();
    std::lock_guard guard(table.lock);
    std::string key = place.lockFile.string();
    if (auto found = table.byFile.find(key); found != table.byFile.end()) {
        if (auto lock = found->second.lock(); lock && lock->owner_ == ::getpid()) return lock;
    }
    auto runtime = lockFile(place.lockFile, false);
    if (!runtime) return runtime.error();
    if (runtime->busy) return std::shared_ptr<HomeLock>();
    /* The runtime lock alone is let go unrecorded when the home's own is
    ** held: a holder of another runtime directory has the home. */
    auto home = lockFile(place.homeLock, true);
    if (!home) return home.error();
    if (home->busy) return std::shared_ptr<HomeLock>();
    std::shared_ptr<HomeLock> lock(new HomeLock(place, std::move(runtime->fd), std::move(home->fd)));
    lock->record();
    table.byFile[key] = lock;
    return lock;
}

base::Result<std::shared_ptr<HomeLock>> lockHome(const fs::path &homeDir, std::chrono::milliseconds wait,
                                                 Record *servedBy) {
    auto place = runtimePathsOf(homeDir);
    if (!place) return place.error();
    auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause(2);
    for (;;) {
        auto lock = HomeLock::tryTake(*place);
        if (!lock || *lock) return lock;
        if (servedBy != nullptr) {
            /* A holder just starting says it serves only once it listens:
            ** until then it is waited for like a one-shot run. */
            Record holder = holderOf(*place);
            if (holder.serving()) {
                *servedBy = std::move(holder);
                return std::shared_ptr<HomeLock>();
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return base::Error{heldMessage(*place, "gave up waiting for it after " + seconds(wait))};
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

Record homeRecord(const RuntimePaths &place) { return readRecord(place.homeLock); }

Record holderOf(const RuntimePaths &place) {
    Record runtime = readRecord(place.lockFile);
    return runtime.pid > 0 ? runtime : homeRecord(place);
}

std::string holderName(const Record &record) {
    if (record.pid <= 0) return "another process";
    std::string process = "process " + std::to_string(record.pid);
    switch (record.role) {
    case Role::Desktop: return "the desktop of " + process;
    case Role::Session: return "the session of " + process;
    default: return process;
    }
}

std::string heldMessage(const RuntimePaths &place, std::string_view what) {
    return "the home is held by " + holderName(holderOf(place)) + "; " + std::string(what);
}

} // namespace hold
