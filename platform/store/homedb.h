/*
** homedb.h: the shell's durable home, a private directory that holds the
** profiles (profiles.db) and the objects with their saved state (objects.db).
**
** The directory is named by WORKPLACE_HOME, else $XDG_DATA_HOME/workplace,
** else ~/.local/share/workplace, and is made with mode 0700 on first use.
** Several processes and threads may use one home at once: each save is one
** transaction, and a writer waits for another (up to 10 s) rather than fail.
** A file that is damaged, of another program or of a newer schema is
** reported and never changed.  A home found open to other accounts is
** made private as it opens (its directory 0700, its files 0600); one where
** that cannot be done is opened as it is, and modesNotice() says so.  A
** home that cannot be written (a read-only file system or directory, a
** full disk) opens for reading: each write is refused with the reason.
*/
#ifndef STORE_HOMEDB_H
#define STORE_HOMEDB_H

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "store/objects.h"
#include "store/profiles.h"
#include "base/result.h"

namespace store {

class HomeDatabase {
public:
    /* Opens (making it first when needed) the home in dir, or in the
    ** default directory when dir is not given. */
    static base::Result<HomeDatabase> open(std::optional<std::filesystem::path> dir = {});
    /* A home that lives only as long as this object: nothing reaches disk. */
    static base::Result<HomeDatabase> openInMemory();
    /* Where open() without a directory looks. */
    static base::Result<std::filesystem::path> defaultDirectory();
    /* True when open() would make the home or one of its files: dir or a
    ** file of the home does not exist.  A reader that must never make a
    ** home asks this first; anything else that is wrong open() reports. */
    static bool wouldBeMade(const std::filesystem::path &dir);

    /* Move-only; a moved-from HomeDatabase must not be used. */
    HomeDatabase(HomeDatabase &&) noexcept;
    HomeDatabase &operator=(HomeDatabase &&) noexcept;
    ~HomeDatabase();

    /* Empty for a home in memory. */
    const std::filesystem::path &directory() const noexcept;
    Profiles &profiles() noexcept;
    ObjectStore &objects() noexcept;
    /* What opening found of the home's modes, to be told once: that the
    ** home was made private, or that others may read it and why; empty
    ** when it was private already. */
    const std::string &modesNotice() const noexcept;
    /* Empty while every file of the home can be written; else why not. */
    std::string whyNotWritable() const;

private:
    struct Parts;
    explicit HomeDatabase(std::unique_ptr<Parts> parts) noexcept;
    std::unique_ptr<Parts> parts_;
};

} // namespace store

#endif /* STORE_HOMEDB_H */
