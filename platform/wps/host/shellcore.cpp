/*
** shellcore.cpp: starting and stopping the shell.  Start: the object model
** comes up, the shell builds its own classes and initialises them with the
** replacements in force (startup.cpp), and the home's objects are woken or
** the desktop <WP_DESKTOP> is created (wake.cpp).  Shutdown: every view closes, the
** pending saves run, every object leaves memory (contents before their
** folders), and the classes are uninitialised in reverse order.
*/
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "wps/classes/calls.h"
#include "wps/home/shellhome.h"
#include "pm/frontend.h"
#include "shellcore.h"

namespace wps {
namespace {

std::atomic<ShellCore *> gActive{nullptr};

/* Bounds the passes over the save queue at shutdown: a save that asks
** for another save each time must not keep the shell from stopping. */
constexpr int kShutdownSavePasses = 8;

} // namespace

ShellCore::ShellCore(ShellConfig config)
    : config_(std::move(config)), defaultModules_(makeDosModuleLoader()) {
    if (config_.sink == nullptr) config_.sink = config_.home;
    if (config_.views == nullptr) defaultViews_ = std::make_unique<WindowViewHost>();
    views_ = config_.views != nullptr ? config_.views : defaultViews_.get();
    /* A deferred save never runs inside a dialog or message box. */
    if (!config_.dialogActive) config_.dialogActive = [] { return pm::dialogActive(); };
    modules_ = config_.modules != nullptr ? config_.modules : defaultModules_.get();
}

ShellCore::~ShellCore() { shutdown(); }

ShellCore *ShellCore::active() { return gActive.load(std::memory_order_acquire); }

bool ShellCore::start() {
    ShellCore *expected = nullptr;
    if (!gActive.compare_exchange_strong(expected, this)) return false;
    thread_ = std::this_thread::get_id();
    somEnvironmentNew();
    if (!startClasses() || !startObjects()) {
        shutdown();
        return false;
    }
    return true;
}

void ShellCore::report(std::string_view message) const {
    if (config_.report) {
        config_.report(message);
        return;
    }
    std::fprintf(stderr, "shell: %.*s\n", static_cast<int>(message.size()), message.data());
}

void ShellCore::notice(std::string_view message) const {
    if (config_.notice) config_.notice(message);
    else report(message);
}

void ShellCore::shutdown() {
    if (active() != this) return;
    for (const auto &core : allObjects()) WPS_CALL(WPObject, wpClose, core->self);
    for (int pass = 0; pass < kShutdownSavePasses && pendingSaves() > 0; ++pass) runDeferredSaves();

    /* Roots first: destroying a folder takes its contents with it. */
    for (const auto &core : rootObjects()) destroy(core->self);
    for (auto rest = allObjects(); !rest.empty() && destroy(rest.front()->self);)
        rest = allObjects();

    std::vector<ClassEntry> classes;
    {
        std::lock_guard guard(classLock_);
        classes.swap(classes_);
    }
    for (auto entry = classes.rbegin(); entry != classes.rend(); ++entry)
        WPS_CALL(M_WPObject, wpclsUnInitData, entry->cls);
    {
        std::lock_guard guard(queueLock_);
        queue_.clear();
    }
    desktop_ = nullptr;
    gActive.store(nullptr, std::memory_order_release);
}

std::vector<std::shared_ptr<ObjectCore>> ShellCore::allObjects() const {
    std::lock_guard guard(tableLock_);
    std::vector<std::shared_ptr<ObjectCore>> all;
    all.reserve(objects_.size());
    for (const auto &[handle, core] : objects_) all.push_back(core);
    return all;
}

std::vector<std::shared_ptr<ObjectCore>> ShellCore::rootObjects() const {
    std::lock_guard guard(tableLock_);
    std::vector<std::shared_ptr<ObjectCore>> roots;
    for (const auto &[handle, core] : objects_) {
        std::lock_guard coreGuard(core->lock);
        if (core->folder == nullptr) roots.push_back(core);
    }
    return roots;
}

ViewHost &activeViews() {
    static FakeViewHost withoutWindows;
    ShellCore *shell = ShellCore::active();
    return shell != nullptr ? shell->views() : withoutWindows;
}

SecretText::~SecretText() { explicit_bzero(text_.data(), text_.size()); }

static char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(std::string_view text) {
    std::string upper(text);
    for (char &c : upper) c = upperChar(c);
    return upper;
}

/* Every setup-string scan compares keywords this way: no copies. */
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upperChar(x) == upperChar(y);
           });
}

} // namespace wps
