// resources.h: where the window system finds the templates of dialogs,
// menus and pointers.  By default it asks the module loader for the bytes of
// a module's compiled resource and decodes them with the readers of
// res/templates.h; tests and hosts may put a source of their own in front.
#pragma once

#include "basedos.h"
#include "pmtypes.h"
#include "res/templates.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pm {

class PLATFORM_API TemplateSource {
public:
    virtual ~TemplateSource() = default;
    virtual std::optional<res::DialogTemplate> dialog(HMODULE hmod, ULONG id) = 0;
    virtual std::optional<res::MenuTemplate> menu(HMODULE hmod, ULONG id) = 0;
    virtual std::optional<res::Pointer> pointer(HMODULE hmod, ULONG id) = 0;
};

// The bytes of a module's compiled resource (type RT_*), nullopt when the
// module has none.  The module loader registers one; until it does, the
// window system falls back to DosGetResource when the platform has it.
using ResourceLoader =
    std::function<std::optional<std::vector<uint8_t>>(HMODULE hmod, ULONG type, ULONG id)>;
PLATFORM_API void setResourceLoader(ResourceLoader loader);

// Puts a source in front of the module resources; nullptr removes it.
// Returns the source that was there before.
PLATFORM_API std::shared_ptr<TemplateSource> setTemplateSource(std::shared_ptr<TemplateSource> source);
// The source in use: the one set, else the module resources.
PLATFORM_API std::shared_ptr<TemplateSource> templateSource();

// Templates kept in memory, by module and id.
class PLATFORM_API TemplateTable : public TemplateSource {
public:
    void add(HMODULE hmod, ULONG id, res::DialogTemplate t);
    void add(HMODULE hmod, ULONG id, res::MenuTemplate t);
    void add(HMODULE hmod, ULONG id, res::Pointer p);

    std::optional<res::DialogTemplate> dialog(HMODULE hmod, ULONG id) override;
    std::optional<res::MenuTemplate> menu(HMODULE hmod, ULONG id) override;
    std::optional<res::Pointer> pointer(HMODULE hmod, ULONG id) override;

private:
    using Key = std::pair<HMODULE, ULONG>;
    std::mutex mutex_;
    std::map<Key, res::DialogTemplate> dialogs_;
    std::map<Key, res::MenuTemplate> menus_;
    std::map<Key, res::Pointer> pointers_;
};

}  // namespace pm
