/*
** contentfiles.cpp: the content files of a home: drafts made durable and
** renamed into place, copies, removal and the sweep of what nothing names.
*/
#include "store/contentfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <utility>

namespace store {

// Manages the life of a content file, from draft to removal. ContentFiles hands out a Draft that
// owns an open descriptor and its part file; the caller writes through the descriptor, then calls
// keep(), which syncs the file, renames it and syncs the directory. A Draft destroyed before that
// removes its part file, so an early return on an error needs no cleanup. Names are checked before
// they become paths for opening or removing, and sweep() clears whatever the caller's set does not
// list.
const char kContentDir[] = "content";

namespace {

// Counted in hex digits. randomName() draws half as many bytes, so this must stay even, and
// validName() accepts exactly this length: changing it makes existing files unreadable through
// openForReading().
constexpr std::size_t kNameLength = 32;

/* 128 random bits as hex: the kernel's generator, which the small program
** that forwards a command has as well. */
base::Result<std::string> randomName() {
    std::array<unsigned char, kNameLength / 2> bits{};
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted, so the loop goes on from
    // what it has got.
    while (got < bits.size()) {
        ssize_t n = ::getrandom(bits.data() + got, bits.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return base::Error{std::string("no random name for a content file: ") + std::strerror(errno)};
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    name.reserve(kNameLength);
    // Two digits a byte, high half first: 0xa7 becomes "a7", and 16 bytes give the 32 digits.
    for (unsigned char b : bits) {
        name.push_back(kHex[b >> 4]);
        name.push_back(kHex[b & 15]);
    }
    return name;
}

// The leading dot and the suffix keep a draft's name from ever passing validName(), so a
// half-written file cannot be opened as content.
std::string partName(std::string_view name) { return "." + std::string(name) + ".part"; }

base::Status syncDirectory(const std::filesystem::path &dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return base::Error{"the content directory cannot be opened: " + std::string(std::strerror(errno))};
    int rc = ::fsync(fd);
    // Saved before close(), which may overwrite errno.
    int error = errno;
    (void)::close(fd);   // only read from: the sync above tells
    if (rc != 0) return base::Error{"a content file cannot be stored: " + writeFailure(error)};
    return {};
}

} // namespace

// Gives common causes a plain wording and leaves the rest to strerror. It takes the error as a
// value, so callers save errno before any cleanup that could change it.
std::string writeFailure(int error) {
    if (error == ENOSPC || error == EDQUOT) return "the disk is full";
    if (error == EROFS || error == EACCES || error == EPERM) return "the home cannot be written";
    return std::strerror(error);
}

/* ---- Draft ----------------------------------------------------------------- */

Draft::Draft(Draft &&other) noexcept
    : dir_(std::move(other.dir_)), name_(std::move(other.name_)), fd_(std::exchange(other.fd_, -1)) {}

// Whatever this draft still holds is removed first. Without the self check, drop() would delete
// the very file being moved. The source is left with -1, so one object alone closes the descriptor
// and removes the part file.
Draft &Draft::operator=(Draft &&other) noexcept {
    if (this != &other) {
        drop();
        dir_ = std::move(other.dir_);
        name_ = std::move(other.name_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Draft::~Draft() { drop(); }

void Draft::drop() noexcept {
    // A descriptor of -1 marks a draft that is empty, moved from or already through keep(); there
    // is nothing to remove then.
    if (fd_ < 0) return;
    (void)::close(fd_);   // the file goes: nothing of it counts
    fd_ = -1;
    std::error_code ec;
    std::filesystem::remove(dir_ / partName(name_), ec);
}

// Needs an open draft. The order matters: the bytes are synced before the rename, so the final
// name cannot appear after a crash with contents that never reached the disk, and the directory is
// synced last to make the name itself durable.
base::Status Draft::keep() {
    assert(fd_ >= 0);
    auto fail = [&](int error) -> base::Status {
        drop();
        return base::Error{"a content file cannot be stored: " + writeFailure(error)};
    };
    if (::fsync(fd_) != 0) return fail(errno);
    // The exchange gives up the descriptor even when close() fails, so it is not closed twice.
    // From here on drop() does nothing, which is why the later failures remove the file by hand.
    if (::close(std::exchange(fd_, -1)) != 0) {
        int error = errno;
        std::error_code ec;
        std::filesystem::remove(dir_ / partName(name_), ec);
        return base::Error{"a content file cannot be stored: " + writeFailure(error)};
    }
    std::filesystem::path from = dir_ / partName(name_);
    if (::rename(from.c_str(), (dir_ / name_).c_str()) != 0) {
        int error = errno;
        std::error_code ec;
        std::filesystem::remove(from, ec);
        return base::Error{"a content file cannot be stored: " + writeFailure(error)};
    }
    if (base::Status synced = syncDirectory(dir_); !synced) {
        std::error_code ec;
        // The rename has already happened, so the file to take back now bears its final name, not
        // the part name.
        std::filesystem::remove(dir_ / name_, ec);
        return synced;
    }
    return {};
}

/* ---- ContentFiles ---------------------------------------------------------- */

bool ContentFiles::validName(std::string_view name) noexcept {
    if (name.size() != kNameLength) return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

base::Status ContentFiles::ensure() const {
    if (::mkdir(dir_.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st{};
        // An existing path may be something other than a directory, which mkdir reports with the
        // same EEXIST; stat tells them apart, and follows a symbolic link to a directory.
        if (::stat(dir_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
        return base::Error{"the home's content directory is not a directory"};
    }
    return base::Error{"the home's content directory cannot be made: " + writeFailure(errno)};
}

base::Result<Draft> ContentFiles::draft() const {
    if (base::Status made = ensure(); !made) return made.error();
    for (int attempt = 0; attempt < 4; ++attempt) {
        auto name = randomName();
        if (!name) return name.error();
        std::filesystem::path part = dir_ / partName(*name);
        // O_EXCL below guards the part name alone. A rename replaces an existing target silently,
        // so a taken final name has to be refused here.
        if (std::filesystem::exists(dir_ / *name)) continue;
        int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return Draft(dir_, std::move(*name), fd);
        // A part name already in use leads to another try with a new name; other errors would come
        // back each time, so they end the loop at once.
        if (errno != EEXIST) return base::Error{"a content file cannot be made: " + writeFailure(errno)};
    }
    return base::Error{"a content file cannot be made: no free name"};
}

base::Result<std::string> ContentFiles::copy(std::string_view name) const {
    auto from = openForReading(name);
    if (!from) return from.error();
    auto made = draft();
    if (!made) {
        (void)::close(*from);   // only read from
        return made.error();
    }
    int error = 0;
    // A clone shares the blocks and is done in one call. When it is refused for whatever reason,
    // the loop copies the bytes, with both descriptors still at offset 0 and moved on by each call
    // until one returns 0.
    if (::ioctl(made->fd(), FICLONE, *from) != 0) {
        for (;;) {
            ssize_t n = ::copy_file_range(*from, nullptr, made->fd(), nullptr, std::size_t(1) << 30, 0);
            if (n > 0) continue;
            if (n == 0) break;
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
    }
    (void)::close(*from);   // only read from
    // Returning here destroys the draft, which removes the partial copy.
    if (error != 0) return base::Error{"a content file cannot be copied: " + writeFailure(error)};
    std::string copyName = made->name();
    if (base::Status kept = made->keep(); !kept) return kept.error();
    return copyName;
}

base::Result<int> ContentFiles::openForReading(std::string_view name) const {
    // The check keeps slashes, dots and part names out of the path, so the name cannot lead
    // outside the directory. On success the caller owns the descriptor and must close it.
    if (!validName(name)) return base::Error{"the object names no content file"};
    int fd = ::open(pathOf(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        int error = errno;
        return base::Error{error == ENOENT ? std::string("its content file is missing")
                                           : "its content file cannot be read: " + std::string(std::strerror(error))};
    }
    return fd;
}

void ContentFiles::remove(std::string_view name) const {
    if (!validName(name)) return;
    std::error_code ec;
    std::filesystem::remove(pathOf(name), ec);   // gone already: the sweep's part done
}

// Expects bare file names in the set, not paths. A draft still being written is not spared: its
// part file would go and its keep() would fail at the rename, so run this while no draft is open.
// A missing directory counts as nothing to remove.
base::Result<std::size_t> ContentFiles::sweep(const std::set<std::string> &named) const {
    DIR *dir = ::opendir(dir_.c_str());
    if (dir == nullptr) {
        if (errno == ENOENT) return std::size_t(0);
        return base::Error{"the content directory cannot be read: " + std::string(std::strerror(errno))};
    }
    std::size_t removed = 0;
    while (dirent *entry = ::readdir(dir)) {
        std::string_view file = entry->d_name;
        if (file == "." || file == ".." || named.contains(std::string(file))) continue;
        // With flags 0 a subdirectory is not removed; an entry that cannot be unlinked is passed
        // over and not counted.
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    (void)::closedir(dir);   // only read from
    return removed;
}

} // namespace store
