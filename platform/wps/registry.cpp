/*
** registry.cpp: registering object classes and replacing one class by
** another (wpshell.h), kept in the system profile (registry.h), and the
** shell's lookup of the class that makes objects of a class name.
**
** The calls work with or without a shell in the process: a class is
** checked by building it here, through the running shell (which then knows
** it at once) or by loading its module directly.  A class library's class
** objects live on in the object model, so its module stays loaded.
*/
#include "registry.h"

#include <mutex>

#include "calls.h"
#include "home.h"
#include "shellcore.h"
#include "store/current.h"
#include "wpshell.h"

namespace wps::registry {
namespace {

using store::Profile;

constexpr const char *kShellClasses[] = {"WPObject", "WPFolder", "WPDesktop"};

std::string fromBytes(const store::Bytes &bytes) {
    std::string text(bytes.begin(), bytes.end());
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

} // namespace

bool isShellClass(std::string_view className) {
    for (const char *name : kShellClasses) {
        if (className == name) return true;
    }
    return false;
}

store::Result<SystemProfile> SystemProfile::open() {
    SystemProfile profile;
    if (ShellCore::active() == nullptr) {
        auto home = store::Home::open();
        if (!home) return home.error();
        profile.own_.emplace(std::move(*home));
    }
    return profile;
}

template <class F>
auto SystemProfile::with(F &&body) {
    if (own_) return body(own_->profiles());
    store::CurrentProfiles current;
    using R = decltype(body(*current.get()));
    if (current.get() == nullptr) return R(store::Error{"profiles: none can be had"});
    return body(*current.get());
}

store::Result<std::optional<std::string>> SystemProfile::text(std::string_view app, std::string_view key) {
    return with([&](store::Profiles &p) -> store::Result<std::optional<std::string>> {
        auto value = p.query(Profile::System, app, key);
        if (!value) return value.error();
        if (!*value) return std::optional<std::string>();
        return std::optional<std::string>(fromBytes(**value));
    });
}

store::Status SystemProfile::write(std::string_view app, std::string_view key, std::string_view text) {
    std::string data(text);
    return with([&](store::Profiles &p) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.c_str());
        return p.write(Profile::System, app, key, std::span<const std::uint8_t>(bytes, data.size() + 1));
    });
}

store::Status SystemProfile::remove(std::string_view app, std::string_view key) {
    return with([&](store::Profiles &p) { return p.removeKey(Profile::System, app, key); });
}

store::Result<std::uint64_t> SystemProfile::objectsOfClass(std::string_view className) {
    if (own_) return own_->objects().countOfClass(className);
    ShellCore *shell = ShellCore::active();
    if (shell != nullptr && shell->home() != nullptr) return shell->home()->home().objects().countOfClass(className);
    return std::uint64_t(0);
}

store::Result<std::vector<std::pair<std::string, std::string>>> SystemProfile::entries(std::string_view app) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    return with([&](store::Profiles &p) -> store::Result<Entries> {
        auto keys = p.keys(Profile::System, app);
        if (!keys) return keys.error();
        Entries found;
        for (const std::string &key : *keys) {
            auto value = p.query(Profile::System, app, key);
            if (!value) return value.error();
            if (*value) found.emplace_back(key, fromBytes(**value));
        }
        return found;
    });
}

} // namespace wps::registry

namespace wps {
namespace {

using NewClassProc = SOMClass *(LONG major, LONG minor);

/* Calls within this process one at a time: each checks, then writes. */
std::mutex &registryLock() {
    static std::mutex lock;
    return lock;
}

SOMClass *shellClass(std::string_view name) {
    if (name == "WPObject") return WPObjectNewClass(1, 2);
    if (name == "WPFolder") return WPFolderNewClass(1, 2);
    if (name == "WPDesktop") return WPDesktopNewClass(1, 2);
    return nullptr;
}

/* Builds the class from its module without a shell: the module's
** <className>NewClass must make a class of that name that descends from
** WPObject. */
SOMClass *buildFromModule(std::string_view className, std::string_view moduleName) {
    somEnvironmentNew();
    SOMClass *root = WPObjectNewClass(1, 2);
    std::unique_ptr<ModuleLoader> loader = makeDosModuleLoader();
    HMODULE hmod = loader->load(moduleName);
    if (hmod == NULLHANDLE) return nullptr;
    PFN pfn = loader->procAddress(hmod, std::string(className) + "NewClass");
    if (pfn == nullptr) return nullptr;
    SOMClass *cls = reinterpret_cast<NewClassProc *>(pfn)(0, 0);
    if (cls == nullptr || className != WPS_CALL(SOMClass, somGetName, cls)) return nullptr;
    if (root == nullptr || !WPS_CALL(SOMClass, somDescendedFrom, cls, root)) return nullptr;
    return cls;
}

/* The class built in this process, through the shell when one runs. */
SOMClass *buildClass(std::string_view className, std::string_view moduleName) {
    if (ShellCore *shell = ShellCore::active()) return shell->loadClass(className, moduleName);
    return buildFromModule(className, moduleName);
}

/* A registered class built here: the shell's own, or from its module.
** Null when it is not registered or cannot be built. */
SOMClass *registeredClass(registry::SystemProfile &profile, std::string_view className) {
    if (registry::isShellClass(className)) {
        if (ShellCore *shell = ShellCore::active()) return shell->findClass(className);
        somEnvironmentNew();
        return shellClass(className);
    }
    auto module = profile.text(registry::kClassesApp, className);
    if (!module || !*module) return nullptr;
    return buildClass(className, **module);
}

bool usable(PCSZ name) { return name != nullptr && *name != '\0'; }

BOOL replace(registry::SystemProfile &profile, std::string_view oldClass, std::string_view newClass) {
    /* The shell's own classes take no other's place. */
    if (registry::isShellClass(newClass)) return FALSE;
    auto current = profile.text(registry::kReplacementsApp, oldClass);
    if (!current) return FALSE;
    if (*current && **current != newClass) return FALSE;   /* another replacement is in force */
    SOMClass *oldCls = registeredClass(profile, oldClass);
    SOMClass *newCls = registeredClass(profile, newClass);
    if (oldCls == nullptr || newCls == nullptr) return FALSE;
    if (!WPS_CALL(SOMClass, somDescendedFrom, newCls, oldCls)) return FALSE;
    return profile.write(registry::kReplacementsApp, oldClass, newClass) ? TRUE : FALSE;
}

BOOL restore(registry::SystemProfile &profile, std::string_view oldClass, std::string_view newClass) {
    auto current = profile.text(registry::kReplacementsApp, oldClass);
    if (!current || !*current || **current != newClass) return FALSE;
    return profile.remove(registry::kReplacementsApp, oldClass) ? TRUE : FALSE;
}

} // namespace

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
    auto profile = registry::SystemProfile::open();
    if (!profile) return nullptr;
    auto module = profile->text(registry::kClassesApp, name);
    if (!module || !*module) return nullptr;
    return loadClass(name, **module);
}

} // namespace wps

using namespace wps;

BOOL WinRegisterObjectClass(PCSZ pszClassName, PCSZ pszModName) {
    if (!usable(pszClassName) || !usable(pszModName)) return FALSE;
    std::lock_guard guard(registryLock());
    auto profile = registry::SystemProfile::open();
    if (!profile) return FALSE;
    if (buildClass(pszClassName, pszModName) == nullptr) return FALSE;
    return profile->write(registry::kClassesApp, pszClassName, pszModName) ? TRUE : FALSE;
}

/* The shell's own classes stay registered, and so does a class that a
** replacement in force names. */
BOOL WinDeRegisterObjectClass(PCSZ pszClassName) {
    if (!usable(pszClassName) || registry::isShellClass(pszClassName)) return FALSE;
    std::lock_guard guard(registryLock());
    auto profile = registry::SystemProfile::open();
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
    return profile->remove(registry::kClassesApp, pszClassName) ? TRUE : FALSE;
}

BOOL WinReplaceObjectClass(PCSZ pszOldClass, PCSZ pszNewClass, BOOL fReplace) {
    if (!usable(pszOldClass) || !usable(pszNewClass)) return FALSE;
    std::string_view oldClass = pszOldClass, newClass = pszNewClass;
    if (oldClass == newClass) return FALSE;
    std::lock_guard guard(registryLock());
    auto profile = registry::SystemProfile::open();
    if (!profile) return FALSE;
    return fReplace ? replace(*profile, oldClass, newClass) : restore(*profile, oldClass, newClass);
}
