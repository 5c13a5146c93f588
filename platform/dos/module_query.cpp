// module_query.cpp: what a loaded module offers: its entry points by name or
// by ordinal, its file name and description, and its compiled resources.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "module.h"
#include "module_internal.h"

namespace {

using dos::detail::LoadedModule;
using dos::detail::ModuleTable;

// cb counts the terminating NUL, so a text of 7 characters needs cb of at least 8. With 7 the call
// returns ERROR_BUFFER_OVERFLOW and leaves the buffer untouched, never a cut text.
APIRET copyOut(const std::string &text, ULONG cb, PCH out) {
    if (!out) return ERROR_INVALID_PARAMETER;
    if (text.size() >= cb) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return NO_ERROR;
}

// The address of an export of this module itself: dlsym alone would also
// find the names of the libraries that the module links.
void *ownSymbol(const LoadedModule &mod, const char *name) {
    void *sym = dlsym(mod.dl, name);
    if (!sym) return nullptr;
    Dl_info info;
    struct link_map *map = nullptr;
    // dladdr1 gives the link map of the object that holds the address. It must be the one stored
    // when the module was loaded; a symbol that dlsym found in a dependency has another map and is
    // turned down.
    if (!dladdr1(sym, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) || map != mod.linkMap)
        return nullptr;
    return sym;
}

// Callers check mod.image->info first, as it is dereferenced here. The match is exact, case
// included, unlike that of module names.
const res::ModuleExport *exportNamed(const LoadedModule &mod, std::string_view name) {
    for (const auto &e : mod.image->info->exports)
        if (e.name == name) return &e;
    return nullptr;
}

const res::ModuleExport *exportNumbered(const LoadedModule &mod, ULONG ordinal) {
    for (const auto &e : mod.image->info->exports)
        if (e.ordinal == ordinal) return &e;
    return nullptr;
}

}  // namespace

// A non-null pszName decides alone and the ordinal is then ignored. *ppfn is written only on
// success.
extern "C" APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN *ppfn) {
    if (!ppfn) return ERROR_INVALID_PARAMETER;
    return ModuleTable::instance().with(hmod, [&](LoadedModule &mod) -> APIRET {
        std::string name;
        if (pszName) {
            // A module built with a definition exports its listed names only.
            if (mod.image->info && !exportNamed(mod, pszName)) return ERROR_PROC_NOT_FOUND;
            name = pszName;
        } else {
            // Ordinals exist only in the export list, so a module without one answers
            // ERROR_INVALID_ORDINAL for any number.
            const res::ModuleExport *e = mod.image->info ? exportNumbered(mod, ordinal) : nullptr;
            if (!e) return ERROR_INVALID_ORDINAL;
            name = e->name;
        }
        // Being listed is not enough: the name must also resolve to a symbol inside this module.
        void *sym = ownSymbol(mod, name.c_str());
        if (!sym) return ERROR_PROC_NOT_FOUND;
        *ppfn = reinterpret_cast<PFN>(sym);
        return NO_ERROR;
    });
}

extern "C" APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCH pch) {
    return ModuleTable::instance().with(hmod, [&](LoadedModule &mod) {
        return copyOut(mod.file.string(), cbName, pch);
    });
}

extern "C" APIRET DosQueryModuleDescription(HMODULE hmod, ULONG cbText, PCH pch) {
    return ModuleTable::instance().with(hmod, [&](LoadedModule &mod) {
        // A module without info has an empty description, which still needs cb of at least 1.
        return copyOut(mod.image->info ? mod.image->info->description : std::string(), cbText, pch);
    });
}

extern "C" APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PVOID *ppb) {
    if (!ppb) return ERROR_INVALID_PARAMETER;
    return ModuleTable::instance().with(hmod, [&](LoadedModule &mod) {
        const res::ResourceEntry *e = mod.image->resource(idType, idName);
        if (!e) return ERROR_RESOURCE_NOT_FOUND;
        // The bytes belong to the module; the caller may look but not write.
        void *bytes = const_cast<uint8_t *>(e->bytes.data());
        // DosFreeResource gets no handle and finds the module by this address, so an address not
        // recorded here is refused.
        mod.lent.insert(bytes);
        *ppb = bytes;
        return NO_ERROR;
    });
}

extern "C" APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pcb) {
    if (!pcb) return ERROR_INVALID_PARAMETER;
    return ModuleTable::instance().with(hmod, [&](LoadedModule &mod) {
        const res::ResourceEntry *e = mod.image->resource(idType, idName);
        if (!e) return ERROR_RESOURCE_NOT_FOUND;
        *pcb = static_cast<ULONG>(e->bytes.size());
        return NO_ERROR;
    });
}

extern "C" APIRET DosFreeResource(PVOID pb) {
    if (!pb) return ERROR_INVALID_PARAMETER;
    // This only strikes the address from the module's lent record; no memory is released.
    return ModuleTable::instance().freeResource(pb);
}

namespace dos {

// A missing resource gives nullopt, while one of zero length gives an empty span. The span is a
// view that is not entered in lent, so it is not handed to DosFreeResource, and the module must
// stay loaded while it is used.
std::optional<std::span<const uint8_t>> moduleResource(HMODULE hmod, ULONG type, ULONG id) {
    std::optional<std::span<const uint8_t>> found;
    ModuleTable::instance().with(hmod, [&](LoadedModule &mod) {
        if (const res::ResourceEntry *e = mod.image->resource(type, id)) found = e->bytes;
        return NO_ERROR;
    });
    return found;
}

}  // namespace dos
