// directory.cpp: readers of a module's resource directory and of its module
// information.  Both sections come from a file that anyone may have built,
// so every count and offset is checked before use.
#include "res/directory.h"

#include <algorithm>
#include <cstring>

#include "res/bytes.h"
#include "res/format.h"

namespace res {
namespace {

namespace fmt = format;

// The array type fixes the magic at four characters with no NUL. The size test comes first so that
// memcmp stays inside a short section.
bool hasMagic(std::span<const uint8_t> section, const char (&magic)[4]) {
    return section.size() >= 4 && std::memcmp(section.data(), magic, 4) == 0;
}

}  // namespace

// No resource is copied: the entries point into `section`, which the caller must keep alive as
// long as the result.
std::optional<std::vector<ResourceEntry>> readDirectory(std::span<const uint8_t> section) {
    ByteView v(section);
    if (!hasMagic(section, fmt::kResourceMagic)) return std::nullopt;
    auto version = v.u32(4), count = v.u32(8), total = v.u32(12);
    if (!version || !count || !total) return std::nullopt;
    if (*version != fmt::kResourceVersion || *total > section.size()) return std::nullopt;
    // From here on only the stated total counts, so bytes after it are out of reach. With a total
    // of 100 in a section of 512, a resource at 96 of size 8 is refused.
    ByteView dir(section.first(*total));
    // Shows that the whole table is present, 64 bytes for 3 entries, before the count sizes the
    // reserve. The loop relies on this when it dereferences its four reads untested.
    if (!dir.has(fmt::kResourceHeaderSize, size_t{*count} * fmt::kResourceEntrySize)) return std::nullopt;

    std::vector<ResourceEntry> entries;
    entries.reserve(*count);
    for (uint32_t i = 0; i < *count; ++i) {
        size_t at = fmt::kResourceHeaderSize + size_t{i} * fmt::kResourceEntrySize;
        auto type = dir.u32(at), id = dir.u32(at + 4), off = dir.u32(at + 8), size = dir.u32(at + 12);
        auto bytes = dir.range(*off, *size);
        if (!bytes) return std::nullopt;
        entries.push_back({*type, *id, *bytes});
    }
    // The id only breaks ties between equal types: (1, 9) comes before (2, 1). Equal pairs are not
    // before each other, which is how the loop below catches duplicates.
    auto before = [](const ResourceEntry &a, const ResourceEntry &b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    };
    // Sorted and unique, so that a lookup has one answer.
    for (size_t i = 1; i < entries.size(); ++i)
        if (!before(entries[i - 1], entries[i])) return std::nullopt;
    return entries;
}

std::optional<ModuleInfo> readModuleInfo(std::span<const uint8_t> section) {
    ByteView v(section);
    if (!hasMagic(section, fmt::kModuleMagic)) return std::nullopt;
    auto version = v.u32(4), total = v.u32(8), offName = v.u32(12);
    auto offDescription = v.u32(16), count = v.u32(20);
    if (!version || !total || !offName || !offDescription || !count) return std::nullopt;
    if (*version != fmt::kModuleVersion || *total > section.size()) return std::nullopt;
    ByteView mod(section.first(*total));
    // As in readDirectory, this covers the fixed fields of every export; the name offsets are
    // still unproven and go through cstring() one by one.
    if (!mod.has(fmt::kModuleHeaderSize, size_t{*count} * fmt::kModuleExportSize)) return std::nullopt;

    ModuleInfo info;
    auto name = mod.cstring(*offName), description = mod.cstring(*offDescription);
    // Both strings must end within the total but may be empty, unlike the export names below.
    if (!name || !description) return std::nullopt;
    info.name = std::move(*name);
    info.description = std::move(*description);
    for (uint32_t i = 0; i < *count; ++i) {
        size_t at = fmt::kModuleHeaderSize + size_t{i} * fmt::kModuleExportSize;
        auto ordinal = mod.u32(at), flags = mod.u32(at + 4), off = mod.u32(at + 8);
        auto exportName = mod.cstring(*off);
        if (!exportName || exportName->empty()) return std::nullopt;
        // Ordinals must rise strictly: 5, 7, 7 fails at the third. The first has nothing to be
        // compared with, so it may be any value.
        if (!info.exports.empty() && info.exports.back().ordinal >= *ordinal) return std::nullopt;
        info.exports.push_back({*ordinal, (*flags & fmt::kExportData) != 0, std::move(*exportName)});
    }
    return info;
}

}  // namespace res
