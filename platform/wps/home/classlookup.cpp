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
    std::string why;
    return classFor(className, why);
}

SOMClass *ShellCore::classFor(std::string_view className, std::string &why) {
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
    SOMClass *cls = classNamed(name, why);
    if (cls == nullptr && name != className) why = "class " + name + ", which takes its place: " + why;
    return cls;
}

SOMClass *ShellCore::classNamed(std::string_view className, std::string &why) {
    if (SOMClass *cls = findClass(className)) return cls;
    if (registry::isShellClass(className)) {
        why = "the shell's own class is not built";
        return nullptr;
    }
    auto profile = registry::SystemProfile::openHomeUnlessShellRuns();
    if (!profile) {
        why = "the system profile cannot be read: " + profile.message();
        return nullptr;
    }
    auto module = profile->text(registry::kClassesApp, className);
    if (!module) {
        why = module.message();
        return nullptr;
    }
    if (!*module) {
        why = "it is not registered";
        return nullptr;
    }
    return loadClass(className, **module, &why);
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
