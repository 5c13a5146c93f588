// Shared pieces of the home tests: a scratch directory, file bytes, sample
// objects and running a piece of a test in a child process.
#ifndef TESTS_STORE_TEST_HOME_H
#define TESTS_STORE_TEST_HOME_H

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "store/home.h"

namespace testhome {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wphome-XXXXXX").string();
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
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path &file, const std::string &bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline store::Home openHome(const std::filesystem::path &dir)
{
    auto home = store::Home::open(dir);
    if (!home) {
        ADD_FAILURE() << home.message();
        std::abort();
    }
    return std::move(*home);
}

// An object whose every part tells which save wrote it.
inline store::ObjectRecord sampleObject(store::ObjectHandle handle, std::uint32_t generation, int entries = 5)
{
    store::ObjectRecord o;
    o.handle = handle;
    o.className = "WPFolder";
    o.folder = 1;
    o.title = "gen " + std::to_string(generation);
    o.style = generation;
    o.objectId = "<OBJ_" + std::to_string(handle) + ">";
    for (int k = 1; k <= entries; ++k) {
        if (k % 2 == 1)
            o.state.setText("Kivro", std::uint32_t(k), std::to_string(generation) + ":" + std::to_string(k));
        else
            o.state.setNumber("Kivro", std::uint32_t(k), generation);
    }
    return o;
}

// Runs body in a child process; the child's exit status is its result
// (0: all well).  Gtest assertions in the child count only through it.
inline int inChild(const std::function<int()> &body)
{
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace testhome

#endif
