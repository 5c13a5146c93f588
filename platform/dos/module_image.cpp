// module_image.cpp: the module information and the resource directory that
// the build linked into a module, read from the module's file.
#include <algorithm>

#include "module_internal.h"
#include "res/format.h"

namespace dos::detail {

namespace fmt = res::format;

// Loads a module's two named sections into a ModuleImage and finds resources in it by binary
// search, which relies on the entries being sorted by type, then id. The search gives the first
// entry not below the key, so it must be compared again: with (1,5) and (2,1), asking for (1,7)
// lands on (2,1) and returns null.
const res::ResourceEntry *ModuleImage::resource(uint32_t type, uint32_t id) const {
    auto it = std::lower_bound(resources.begin(), resources.end(), std::pair{type, id},
                               [](const res::ResourceEntry &e, const std::pair<uint32_t, uint32_t> &key) {
                                   return e.type != key.first ? e.type < key.first : e.id < key.second;
                               });
    if (it == resources.end() || it->type != type || it->id != id) return nullptr;
    return &*it;
}

std::unique_ptr<ModuleImage> readModuleImage(const std::filesystem::path &file) {
    auto sections = readElfSections(file, {fmt::kModuleSection, fmt::kResourceSection});
    if (!sections) return nullptr;
    auto image = std::make_unique<ModuleImage>();
    // Moved in before parsing, so that the entries view bytes which the image itself owns.
    image->sections = std::move(*sections);
    if (auto mod = image->sections.find(fmt::kModuleSection); mod != image->sections.end()) {
        image->info = res::readModuleInfo(mod->second);
        if (!image->info) return nullptr;
    }
    // An absent section is no failure: the list just stays empty.
    if (auto dir = image->sections.find(fmt::kResourceSection); dir != image->sections.end()) {
        auto entries = res::readDirectory(dir->second);
        if (!entries) return nullptr;
        image->resources = std::move(*entries);
    }
    return image;
}

}  // namespace dos::detail
