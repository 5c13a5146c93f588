/*
** homedb.cpp: finding, making and opening the home directory and its files.
*/
#include "store/homedb.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/homedir.h"
#include "store/database.h"
#include "store/schemas.h"

namespace store {
namespace fs = std::filesystem;

struct HomeDatabase::Parts {
    fs::path dir;
    std::string modesNotice;
    std::unique_ptr<Database> profileDb;
    std::unique_ptr<Database> objectDb;
    Profiles profiles;
    ObjectStore objects;

    // The stores are built from the members, not from p and o, which the moves have emptied by
    // then. Neither pointer may be null.
    Parts(fs::path d, std::unique_ptr<Database> p, std::unique_ptr<Database> o)
        : dir(std::move(d)), profileDb(std::move(p)), objectDb(std::move(o)), profiles(*profileDb),
          objects(*objectDb)
    {
    }
};

namespace {

/* The leaf is private; parents are made as the user's umask has them. */
base::Status makeDirectory(const fs::path &dir)
{
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return {};
    // An error here is not looked at: when a parent is missing, the mkdir below fails and its
    // errno gives the reason.
    if (dir.has_parent_path())
        fs::create_directories(dir.parent_path(), ec);
    // mkdir sets the private mode as the directory is made, so it is never open to others in
    // between. EEXIST passes because another process may have made it since the check above.
    if (::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return base::Error{"home " + dir.string() + ": cannot be made: " + std::strerror(errno)};
    // EEXIST is also what mkdir gives for a plain file of that name, so the type is checked once
    // more.
    if (!fs::is_directory(dir, ec))
        return base::Error{"home " + dir.string() + ": is not a directory"};
    return {};
}

constexpr mode_t kOthers = S_IRWXG | S_IRWXO;

/* A directory open for the calls relative to it, closed with its scope. */
struct OpenDirectory {
    int fd;
    explicit OpenDirectory(const fs::path &dir) : fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenDirectory()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenDirectory(const OpenDirectory &) = delete;
    OpenDirectory &operator=(const OpenDirectory &) = delete;
};

/* One entry of the home that others may enter or read: made private when
** it is this user's and the system allows it; else why not. */
std::optional<std::string> makePrivate(int dirFd, const char *name, const struct stat &st)
{
    if (st.st_uid != ::geteuid())
        return std::string("it belongs to another account");
    int rc = name == nullptr ? ::fchmod(dirFd, st.st_mode & ~kOthers & 07777)
                             : ::fchmodat(dirFd, name, st.st_mode & ~kOthers & 07777, 0);
    if (rc != 0)
        return errno == EROFS ? std::string("its file system is read-only") : std::string(std::strerror(errno));
    return std::nullopt;
}

/* The home holds sealed passwords and every title: a home left open to
** other accounts (a copy, an older program) is made private, the
** directory first so that no one else can swap a file in meanwhile, then
** each regular file of this user in it.  Links are not followed.  What
** to tell: that it was done, or that others may still read it and why. */
std::string closeToOthers(const fs::path &dir)
{
    const OpenDirectory opened(dir);
    const int dirFd = opened.fd;
    if (dirFd < 0)
        return {};
    bool changed = false;
    std::optional<std::string> failure;
    auto take = [&](const char *name, const struct stat &st) {
        if ((st.st_mode & kOthers) == 0)
            return;
        std::optional<std::string> why = makePrivate(dirFd, name, st);
        if (!why)
            changed = true;
        else if (!failure)
            failure = std::move(why);
    };
    struct stat st{};
    if (::fstat(dirFd, &st) == 0)
        take(nullptr, st);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            take(name.c_str(), st);
    }
    if (failure)
        return "the home " + dir.string() + " is open to other accounts and cannot be made private (" + *failure +
               "): other accounts may read it";
    if (changed)
        return "the home " + dir.string() +
               " was open to other accounts: it is now private to this user (the directory 0700, its files 0600)";
    return {};
}

} // namespace

HomeDatabase::HomeDatabase(std::unique_ptr<Parts> parts) noexcept : parts_(std::move(parts)) {}
HomeDatabase::HomeDatabase(HomeDatabase &&) noexcept = default;
HomeDatabase &HomeDatabase::operator=(HomeDatabase &&) noexcept = default;
HomeDatabase::~HomeDatabase() = default;

const fs::path &HomeDatabase::directory() const noexcept
{
    return parts_->dir;
}

Profiles &HomeDatabase::profiles() noexcept
{
    return parts_->profiles;
}

ObjectStore &HomeDatabase::objects() noexcept
{
    return parts_->objects;
}

const std::string &HomeDatabase::modesNotice() const noexcept
{
    return parts_->modesNotice;
}

std::string HomeDatabase::whyNotWritable() const
{
    // The reason for the object file wins; the profile file is asked only when the first gives
    // none.
    std::string why = parts_->objectDb->whyNotWritable();
    return why.empty() ? parts_->profileDb->whyNotWritable() : why;
}

base::Result<fs::path> HomeDatabase::defaultDirectory()
{
    return base::homeDirectory();
}

bool HomeDatabase::wouldBeMade(const fs::path &dir)
{
    std::error_code ec;
    // A status that fails for another cause than absence, such as a forbidden parent, is neither
    // not_found nor directory, so the answer is false and open() is left to report it.
    fs::file_type type = fs::status(dir, ec).type();
    if (type == fs::file_type::not_found)
        return true;
    if (type != fs::file_type::directory)
        return false;
    for (const char *file : {kObjectFile, kProfileFile})
        if (fs::status(dir / file, ec).type() == fs::file_type::not_found)
            return true;
    return false;
}

base::Result<HomeDatabase> HomeDatabase::open(std::optional<fs::path> dir)
{
    try {
        if (!dir) {
            auto found = defaultDirectory();
            if (!found)
                return found.error();
            dir = std::move(*found);
        }
        if (base::Status made = makeDirectory(*dir); !made)
            return made.error();
        /* The files' logs live beside them: without a writable directory
        ** no save could be made safely, and the home opens for reading. */
        std::string why;
        if (::access(dir->c_str(), W_OK | X_OK) != 0)
            why = errno == EROFS ? "the home cannot be written: its file system is read-only"
                                 : "the home cannot be written: its directory is not writable (" +
                                       std::string(std::strerror(errno)) + ")";
        auto profiles = Database::open(*dir / kProfileFile, profileSchema(), why);
        if (!profiles)
            return profiles.error();
        auto objects = Database::open(*dir / kObjectFile, objectSchema(), why);
        if (!objects)
            return objects.error();
        auto parts = std::make_unique<Parts>(std::move(*dir), std::move(*profiles), std::move(*objects));
        /* After the opening: the logs SQLite made just now are among the files. */
        parts->modesNotice = closeToOthers(parts->dir);
        return HomeDatabase(std::move(parts));
    } catch (const std::exception &e) {
        return base::Error{std::string("home: cannot be opened: ") + e.what()};
    }
}

base::Result<HomeDatabase> HomeDatabase::openInMemory()
{
    try {
        auto profiles = Database::openMemory(profileSchema());
        if (!profiles)
            return profiles.error();
        auto objects = Database::openMemory(objectSchema());
        if (!objects)
            return objects.error();
        return HomeDatabase(std::make_unique<Parts>(fs::path(), std::move(*profiles), std::move(*objects)));
    } catch (const std::exception &e) {
        return base::Error{std::string("home in memory: cannot be made: ") + e.what()};
    }
}

} // namespace store
