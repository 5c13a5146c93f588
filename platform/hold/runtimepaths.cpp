/*
** runtimepaths.cpp: the runtime directory and the names of a home's locks and
** socket.
*/
#include "hold/runtimepaths.h"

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

fs::path runtimeBase() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return fs::path(runtime) / "workplace";
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return temp / ("workplace-" + std::to_string(::geteuid()));
}

/* Made when missing (with `make`); then it must be a directory of this
** user that no one else may enter. */
base::Status checkRuntime(const fs::path &dir, bool make) {
    if (make && ::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return base::Error{"the runtime directory " + dir.string() + " cannot be made: " + why()};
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
    fs::path dir = runtimeBase();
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
