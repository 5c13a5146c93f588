/*
** transfer.cpp: storing a named file, writing a content file to a path.
*/
#include "transfer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace workplace {
namespace {

std::string because(int error) { return store::writeFailure(error); }

} // namespace

// Trailing slashes go first, so "docs/a.txt/" gives "a.txt". The loop spares a lone "/", which
// then yields an empty title, as an empty path does.
std::string titleOfPath(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

base::Result<store::Stored> storeFile(const store::ContentFiles &files, const std::string &path,
                                      std::uint64_t limitBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return base::Error{path + " cannot be read: " + std::strerror(errno)};
    struct stat st{};
    // Asked of the open descriptor, not the path, so the answer is about the very file that will
    // be read.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        (void)::close(fd);   // only read from
        return base::Error{path + " is not a file"};
    }
    // Only a regular file's size is known beforehand. A pipe or device passes here, which is why
    // the limit also goes to storeFrom. A size equal to the limit is accepted.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limitBytes) {
        (void)::close(fd);   // only read from
        return base::Error{path + " is larger than the largest data file, " + store::limitText(limitBytes) +
                           " (the setting MaxFileMB of Workplace)"};
    }
    auto stored = store::storeFrom(files, fd, limitBytes, titleOfPath(path));
    (void)::close(fd);   // only read from
    if (!stored) return base::Error{path + ": " + stored.message()};
    return stored;
}

// `from` stays open and remains the caller's to close.
base::Status writeToPath(int from, const std::string &path, bool force) {
    struct stat st{};
    // lstat does not follow links, so a symbolic link whose target is missing still counts as
    // existing.
    if (!force && ::lstat(path.c_str(), &st) == 0)
        return base::Error{path + " exists: not replaced (--force replaces it)"};
    std::filesystem::path target(path);
    // A bare "a.txt" has no parent, hence ".". Staying in the target's directory keeps the later
    // rename within one file system.
    std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    /* Made with the mode a new file gets here (0666 less the umask). */
    std::string temp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // For "out/a.txt" in process 42 the first try is "out/.a.txt.42.0.part".
        temp = (dir / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                       std::to_string(attempt) + ".part")).string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes a taken name fail with EEXIST, which moves on to the next number; another
        // error ends the search at once.
        if (fd < 0 && errno != EEXIST) return base::Error{path + " cannot be written: " + because(errno)};
    }
    if (fd < 0) return base::Error{path + " cannot be written: no free temporary name"};
    // For use only while fd is open. The reason is built before the call, so close and unlink
    // cannot disturb its errno.
    auto fail = [&](std::string why) -> base::Status {
        (void)::close(fd);   // the file goes: nothing of it counts
        (void)::unlink(temp.c_str());
        return base::Error{path + " cannot be written: " + why};
    };
    if (base::Status out = store::copyOut(from, fd); !out) return fail(out.message());
    // Synced before the rename, so that path never names data still unwritten after a crash.
    if (::fsync(fd) != 0) return fail(because(errno));
    // close can report a late write error. It is not retried through fail, which would close fd
    // twice.
    if (::close(fd) != 0) {
        int error = errno;
        (void)::unlink(temp.c_str());
        return base::Error{path + " cannot be written: " + because(error)};
    }
    /* Without --force a file that came meanwhile is not replaced either. */
    int rc = force ? ::rename(temp.c_str(), path.c_str())
                   : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (rc != 0) {
        int error = errno;
        (void)::unlink(temp.c_str());
        if (error == EEXIST) return base::Error{path + " exists: not replaced (--force replaces it)"};
        return base::Error{path + " cannot be written: " + because(error)};
    }
    return {};
}

} // namespace workplace
