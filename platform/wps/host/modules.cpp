/*
** modules.cpp: class libraries through the platform's module loader.  The
** loader is referenced weakly, so that a build of the platform without it
** still runs the shell; classes then come only from builders in this
** process, and every load answers that the module is not there.
*/
#include <string>

#include "shellcore.h"

#pragma weak DosLoadModule
#pragma weak DosQueryProcAddr

namespace wps {
namespace {

/* Room for the name of a module that fails to load. */
constexpr ULONG kFailNameSize = 260;

class DosModuleLoader : public ModuleLoader {
public:
    HMODULE load(std::string_view moduleName) override {
        if (DosLoadModule == nullptr) return NULLHANDLE;
        CHAR failName[kFailNameSize] = {};
        std::string name(moduleName);
        HMODULE hmod = NULLHANDLE;
        if (DosLoadModule(failName, sizeof failName, name.c_str(), &hmod) != NO_ERROR)
            return NULLHANDLE;
        return hmod;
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
