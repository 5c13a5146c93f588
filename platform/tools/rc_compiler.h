// rc_compiler.h: compiles a resource script into the module's resources.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "writers.h"

namespace rc {

struct Compiled {
    std::vector<tools::Resource> resources;   // in script order
    std::vector<std::string> dependencies;    // every file read
};

struct Outcome {
    std::optional<Compiled> compiled;
    std::string error;                        // "file:line: message" when it failed
};

Outcome compile(const std::filesystem::path &script,
                const std::vector<std::filesystem::path> &includeDirs);

// The same for a script held in memory, named `name` in messages; the files
// it names beside itself are looked for beside `name`.
Outcome compileText(std::string_view text, const std::string &name,
                    const std::vector<std::filesystem::path> &includeDirs);

}  // namespace rc
