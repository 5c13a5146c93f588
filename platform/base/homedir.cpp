/*
** homedir.cpp: the home's directory from the environment.
*/
#include "base/homedir.h"

#include <cstdlib>
#include <exception>
#include <string>

namespace base {
namespace {

// Tries the variables in turn and builds the path from the first usable one, without checking that
// it exists. An empty variable counts as unset, so the search moves on to the next.
const char *environment(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

} // namespace

Result<std::filesystem::path> homeDirectory() {
    try {
        // Taken as it stands, even when relative, with no "workplace" added.
        if (const char *home = environment("WORKPLACE_HOME")) return std::filesystem::path(home);
        /* A relative XDG_DATA_HOME is to be ignored. */
        if (const char *data = environment("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
            return std::filesystem::path(data) / "workplace";
        // HOME=/u gives /u/.local/share/workplace.
        if (const char *user = environment("HOME")) return std::filesystem::path(user) / ".local" / "share" / "workplace";
        return Error{"home: cannot be found: none of WORKPLACE_HOME, XDG_DATA_HOME and HOME is set"};
    } catch (const std::exception &e) {
        // Building a path or string can throw.
        return Error{std::string("home: cannot be found: ") + e.what()};
    }
}

} // namespace base
