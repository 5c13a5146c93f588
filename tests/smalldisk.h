// smalldisk.h: a small file system of its own for a test, to fill up or to
// make read-only, so that a home meets a full disk or a read-only disk as
// the kernel gives them (ENOSPC, EROFS), superuser or not.  The test's
// process enters a mount namespace of its own first: the mount is seen by
// the test and the programs it starts, and goes when they end.
#ifndef TESTS_SMALLDISK_H
#define TESTS_SMALLDISK_H

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testfs {

namespace detail {

inline bool writeText(const char *file, const std::string &text)
{
    std::ofstream out(file);
    out << text;
    return static_cast<bool>(out.flush());
}

// A mount namespace of this process alone; an unprivileged user gets one
// inside a user namespace where it is the superuser.
inline bool privateMounts()
{
    static int entered = -1;
    if (entered >= 0)
        return entered == 1;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    bool ok = ::unshare(CLONE_NEWNS) == 0;
    if (!ok && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        ok = writeText("/proc/self/setgroups", "deny") &&
             writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
             writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    ok = ok && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    entered = ok ? 1 : 0;
    return ok;
}

} // namespace detail

// A file system of `bytes` mounted on dir (made when missing).  False
// where the system allows no mount namespace: the test is skipped then.
inline bool mountSmallDisk(const std::filesystem::path &dir, std::size_t bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!detail::privateMounts())
        return false;
    std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    return ::mount("smalldisk", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

inline bool makeReadOnly(const std::filesystem::path &dir)
{
    return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

inline bool makeWritable(const std::filesystem::path &dir)
{
    return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

// Fills the file system that holds dir to the last byte; the filler
// file is removed to make room again.
inline std::filesystem::path fillDisk(const std::filesystem::path &dir)
{
    std::filesystem::path filler = dir / "filler";
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return filler;
    std::vector<char> block(4096, 'x');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::fsync(fd);
    ::close(fd);
    return filler;
}

} // namespace testfs

#endif
