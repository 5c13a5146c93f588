/*
** runtimepaths.cpp: the runtime directory and the names of a home's locks and
** socket.
*/
#include "hold/runtimepaths.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hold {
namespace {

namespace fs = std::filesystem;

/* The home's own lock: a dot file, so that listings of the home leave it out. */
constexpr const char kHomeLockName[] = ".holder.lock";

std::string why() { return std::strerror(errno); }

/* The leaf is private; parents are made as the user's umask has them. */
base::Status makeHome(const fs::path &dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return {};
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return base::Error{"home " + dir.string() + ": cannot be made: " + why()};
    return {};
}

/* An absolute directory from the environment, else none: relative ones
** are to be ignored. */
const char *absoluteFrom(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

/* Without a runtime directory of the session, the user's cache: a place
** under the user's own home that no other account can make first (the
** temporary directory is anyone's).  Not in the shell's home, so that a
** home that cannot be written can still be held. */
base::Result<fs::path> runtimeBase() {
    if (const char *runtime = absoluteFrom("XDG_RUNTIME_DIR")) return fs::path(runtime) / "workplace";
    if (const char *cache = absoluteFrom("XDG_CACHE_HOME")) return fs::path(cache) / "workplace-run";
    const char *user = absoluteFrom("HOME");
    if (user == nullptr) {
        const passwd *entry = ::getpwuid(::geteuid());
        if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') user = entry->pw_dir;
    }
    if (user == nullptr)
        return base::Error{"the runtime directory cannot be found: none of XDG_RUNTIME_DIR, XDG_CACHE_HOME and HOME is set"};
    return fs::path(user) / ".cache" / "workplace-run";
}

/* The missing parents of the runtime directory, owner only as the cache
** directory is meant to be. */
base::Status makeParents(const fs::path &dir) {
    fs::path parent = dir.parent_path();
    std::error_code ec;
    if (parent.empty() || fs::is_directory(parent, ec)) return {};
    if (base::Status up = makeParents(parent); !up) return up;
    if (::mkdir(parent.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return base::Error{"the runtime directory " + dir.string() + " cannot be made: " + parent.string() + ": " + why()};
    return {};
}

/* Made when missing (with `make`); then, before anything is put in it, it
** must be a directory (no link) of this user that no one else may enter. */
base::Status checkRuntime(const fs::path &dir, bool make) {
    if (make) {
        if (base::Status parents = makeParents(dir); !parents) return parents;
        if (::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return base::Error{"the runtime directory " + dir.string() + " cannot be made: " + why()};
    }
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0)
        return base::Error{"the runtime directory " + dir.string() + " cannot be read: " + why()};
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return base::Error{"the runtime directory " + dir.string() + " is not private to this user"};
    return {};
}

std::string hex(unsigned long long n) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", n);
    return text;
}

} // namespace

base::Result<RuntimePaths> runtimePathsOf(const fs::path &given, bool make) {
    /* Absolute: a holder runs commands in their own working directories. */
    std::error_code ec;
    fs::path homeDir = fs::absolute(given, ec);
    if (ec) homeDir = given;
    if (make) {
        if (base::Status made = makeHome(homeDir); !made) return made.error();
    }
    struct stat st{};
    if (::stat(homeDir.c_str(), &st) != 0)
        return base::Error{"home " + homeDir.string() + ": cannot be found: " + why()};
    if (!S_ISDIR(st.st_mode)) return base::Error{"home " + homeDir.string() + ": is not a directory"};
    auto found = runtimeBase();
    if (!found) return found.error();
    fs::path dir = std::move(*found);
    if (base::Status ok = checkRuntime(dir, make); !ok) return ok.error();
    std::string stem = "home-" + hex(st.st_dev) + "-" + hex(st.st_ino);
    RuntimePaths place{homeDir, st.st_dev, st.st_ino, dir / (stem + ".lock"), dir / (stem + ".sock"), homeDir / kHomeLockName};
    if (place.socket.native().size() >= sizeof(sockaddr_un::sun_path))
        return base::Error{"the runtime directory " + dir.string() + " has too long a name for a socket"};
    return place;
}

base::Status remakeRuntimeDirectory(const RuntimePaths &place) { return checkRuntime(place.lockFile.parent_path(), true); }

base::Status sameHome(const RuntimePaths &place) {
    struct stat st{};
    if (::stat(place.home.c_str(), &st) != 0)
        return base::Error{"the home " + place.home.string() + " is gone (" + why() + ")"};
    if (st.st_dev != place.homeDevice || st.st_ino != place.homeInode)
        return base::Error{"the home " + place.home.string() + " was replaced by another directory"};
    return {};
}

} // namespace hold
