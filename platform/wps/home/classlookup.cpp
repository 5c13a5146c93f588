/*
** classlookup.cpp: the running shell's lookup of the class that makes
** objects of a class name: the replacement in force, else the class the
** shell knows, else the one built from the module the system profile
** registers; and what a registration call changes of it.
*/
#include <mutex>

#include "wps/classes/calls.h"
#include "wps/home/registry.h"
#include "wps/host/shellcore.h"

namespace wps {

SOMClass *ShellCore::classFor(std::string_view className) {
    std::string name(className);
    {
        std::lock_guard guard(classLock_);
        /* Each replacement descends from what it replaces: no chain loops,
        ** and none is longer than the replacements there are. */
        for (size_t step = 0; step <= replacements_.size(); ++step) {
            auto found = replacements_.find(name);
            if (found == replacements_.end()) break;
            name = found->second;
        }
    }
    if (SOMClass *cls = findClass(name)) return cls;
    if (registry::isShellClass(name)) return nullptr;
    auto profile = registry::SystemProfile::openHomeUnlessShellRuns();
    if (!profile) return nullptr;
    auto module = profile->text(registry::kClassesApp, name);
    if (!module || !*module) return nullptr;
    return loadClass(name, **module);
}

bool ShellCore::anyObjectOf(std::string_view className) const {
    SOMClass *cls = findClass(className);
    if (cls == nullptr) return false;
    std::lock_guard guard(tableLock_);
    for (const auto &[handle, core] : objects_)
        if (WPS_CALL(SOMObject, somGetClass, core->self) == cls) return true;
    return false;
}

void ShellCore::forgetClass(std::string_view className) {
    std::lock_guard guard(classLock_);
    std::erase_if(classes_, [&](const ClassEntry &entry) { return entry.name == className; });
}

void ShellCore::setReplacement(std::string_view oldName, std::optional<std::string_view> newName) {
    std::lock_guard guard(classLock_);
    if (newName) replacements_.insert_or_assign(std::string(oldName), std::string(*newName));
    else if (auto found = replacements_.find(oldName); found != replacements_.end()) replacements_.erase(found);
}

} // namespace wps
