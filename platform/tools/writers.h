// writers.h: writers of the compiled forms of format.h, shared by the
// resource compiler, the module definition compiler and the icon maker.
// Each writer is the exact inverse of its reader in platform/res.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "res/directory.h"
#include "res/templates.h"

namespace tools {

// A dialog template.  The frame's control data is made from
// frameCreateFlags and the frame's id; nullopt when the template would
// pass the 64 KB that its 16-bit offsets reach.
std::optional<std::vector<uint8_t>> writeDialog(const res::DialogTemplate &tmpl);

// A menu template; nullopt past 64 KB.
std::optional<std::vector<uint8_t>> writeMenu(const res::MenuTemplate &menu);

// A pointer as a version-1 bitmap array of colour icons, 4 bits per pixel.
// nullopt when an image's masks, pixels or palette (16 entries at most) do
// not match its size.
std::optional<std::vector<uint8_t>> writePointer(const res::Pointer &ptr);

struct Resource {
    uint32_t type = 0;
    uint32_t id = 0;
    std::vector<uint8_t> bytes;
};

// The resource directory section; the resources need not be sorted but
// each (type, id) must be unique.
std::vector<uint8_t> writeDirectory(std::vector<Resource> resources);

// The module information section.
std::vector<uint8_t> writeModuleInfo(const res::ModuleInfo &info);

// A C++ source that places `bytes` in the named section of the module it is
// linked into, with internal linkage so that it adds no symbol.
std::string sectionSource(std::string_view section, std::string_view what,
                          std::span<const uint8_t> bytes);

}  // namespace tools
