// directory.h: the two module sections that the build links into a class
// library module: the resource directory (".wpres") and the module's name,
// description and ordinal table (".wpmod").  See format.h for the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace res {

struct ResourceEntry {
    uint32_t type = 0;                // RT_*
    uint32_t id = 0;
    std::span<const uint8_t> bytes;   // inside the section it was read from
};

struct ModuleExport {
    uint32_t ordinal = 0;
    bool data = false;                // a data export rather than a function
    std::string name;
};

struct ModuleInfo {
    std::string name;
    std::string description;
    std::vector<ModuleExport> exports;   // by ordinal, ascending
};

// Readers of the sections; nullopt for bytes that are not well formed.
std::optional<std::vector<ResourceEntry>> readDirectory(std::span<const uint8_t> section);
std::optional<ModuleInfo> readModuleInfo(std::span<const uint8_t> section);

}  // namespace res
