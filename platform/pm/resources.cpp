// resources.cpp: the template sources: the module resources (bytes from the
// module loader, decoded by the resource readers) and the in-memory table.
// The readers and DosGetResource are reached through weak references, so
// the window system builds and runs before those parts exist; it then finds
// no template, which every caller treats as "cannot be loaded".
#include "pm/resources.h"

#include <span>

namespace res {
// Answers requests for templates from one of two places. templateSource gives the registered
// source or, without one, a ModuleSource, which fetches raw bytes through resourceBytes and hands
// them to the matching reader. A TemplateTable skips both steps and keeps templates already
// decoded. The registry's mutex guards the loader and the source, while each table has its own; a
// template that cannot be had comes back as nullopt.
__attribute__((weak)) std::optional<DialogTemplate> readDialog(std::span<const uint8_t> bytes);
__attribute__((weak)) std::optional<MenuTemplate> readMenu(std::span<const uint8_t> bytes);
__attribute__((weak)) std::optional<Pointer> readPointer(std::span<const uint8_t> bytes);
}  // namespace res

extern "C" {
__attribute__((weak)) APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PVOID *ppb);
__attribute__((weak)) APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pcb);
__attribute__((weak)) APIRET DosFreeResource(PVOID pb);
}

namespace pm {
namespace {

struct Registry {
    std::mutex mutex;
    ResourceLoader loader;
    std::shared_ptr<TemplateSource> source;
};

// Built at first use, so a loader may be registered even while other static objects are being set
// up.
Registry &registry() {
    static Registry r;
    return r;
}

std::optional<std::vector<uint8_t>> viaBaseServices(HMODULE hmod, ULONG type, ULONG id) {
    // A weak function that nobody defines has a null address; calling it untested would crash.
    if (!DosGetResource || !DosQueryResourceSize) return std::nullopt;
    ULONG size = 0;
    PVOID bytes = nullptr;
    if (DosQueryResourceSize(hmod, type, id, &size) != NO_ERROR) return std::nullopt;
    if (DosGetResource(hmod, type, id, &bytes) != NO_ERROR || !bytes) return std::nullopt;
    const auto *p = static_cast<const uint8_t *>(bytes);
    // Copied out before the resource is freed, so the result does not depend on the module's
    // memory.
    std::vector<uint8_t> out(p, p + size);
    if (DosFreeResource) DosFreeResource(bytes);
    return out;
}

std::optional<std::vector<uint8_t>> resourceBytes(HMODULE hmod, ULONG type, ULONG id) {
    ResourceLoader loader;
    {
        std::lock_guard<std::mutex> g(registry().mutex);
        // The loader is copied under the lock and called after it. The mutex is not recursive, so
        // a loader that called setResourceLoader would otherwise lock up.
        loader = registry().loader;
    }
    // A registered loader has the last word: its nullopt does not lead to the base services.
    return loader ? loader(hmod, type, id) : viaBaseServices(hmod, type, id);
}

class ModuleSource final : public TemplateSource {
public:
    std::optional<res::DialogTemplate> dialog(HMODULE hmod, ULONG id) override {
        auto b = resourceBytes(hmod, RT_DIALOG, id);
        return b && res::readDialog ? res::readDialog(*b) : std::nullopt;
    }
    std::optional<res::MenuTemplate> menu(HMODULE hmod, ULONG id) override {
        auto b = resourceBytes(hmod, RT_MENU, id);
        return b && res::readMenu ? res::readMenu(*b) : std::nullopt;
    }
    std::optional<res::Pointer> pointer(HMODULE hmod, ULONG id) override {
        auto b = resourceBytes(hmod, RT_POINTER, id);
        return b && res::readPointer ? res::readPointer(*b) : std::nullopt;
    }
};

// T has to be named by the caller, as no argument carries it. The copy is made while the lock is
// held, so a later add cannot disturb it.
template <class T, class Map>
std::optional<T> lookup(std::mutex &m, Map &map, HMODULE hmod, ULONG id) {
    std::lock_guard<std::mutex> g(m);
    auto it = map.find({hmod, id});
    if (it == map.end()) return std::nullopt;
    return it->second;
}

}  // namespace

void setResourceLoader(ResourceLoader loader) {
    std::lock_guard<std::mutex> g(registry().mutex);
    registry().loader = std::move(loader);
}

std::shared_ptr<TemplateSource> setTemplateSource(std::shared_ptr<TemplateSource> source) {
    std::lock_guard<std::mutex> g(registry().mutex);
    // The swap leaves the old source in the parameter, so the caller can put it back later, and it
    // is not destroyed under the lock.
    std::swap(registry().source, source);
    return source;
}

std::shared_ptr<TemplateSource> templateSource() {
    static auto modules = std::make_shared<ModuleSource>();
    std::lock_guard<std::mutex> g(registry().mutex);
    // Sharing ownership keeps the source alive for a caller still using it after another has been
    // set.
    if (registry().source) return registry().source;
    return modules;
}

void TemplateTable::add(HMODULE hmod, ULONG id, res::DialogTemplate t) {
    std::lock_guard<std::mutex> g(mutex_);
    // Replaces an earlier dialog with the same module and id. Menus and pointers have maps of
    // their own, so one id can name one of each.
    dialogs_[{hmod, id}] = std::move(t);
}

void TemplateTable::add(HMODULE hmod, ULONG id, res::MenuTemplate t) {
    std::lock_guard<std::mutex> g(mutex_);
    menus_[{hmod, id}] = std::move(t);
}

void TemplateTable::add(HMODULE hmod, ULONG id, res::Pointer p) {
    std::lock_guard<std::mutex> g(mutex_);
    pointers_[{hmod, id}] = std::move(p);
}

std::optional<res::DialogTemplate> TemplateTable::dialog(HMODULE hmod, ULONG id) {
    return lookup<res::DialogTemplate>(mutex_, dialogs_, hmod, id);
}

std::optional<res::MenuTemplate> TemplateTable::menu(HMODULE hmod, ULONG id) {
    return lookup<res::MenuTemplate>(mutex_, menus_, hmod, id);
}

std::optional<res::Pointer> TemplateTable::pointer(HMODULE hmod, ULONG id) {
    return lookup<res::Pointer>(mutex_, pointers_, hmod, id);
}

}  // namespace pm
