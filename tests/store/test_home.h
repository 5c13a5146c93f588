// Shared pieces of the home tests: a scratch directory, file bytes, sample
// objects, the values of a stored record and running a piece of a test in a
// child process.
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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../tempdir.h"
#include "store/homedb.h"

namespace testhome {

using testfs::TempDir;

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

inline store::HomeDatabase openHome(const std::filesystem::path &dir)
{
    auto home = store::HomeDatabase::open(dir);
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

// A value of a stored record, read only in the kind it was saved in.
inline std::optional<store::StateValue> storedValue(const store::ObjectRecord &record,
                                                    std::string_view classKey, std::uint32_t key)
{
    auto v = record.state.lookup(classKey, key);
    if (!v)
        return std::nullopt;
    return v->value();
}
inline std::optional<std::uint32_t> storedLong(const store::ObjectRecord &record, std::string_view classKey,
                                               std::uint32_t key)
{
    auto v = record.state.lookup(classKey, key);
    if (!v || v->isText())
        return std::nullopt;
    return v->number;
}
inline std::optional<std::string> storedText(const store::ObjectRecord &record, std::string_view classKey,
                                             std::uint32_t key)
{
    auto v = record.state.lookup(classKey, key);
    if (!v || !v->isText())
        return std::nullopt;
    return std::string(v->text);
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
