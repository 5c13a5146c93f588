/*
** wincalls.cpp: registering object classes and replacing one class by
** another (wpshell.h), kept in the system profile (registry.h).
**
** With a shell in the process a class is checked by building it there (the
** shell then knows it at once), and a replacement is in force for every
** object made from then on.  Without one the call goes to the shell that
** holds the home, or to a shell started for it (forward.h), with the same
** check.  A class library's class objects live on in the object model, so
** its module stays loaded; a class deregistered on a running shell is
** forgotten there (no more objects are made of it).
*/
#include <mutex>

#include "dos/module_internal.h"
#include "wps/classes/calls.h"
#include "wps/home/forward.h"
#include "wps/home/registry.h"
#include "wps/host/shellcore.h"
#include "wpshell.h"

namespace wps {
namespace {

/* Calls within this process one at a time: each checks, then writes. */
std::mutex &registryLock() {
    static std::mutex lock;
    return lock;
}

/* The class as the running shell has it: its own, or built from the
** registered module.  Null when it is not registered or cannot be built. */
SOMClass *registeredClass(ShellCore &shell, registry::SystemProfile &profile, std::string_view className) {
    if (registry::isShellClass(className)) return shell.findClass(className);
    auto module = profile.text(registry::kClassesApp, className);
    if (!module || !*module) return nullptr;
    return shell.loadClass(className, **module);
}

/* The class built on the shell from the module.  A class the shell knows
** already is registered again only from a module that makes it. */
bool buildsOnShell(ShellCore &shell, std::string_view className, std::string_view moduleName) {
    if (shell.findClass(className) == nullptr) return shell.loadClass(className, moduleName) != nullptr;
    std::string why;
    HMODULE hmod = shell.modules().load(moduleName, why);
    return hmod != NULLHANDLE && shell.modules().procAddress(hmod, std::string(className) + "NewClass") != nullptr;
}

/* Without a shell: the class is the shell's own or has a registration. */
bool registered(registry::SystemProfile &profile, std::string_view className) {
    if (registry::isShellClass(className)) return true;
    auto module = profile.text(registry::kClassesApp, className);
    return module && *module;
}

bool usable(PCSZ name) { return name != nullptr && *name != '\0'; }

BOOL replace(registry::SystemProfile &profile, std::string_view oldClass, std::string_view newClass) {
    /* The shell's own classes take no other's place. */
    if (registry::isShellClass(newClass)) return FALSE;
    auto current = profile.text(registry::kReplacementsApp, oldClass);
    if (!current) return FALSE;
    if (*current && **current != newClass) return FALSE;   /* another replacement is in force */
    ShellCore *shell = ShellCore::active();
    if (shell == nullptr) {
        /* The next shell to start builds both and checks the descent. */
        if (!registered(profile, oldClass) || !registered(profile, newClass)) return FALSE;
        return profile.write(registry::kReplacementsApp, oldClass, newClass) ? TRUE : FALSE;
    }
    SOMClass *oldCls = registeredClass(*shell, profile, oldClass);
    SOMClass *newCls = registeredClass(*shell, profile, newClass);
    if (oldCls == nullptr || newCls == nullptr) return FALSE;
    if (!WPS_CALL(SOMClass, somDescendedFrom, newCls, oldCls)) return FALSE;
    if (!profile.write(registry::kReplacementsApp, oldClass, newClass)) return FALSE;
    shell->setReplacement(oldClass, newClass);
    return TRUE;
}

BOOL restore(registry::SystemProfile &profile, std::string_view oldClass, std::string_view newClass) {
    auto current = profile.text(registry::kReplacementsApp, oldClass);
    if (!current || !*current || **current != newClass) return FALSE;
    if (!profile.remove(registry::kReplacementsApp, oldClass)) return FALSE;
    if (ShellCore *shell = ShellCore::active()) shell->setReplacement(oldClass, std::nullopt);
    return TRUE;
}

} // namespace

} // namespace wps

using namespace wps;

BOOL WinRegisterObjectClass(PCSZ pszClassName, PCSZ pszModName) {
    if (!usable(pszClassName) || !usable(pszModName)) return FALSE;
    std::lock_guard guard(registryLock());
    registry::Here here = registry::holdOrForward({"WinRegisterObjectClass", pszClassName, pszModName});
    if (here.done) return *here.done;
    auto profile = registry::SystemProfile::openHomeUnlessShellRuns();
    if (!profile) return FALSE;
    if (ShellCore *shell = ShellCore::active()) {
        if (!buildsOnShell(*shell, pszClassName, pszModName)) return FALSE;
    } else if (!dos::detail::findModuleFile(pszModName)) {
        return FALSE;   /* the next shell to start loads it */
    }
    return profile->write(registry::kClassesApp, pszClassName, pszModName) ? TRUE : FALSE;
}

/* The shell's own classes stay registered, and so does a class that a
** replacement in force names. */
BOOL WinDeRegisterObjectClass(PCSZ pszClassName) {
    if (!usable(pszClassName) || registry::isShellClass(pszClassName)) return FALSE;
    std::lock_guard guard(registryLock());
    registry::Here here = registry::holdOrForward({"WinDeRegisterObjectClass", pszClassName});
    if (here.done) return *here.done;
    auto profile = registry::SystemProfile::openHomeUnlessShellRuns();
    if (!profile) return FALSE;
    auto module = profile->text(registry::kClassesApp, pszClassName);
    if (!module || !*module) return FALSE;
    auto replacements = profile->entries(registry::kReplacementsApp);
    if (!replacements) return FALSE;
    std::string_view name = pszClassName;
    for (const auto &[oldClass, newClass] : *replacements) {
        if (oldClass == name || newClass == name) return FALSE;
    }
    /* Objects of a class that no longer loads would keep every start from
    ** waking them. */
    auto inUse = profile->objectsOfClass(name);
    if (!inUse || *inUse > 0) return FALSE;
    ShellCore *shell = ShellCore::active();
    if (shell != nullptr && shell->anyObjectOf(name)) return FALSE;
    if (!profile->remove(registry::kClassesApp, pszClassName)) return FALSE;
    if (shell != nullptr) shell->forgetClass(name);
    return TRUE;
}

BOOL WinReplaceObjectClass(PCSZ pszOldClass, PCSZ pszNewClass, BOOL fReplace) {
    if (!usable(pszOldClass) || !usable(pszNewClass)) return FALSE;
    std::string_view oldClass = pszOldClass, newClass = pszNewClass;
    if (oldClass == newClass) return FALSE;
    std::lock_guard guard(registryLock());
    registry::Here here = registry::holdOrForward({"WinReplaceObjectClass", pszOldClass, pszNewClass, fReplace ? "1" : "0"});
    if (here.done) return *here.done;
    auto profile = registry::SystemProfile::openHomeUnlessShellRuns();
    if (!profile) return FALSE;
    return fReplace ? replace(*profile, oldClass, newClass) : restore(*profile, oldClass, newClass);
}
