// module_table.cpp: loading and freeing modules.  A module is loaded once
// per process: a second load by the same name (in any case) returns the
// same handle with one more reference, and the module is unloaded with its
// last reference.  Handles are 32-bit numbers that are never reused, so a
// stale handle is reported rather than mistaken for a newer module.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "module_internal.h"

namespace dos::detail {
namespace {

// The system's cause that the dynamic linker's message names, 0 for none:
// it reports a failed open or mapping in the words of strerror.
int causeIn(std::string_view message) {
    for (int err : {EMFILE, ENFILE, ENOMEM, ENOENT, EACCES})
        if (message.find(std::strerror(err)) != std::string_view::npos) return err;
    if (message.find("failed to map segment") != std::string_view::npos) return ENOMEM;
    return 0;
}

// The name by which the dynamic linker maps the file open on fd, when the
// system has one; else the file's own.
std::string mappingName(const Descriptor &fd, const std::filesystem::path &file) {
    std::string through = "/proc/self/fd/" + std::to_string(fd.get());
    return ::access(through.c_str(), F_OK) == 0 ? through : file.string();
}

// Closes a module that the dynamic linker mapped through fd.  A module it
// keeps mapped after dlclose (one its own code marks so) keeps the name,
// and so the descriptor, to the end: another file under the same number
// would be taken for it.
void closeMapped(void *dl, Descriptor fd, const std::string &name) {
    dlclose(dl);
    if (fd.get() < 0) return;
    if (void *still = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(still);
        fd.release();
    }
}

// The code for the problem; its text (with the file, when the text does
// not name it) kept for DosQueryModuleFailure.
APIRET failed(const Problem &problem, APIRET otherwise, const std::filesystem::path &file) {
    std::string text = problem.text;
    if (!file.empty()) text = file.string() + ": " + text;
    noteFailure(std::move(text));
    return codeOf(problem, otherwise);
}

}  // namespace

ModuleTable &ModuleTable::instance() {
    // Never destroyed: code that runs while the process exits (another
    // static object's destructor, a module's termination) may still free a
    // module, and the modules still loaded stay mapped to the end anyway.
    union Forever {
        ModuleTable table;
        Forever() : table() {}
        ~Forever() {}
    };
    static Forever forever;
    return forever.table;
}

LoadedModule *ModuleTable::byKey(const std::string &key) {
    for (auto &[handle, mod] : modules_)
        if (mod->key == key) return mod.get();
    return nullptr;
}

LoadedModule *ModuleTable::byDl(void *dl) {
    for (auto &[handle, mod] : modules_)
        if (mod->dl == dl) return mod.get();
    return nullptr;
}

APIRET ModuleTable::load(std::string_view name, HMODULE &out) {
    std::lock_guard lock(mutex_);
    std::string key = lowerAscii(name);
    if (LoadedModule *mod = byKey(key)) {
        ++mod->refs;
        out = mod->handle;
        return NO_ERROR;
    }
    Problem problem;
    auto file = findModuleFile(name, problem);
    if (!file) return failed(problem, problem.err != 0 ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND, {});
    Descriptor fd(openModuleFile(*file));
    if (fd.get() < 0) {
        problem.fromErrno();
        return failed(problem, ERROR_BAD_FORMAT, *file);
    }
    auto image = readModuleImage(fd.get(), problem);
    if (!image) return failed(problem, ERROR_BAD_FORMAT, *file);
    // The dynamic linker maps the very file that was read, through its
    // descriptor: a module written anew under its name meanwhile (a linker
    // removes it and writes it a piece at a time) would be mapped short and
    // fault as its pages are touched.
    std::string mappedAs = mappingName(fd, *file);
    void *dl = dlopen(mappedAs.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const char *why = dlerror();
        problem.text = why != nullptr ? why : "the dynamic linker refused it";
        problem.err = causeIn(problem.text);
        return failed(problem, ERROR_BAD_FORMAT, {});
    }

    // The same file reached by another name, or loaded by its own start-up
    // code while dlopen ran: one module, one more reference.
    if (LoadedModule *mod = byDl(dl)) {
        dlclose(dl);
        ++mod->refs;
        out = mod->handle;
        return NO_ERROR;
    }
    auto mod = std::make_unique<LoadedModule>();
    struct link_map *map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0) {
        problem.text = "the dynamic linker has no map of it";
        closeMapped(dl, std::move(fd), mappedAs);
        return failed(problem, ERROR_BAD_FORMAT, *file);
    }
    mod->handle = next_++;
    mod->dl = dl;
    mod->linkMap = map;
    mod->key = std::move(key);
    mod->file = std::filesystem::absolute(*file).lexically_normal();
    mod->image = std::move(image);
    if (mappedAs != file->string()) mod->mapped = std::move(fd);
    out = mod->handle;
    modules_.emplace(mod->handle, std::move(mod));
    return NO_ERROR;
}

APIRET ModuleTable::free(HMODULE handle) {
    // The close under the (recursive) lock as well: the module's termination
    // code may free or load modules on this thread, and another thread's
    // load must not take the descriptor's number, by which the close asks
    // whether the dynamic linker still holds the module, in between.
    std::lock_guard lock(mutex_);
    auto it = modules_.find(handle);
    if (it == modules_.end()) return ERROR_INVALID_HANDLE;
    if (--it->second->refs > 0) return NO_ERROR;
    std::unique_ptr<LoadedModule> gone = std::move(it->second);
    modules_.erase(it);
    std::string name = "/proc/self/fd/" + std::to_string(gone->mapped.get());
    closeMapped(gone->dl, std::move(gone->mapped), name);
    return NO_ERROR;
}

APIRET ModuleTable::freeResource(const void *bytes) {
    std::lock_guard lock(mutex_);
    for (auto &[handle, mod] : modules_) {
        auto it = mod->lent.find(bytes);
        if (it != mod->lent.end()) {
            mod->lent.erase(it);
            return NO_ERROR;
        }
    }
    return ERROR_INVALID_PARAMETER;
}

}  // namespace dos::detail

namespace {

// Copies the name of a module that failed to load, cut to fit.
void failName(PSZ out, ULONG cb, const char *name) {
    if (!out || cb == 0) return;
    size_t n = name ? strnlen(name, cb - 1) : 0;
    if (n) std::memcpy(out, name, n);
    out[n] = '\0';
}

}  // namespace

extern "C" APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod) {
    using namespace dos::detail;
    if (!pszModName || !phmod) {
        failName(pszFailName, cbFailName, pszModName);
        return ERROR_INVALID_PARAMETER;
    }
    std::string_view name(pszModName, strnlen(pszModName, 256));
    if (!isModuleName(name) || pszModName[name.size()] != '\0') {
        failName(pszFailName, cbFailName, pszModName);
        noteFailure("the module name is not one a file can have");
        return ERROR_INVALID_PARAMETER;
    }
    APIRET rc = ModuleTable::instance().load(name, *phmod);
    if (rc != NO_ERROR) failName(pszFailName, cbFailName, pszModName);
    return rc;
}

extern "C" APIRET DosFreeModule(HMODULE hmod) { return dos::detail::ModuleTable::instance().free(hmod); }
