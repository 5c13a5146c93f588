// filewrite.h: what the build tools write to disk: whole files, replaced only
// when their contents change, and dependency files for the build.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Writes the file unless it already holds exactly these bytes; false when it
// cannot be written.
bool writeFile(const std::filesystem::path &path, std::span<const uint8_t> bytes);
bool writeFile(const std::filesystem::path &path, std::string_view text);

// A make-style dependency file: "target: dep dep ...".
std::string depfile(const std::string &target, const std::vector<std::string> &deps);

}  // namespace tools
