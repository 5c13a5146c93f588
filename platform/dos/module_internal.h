// module_internal.h: the pieces of the module loader: finding a module's
// file, reading what the build placed in its sections, and the table of
// loaded modules behind the Dos* entry points.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "basedos.h"
#include "res/directory.h"

namespace dos::detail {

// Why a step of a load failed: the system's error number (0 when the
// file itself is at fault) and the text for the caller.
struct Problem {
    int err = 0;
    std::string text;

    // The system's error of the call that just failed, in its own words.
    void fromErrno();
};

// The platform's code for a failed load: the system's cause when there is
// one, else `otherwise`.
APIRET codeOf(const Problem &problem, APIRET otherwise);
// Kept for DosQueryModuleFailure on this thread.
void noteFailure(std::string text);

// The loader's own system calls.  Each fails, when the environment's test
// hook (WORKPLACE_TEST_LOADER_FAULT="open:EMFILE", "mmap:ENOMEM", a count of
// calls to fail after a third colon) names it, with that error: the causes
// of a failed load are shown in every build without starving the process.
int openModuleFile(const std::filesystem::path &file);
void *mapModuleFile(int fd, size_t size);

// An open file descriptor, closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor &&other) noexcept : fd_(other.release()) {}
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const noexcept { return fd_; }
    // Gives the descriptor up without closing it.
    int release() noexcept {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The named sections of an ELF file, copied out; a name absent from the map
// is a section the file does not have.  nullopt when the file cannot be
// read (problem.err) or is not an ELF file of this machine or its section
// table is damaged or cut short (problem.err 0).
using Sections = std::map<std::string, std::vector<uint8_t>, std::less<>>;
std::optional<Sections> readElfSections(int fd, uint64_t size, const std::vector<std::string_view> &names,
                                        Problem &problem);

// What the loader reads from a module's file before it maps it.
struct ModuleImage {
    Sections sections;                          // owns the bytes that `resources` views
    std::optional<res::ModuleInfo> info;        // none for a module built without a definition
    std::vector<res::ResourceEntry> resources;  // sorted by type, then id

    ModuleImage() = default;
    ModuleImage(const ModuleImage &) = delete;
    ModuleImage &operator=(const ModuleImage &) = delete;

    const res::ResourceEntry *resource(uint32_t type, uint32_t id) const;
};

// Null when the open file cannot be read or a section the build made is not
// well formed; problem says which.  Its mapping is tried (and given back)
// before the dynamic linker maps it, so that a lack of address space is
// told as itself.
std::unique_ptr<ModuleImage> readModuleImage(int fd, Problem &problem);

// A module name that may become a file name: no directories, no control
// characters, at most 255 bytes.
bool isModuleName(std::string_view name);

// The file <name>.so, the name compared without regard to case, in the
// directories of LIBPATH, then the program's directory, then ../lib/workplace
// and ../lib beside it.  A directory that is not there is passed over; one
// that is there but cannot be read ends the search (problem.err set), as
// the module may be in it.  nullopt with problem.err 0: in none of them.
std::optional<std::filesystem::path> findModuleFile(std::string_view name, Problem &problem);
std::optional<std::filesystem::path> findModuleFile(std::string_view name);

std::string lowerAscii(std::string_view s);

struct LoadedModule {
    HMODULE handle = NULLHANDLE;
    void *dl = nullptr;                   // from dlopen
    const void *linkMap = nullptr;        // tells the module's own symbols from its dependencies'
    std::string key;                      // the name it was loaded by, in lower case
    std::filesystem::path file;
    // The descriptor the dynamic linker mapped it through: its name
    // (/proc/self/fd/N) is the module's there, so the number is not let go
    // while the dynamic linker still holds the module.
    Descriptor mapped;
    std::unique_ptr<ModuleImage> image;
    uint32_t refs = 1;
    std::multiset<const void *> lent;     // resources given out by DosGetResource
};

// Every loaded module, by handle.  One lock guards the table; it is
// recursive because loading runs the module's start-up code, which may load
// further modules.
class ModuleTable {
public:
    static ModuleTable &instance();

    APIRET load(std::string_view name, HMODULE &out);
    APIRET free(HMODULE handle);
    APIRET freeResource(const void *bytes);

    // Runs f(LoadedModule &) under the lock; ERROR_INVALID_HANDLE when the
    // handle names no loaded module.
    template <class F>
    APIRET with(HMODULE handle, F &&f) {
        std::lock_guard lock(mutex_);
        auto it = modules_.find(handle);
        if (it == modules_.end()) return ERROR_INVALID_HANDLE;
        return f(*it->second);
    }

private:
    LoadedModule *byKey(const std::string &key);
    LoadedModule *byDl(void *dl);

    std::recursive_mutex mutex_;
    std::map<HMODULE, std::unique_ptr<LoadedModule>> modules_;
    HMODULE next_ = 0x100;
};

}  // namespace dos::detail
