/*
** contentfiles.h: the contents of a home's data files, one file each in
** the home's directory "content/", named by 32 random hex digits (never by
** the bytes: a name says nothing of what the file holds).  A row of the
** object file names the content file of its object; this part knows the
** files alone, never the rows.
**
** A content file is whole before anything names it: a Draft is written
** under a temporary name (".NAME.part", mode 0600), synced, renamed to
** NAME and the directory synced, and only then may a row that names it be
** committed.  A file that no row names (a draft or a content file that a
** kill left, the old contents of a change) is removed: at once by whoever
** made it unneeded, and at each start by sweep().  Each file stands
** alone, so a later option can seal each one by itself.
**
** Nothing here reads the object file or the profile, and nothing links
** more than the C and C++ libraries: the small program that forwards a
** command writes content files too.
*/
#ifndef STORE_CONTENTFILES_H
#define STORE_CONTENTFILES_H

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "base/result.h"

namespace store {

extern const char kContentDir[];   /* "content" */

/* A content file that is being written, removed unless kept. */
class Draft {
public:
    Draft() = default;
    Draft(Draft &&other) noexcept;
    Draft &operator=(Draft &&other) noexcept;
    Draft(const Draft &) = delete;
    Draft &operator=(const Draft &) = delete;
    ~Draft();

    /* Open for writing while the draft lives. */
    int fd() const noexcept { return fd_; }
    /* The name it will have. */
    const std::string &name() const noexcept { return name_; }
    /* Synced, renamed into place, the directory synced: from now on the
    ** file is whole, and the caller's row may name it.  The draft is
    ** then done with; on an error it is removed. */
    base::Status keep();

private:
    friend class ContentFiles;
    Draft(std::filesystem::path dir, std::string name, int fd) : dir_(std::move(dir)), name_(std::move(name)), fd_(fd) {}
    void drop() noexcept;

    std::filesystem::path dir_;
    std::string name_;
    int fd_ = -1;
};

class ContentFiles {
public:
    /* The content files of the home in homeDir. */
    explicit ContentFiles(const std::filesystem::path &homeDir) : dir_(homeDir / kContentDir) {}

    /* 32 lower-case hex digits: anything else names no content file. */
    static bool validName(std::string_view name) noexcept;

    /* The directory, made (mode 0700) when missing. */
    base::Status ensure() const;
    std::filesystem::path pathOf(std::string_view name) const { return dir_ / std::string(name); }
    const std::filesystem::path &directory() const noexcept { return dir_; }

    /* A new, empty draft under a fresh random name. */
    base::Result<Draft> draft() const;
    /* A whole copy of a content file under a new name (the kernel copies:
    ** a clone where the file system shares blocks); kept on success. */
    base::Result<std::string> copy(std::string_view name) const;
    /* Opens a content file for reading; the error names no path. */
    base::Result<int> openForReading(std::string_view name) const;
    /* Removes a content file that nothing names any more. */
    void remove(std::string_view name) const;
    /* Removes every file of the directory that is not in `named` (drafts
    ** included); how many went. */
    base::Result<std::size_t> sweep(const std::set<std::string> &named) const;

private:
    std::filesystem::path dir_;
};

/* What a failed write of a content file tells, from the system's error:
** "the disk is full" for ENOSPC and EDQUOT. */
std::string writeFailure(int error);

} // namespace store

#endif /* STORE_CONTENTFILES_H */
