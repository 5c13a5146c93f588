/*
** shellclasses.cpp: the classes the shell knows.  A class is registered
** once, by building it in this process or by loading its module
** (DosLoadModule by name, then DosQueryProcAddr for "<Class>NewClass");
** the shell then calls wpclsInitData on the class object.  Shutdown calls
** wpclsUnInitData in the reverse order of registration.
*/
#include <string>

#include "wps/classes/calls.h"
#include "shellcore.h"

namespace wps {

using NewClassProc = SOMClass *(LONG major, LONG minor);

SOMClass *ShellCore::registerClass(SOMClass *cls) {
    if (cls == nullptr) return nullptr;
    SOMClass *root = WPObjectClassData.classObject;
    if (root == nullptr || !WPS_CALL(SOMClass, somDescendedFrom, cls, root)) return nullptr;
    std::string name = WPS_CALL(SOMClass, somGetName, cls);
    {
        std::lock_guard guard(classLock_);
        for (const ClassEntry &entry : classes_) {
            if (entry.cls == cls) return cls;
        }
        classes_.push_back({std::move(name), cls});
    }
    WPS_CALL(M_WPObject, wpclsInitData, cls);
    return cls;
}

SOMClass *ShellCore::loadClass(std::string_view className, std::string_view moduleName, std::string *why) {
    if (SOMClass *known = findClass(className)) return known;
    std::string cause;
    auto fail = [&](std::string text) -> SOMClass * {
        if (why != nullptr) *why = std::move(text);
        return nullptr;
    };
    HMODULE hmod = modules().load(moduleName, cause);
    if (hmod == NULLHANDLE) return fail(cause);
    std::string procName = std::string(className) + "NewClass";
    PFN pfn = modules().procAddress(hmod, procName);
    if (pfn == nullptr) return fail("module " + std::string(moduleName) + " has no " + procName);
    SOMClass *cls = reinterpret_cast<NewClassProc *>(pfn)(0, 0);
    if (cls == nullptr || className != WPS_CALL(SOMClass, somGetName, cls))
        return fail(procName + " of module " + std::string(moduleName) + " builds no class " + std::string(className));
    {
        std::lock_guard guard(classLock_);
        modulesLoaded_.push_back(hmod);
    }
    if (registerClass(cls) == nullptr) return fail("class " + std::string(className) + " is no shell class");
    return cls;
}

SOMClass *ShellCore::findClass(std::string_view className) const {
    std::lock_guard guard(classLock_);
    for (const ClassEntry &entry : classes_) {
        if (entry.name == className) return entry.cls;
    }
    return nullptr;
}

} // namespace wps
