// tempdir.h: a scratch directory for a test, made private and removed with
// all it holds when the test is done, even where the test took away its
// permissions.
#ifndef TESTS_TEMPDIR_H
#define TESTS_TEMPDIR_H

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testfs {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wptest-XXXXXX").string();
        char *made = ::mkdtemp(pattern.data());
        if (made == nullptr)
            std::abort();
        path_ = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace testfs

#endif
