// module_image.cpp: the module information and the resource directory that
// the build linked into a module, read from the module's file, and whether
// the file can be mapped at all.
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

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

std::unique_ptr<ModuleImage> readModuleImage(int fd, Problem &problem) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem.fromErrno();
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        problem.text = "it is not a file";
        return nullptr;
    }
    auto size = static_cast<uint64_t>(st.st_size);
    auto sections = readElfSections(fd, size, {fmt::kModuleSection, fmt::kResourceSection}, problem);
    if (!sections) return nullptr;
    auto image = std::make_unique<ModuleImage>();
    image->sections = std::move(*sections);
    if (auto mod = image->sections.find(fmt::kModuleSection); mod != image->sections.end()) {
        image->info = res::readModuleInfo(mod->second);
        if (!image->info) {
            problem.text = "its module information is damaged";
            return nullptr;
        }
    }
    if (auto dir = image->sections.find(fmt::kResourceSection); dir != image->sections.end()) {
        auto entries = res::readDirectory(dir->second);
        if (!entries) {
            problem.text = "its resource directory is damaged";
            return nullptr;
        }
        image->resources = std::move(*entries);
    }
    // Room for the whole file in the address space, as the dynamic linker
    // will want it; the pages are never touched, so a file cut short under
    // the mapping does no harm.
    void *probe = mapModuleFile(fd, static_cast<size_t>(size));
    if (probe == MAP_FAILED) {
        problem.fromErrno();
        return nullptr;
    }
    ::munmap(probe, static_cast<size_t>(size));
    return image;
}

}  // namespace dos::detail
