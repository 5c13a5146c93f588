// rc_compiler.h: compiles a resource script into the module's resources.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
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

}  // namespace rc
