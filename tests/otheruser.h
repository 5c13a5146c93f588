// otheruser.h: a test's child process that runs as another account, because
// permissions do not hold the superuser back, with an environment of its
// own: a runtime directory and a user's home of that account, so that
// nothing the caller's environment names (its XDG_RUNTIME_DIR above all,
// a directory the other account may not use) reaches the child.
#ifndef TESTS_OTHERUSER_H
#define TESTS_OTHERUSER_H

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

namespace testfs {

inline constexpr uid_t kOtherUser = 65534;   // nobody

// Called in the child.  The paths of `owned` become the other account's;
// under `scratch` (a directory of the test's) it gets a runtime directory
// and a home, which the environment names in place of the caller's; then
// the child becomes that account.  A caller that is no superuser stays
// itself, with the same environment of its own.  False when any step fails.
inline bool becomeOtherUser(const std::filesystem::path &scratch, std::initializer_list<std::filesystem::path> owned)
{
    const bool root = ::geteuid() == 0;
    const std::filesystem::path mine = scratch / "other-account", runtime = mine / "run", home = mine / "home";
    for (const std::filesystem::path &dir : {mine, runtime, home})
        if (::mkdir(dir.c_str(), 0700) != 0)
            return false;
    if (root) {
        // The scratch directory is the superuser's and private: the other
        // account may pass through it, no more.
        struct stat st{};
        if (::stat(scratch.c_str(), &st) != 0 || ::chmod(scratch.c_str(), (st.st_mode & 07777) | S_IXOTH) != 0)
            return false;
        for (const std::filesystem::path &dir : {mine, runtime, home})
            if (::chown(dir.c_str(), kOtherUser, kOtherUser) != 0)
                return false;
        for (const std::filesystem::path &path : owned)
            if (::chown(path.c_str(), kOtherUser, kOtherUser) != 0)
                return false;
    }
    if (::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) != 0 || ::setenv("HOME", home.c_str(), 1) != 0 ||
        ::unsetenv("XDG_CACHE_HOME") != 0 || ::unsetenv("XDG_DATA_HOME") != 0)
        return false;
    if (!root)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0;
}

} // namespace testfs

#endif
