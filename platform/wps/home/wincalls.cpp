/*
** registry.cpp: registering object classes and replacing one class by
** another (wpshell.h), kept in the system profile (registry.h), and the
** shell's lookup of the class that makes objects of a class name.
**
** With a shell in the process a class is checked by building it there (the
** shell then knows it at once), and a replacement is in force for every
** object made from then on.  Without one the call goes to the shell that
** holds the home (hold/reach.h), or, when none does, to a shell started
** for the call alone: the workplace program beside the calling one, in a
** process of its own (so the caller loads no class library), with the same
** check.  A class library's class objects live on in the object model, so
** its module stays loaded; a class deregistered on a running shell is
** forgotten there (no more objects are made of it).
**
** carryOut is the table of these calls by name, for a shell that carries
** out the calls of other processes.
*/
#include "registry.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "base/homedir.h"
#include "wps/classes/calls.h"
#include "home.h"
#include "dos/module_internal.h"
#include "hold/reach.h"
#include "wps/host/shellcore.h"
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

base::Result<SystemProfile> SystemProfile::open() {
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
    if (current.get() == nullptr) return R(base::Error{"profiles: none can be had"});
    return body(*current.get());
}

base::Result<std::optional<std::string>> SystemProfile::text(std::string_view app, std::string_view key) {
    return with([&](store::Profiles &p) -> base::Result<std::optional<std::string>> {
        auto value = p.query(Profile::System, app, key);
        if (!value) return value.error();
        if (!*value) return std::optional<std::string>();
        return std::optional<std::string>(fromBytes(**value));
    });
}

base::Status SystemProfile::write(std::string_view app, std::string_view key, std::string_view text) {
    std::string data(text);
    return with([&](store::Profiles &p) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.c_str());
        return p.write(Profile::System, app, key, std::span<const std::uint8_t>(bytes, data.size() + 1));
    });
}

base::Status SystemProfile::remove(std::string_view app, std::string_view key) {
    return with([&](store::Profiles &p) { return p.removeKey(Profile::System, app, key); });
}

base::Result<std::uint64_t> SystemProfile::objectsOfClass(std::string_view className) {
    if (own_) return own_->objects().countOfClass(className);
    ShellCore *shell = ShellCore::active();
    if (shell != nullptr && shell->home() != nullptr) return shell->home()->home().objects().countOfClass(className);
    return std::uint64_t(0);
}

base::Result<std::vector<std::pair<std::string, std::string>>> SystemProfile::entries(std::string_view app) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    return with([&](store::Profiles &p) -> base::Result<Entries> {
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
    HMODULE hmod = shell.modules().load(moduleName);
    return hmod != NULLHANDLE && shell.modules().procAddress(hmod, std::string(className) + "NewClass") != nullptr;
}

/* Without a shell: the class is the shell's own or has a registration. */
bool registered(registry::SystemProfile &profile, std::string_view className) {
    if (registry::isShellClass(className)) return true;
    auto module = profile.text(registry::kClassesApp, className);
    return module && *module;
}

/* Where a call without a shell in the process is carried out. */
struct Here {
    std::shared_ptr<hold::HomeLock> lock;   /* held here for the call */
    std::optional<BOOL> done;               /* the holder's answer, or FALSE: not reached */
};

void tell(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
}

/* The workplace program in the calling program's own directory. */
std::filesystem::path shellProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "workplace";
}

/* The call carried out by a shell of its own: TRUE when that shell did it. */
BOOL inShellOfItsOwn(const std::vector<std::string> &call) {
    std::filesystem::path program = shellProgram();
    if (::access(program.c_str(), X_OK) != 0) {
        tell("no shell can check the request: " + program.string() + " cannot be run");
        return FALSE;
    }
    std::vector<std::string> args{program.string(), "--platform-call"};
    args.insert(args.end(), call.begin(), call.end());
    std::vector<char *> argv;
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    /* Its failures reach the caller's standard error; nothing else of it
    ** (a trace, say) mixes with the caller's own output. */
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        tell("no shell can check the request: " + program.string() + " cannot be started");
        return FALSE;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TRUE : FALSE;
}

Here holdOrForward(std::initializer_list<std::string> words) {
    Here here;
    if (ShellCore::active() != nullptr) return here;
    std::vector<std::string> call(words);
    auto dir = base::homeDirectory();
    auto reached = dir ? hold::reachWithCall(*dir, call) : base::Result<hold::Reached>(dir.error());
    if (!reached) {
        tell(reached.message());
        here.done = FALSE;
    } else if (!reached->lock) {
        here.done = reached->status != 0 ? TRUE : FALSE;
    } else if (reached->lock.use_count() > 1) {
        /* This process holds the home without a shell (yet): no other may
        ** take it, so the profile alone is checked here. */
        here.lock = std::move(reached->lock);
    } else {
        reached->lock.reset();
        here.done = inShellOfItsOwn(call);
    }
    return here;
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

namespace wps::registry {

BOOL carryOut(std::span<const std::string> words) {
    auto is = [&](const char *name, size_t args) { return words.size() == args + 1 && words[0] == name; };
    if (is("WinReplaceObjectClass", 3))
        return WinReplaceObjectClass(words[1].c_str(), words[2].c_str(), words[3] == "1" ? TRUE : FALSE);
    if (is("WinRegisterObjectClass", 2)) return WinRegisterObjectClass(words[1].c_str(), words[2].c_str());
    if (is("WinDeRegisterObjectClass", 1)) return WinDeRegisterObjectClass(words[1].c_str());
    return FALSE;
}

} // namespace wps::registry

using namespace wps;

BOOL WinRegisterObjectClass(PCSZ pszClassName, PCSZ pszModName) {
    if (!usable(pszClassName) || !usable(pszModName)) return FALSE;
    std::lock_guard guard(registryLock());
    Here here = holdOrForward({"WinRegisterObjectClass", pszClassName, pszModName});
    if (here.done) return *here.done;
    auto profile = registry::SystemProfile::open();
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
    Here here = holdOrForward({"WinDeRegisterObjectClass", pszClassName});
    if (here.done) return *here.done;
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
    Here here = holdOrForward({"WinReplaceObjectClass", pszOldClass, pszNewClass, fReplace ? "1" : "0"});
    if (here.done) return *here.done;
    auto profile = registry::SystemProfile::open();
    if (!profile) return FALSE;
    return fReplace ? replace(*profile, oldClass, newClass) : restore(*profile, oldClass, newClass);
}
