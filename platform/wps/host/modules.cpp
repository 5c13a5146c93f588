/*
** modules.cpp: class libraries through the platform's module loader.  The
** loader is referenced weakly, so that a build of the platform without it
** still runs the shell; classes then come only from builders in this
** process, and every load answers that the module is not there.
**
** A load that fails for a cause that passes (the file absent or cut short
** while it is written anew, too many open files, too little memory) is
** tried again a few times, for less than a second in all, before the cause
** is handed on.
*/
#include <chrono>
#include <string>
#include <thread>

#include "shellcore.h"

#pragma weak DosLoadModule
#pragma weak DosQueryModuleFailure
#pragma weak DosQueryProcAddr

namespace wps {
namespace {

/* Room for the name of a module that fails to load, and for the cause. */
constexpr ULONG kFailNameSize = 260;
constexpr ULONG kFailTextSize = 1024;

/* The waits between the tries of a load: 775 ms in all. */
constexpr std::chrono::milliseconds kRetryWaits[] = {std::chrono::milliseconds(25), std::chrono::milliseconds(50),
                                                     std::chrono::milliseconds(100), std::chrono::milliseconds(200),
                                                     std::chrono::milliseconds(400)};

bool passing(APIRET rc) {
    return rc == ERROR_MOD_NOT_FOUND || rc == ERROR_BAD_FORMAT || rc == ERROR_TOO_MANY_OPEN_FILES ||
           rc == ERROR_NOT_ENOUGH_MEMORY;
}

std::string causeOf(APIRET rc) {
    std::string text;
    if (DosQueryModuleFailure != nullptr) {
        CHAR buffer[kFailTextSize] = {};
        DosQueryModuleFailure(sizeof buffer, buffer);
        text = buffer;
    }
    std::string code;
    switch (rc) {
    case ERROR_MOD_NOT_FOUND: code = "the module's file is missing"; break;
    case ERROR_TOO_MANY_OPEN_FILES: code = "too many open files"; break;
    case ERROR_NOT_ENOUGH_MEMORY: code = "out of memory"; break;
    case ERROR_ACCESS_DENIED: code = "it cannot be read"; break;
    case ERROR_BAD_FORMAT: code = "it does not load"; break;
    default: code = "error " + std::to_string(rc); break;
    }
    return text.empty() ? code : code + " (" + text + ")";
}

class DosModuleLoader : public ModuleLoader {
public:
    HMODULE load(std::string_view moduleName, std::string &why) override {
        if (DosLoadModule == nullptr) {
            why = "this build of the platform loads no modules";
            return NULLHANDLE;
        }
        std::string name(moduleName);
        for (size_t attempt = 0;; ++attempt) {
            CHAR failName[kFailNameSize] = {};
            HMODULE hmod = NULLHANDLE;
            APIRET rc = DosLoadModule(failName, sizeof failName, name.c_str(), &hmod);
            if (rc == NO_ERROR) return hmod;
            if (!passing(rc) || attempt == std::size(kRetryWaits)) {
                why = "module " + name + ": " + causeOf(rc);
                return NULLHANDLE;
            }
            std::this_thread::sleep_for(kRetryWaits[attempt]);
        }
    }

    PFN procAddress(HMODULE hmod, std::string_view procName) override {
        if (DosQueryProcAddr == nullptr) return nullptr;
        std::string name(procName);
        PFN pfn = nullptr;
        if (DosQueryProcAddr(hmod, 0, name.c_str(), &pfn) != NO_ERROR) return nullptr;
        return pfn;
    }
};

} // namespace

std::unique_ptr<ModuleLoader> makeDosModuleLoader() { return std::make_unique<DosModuleLoader>(); }

} // namespace wps
