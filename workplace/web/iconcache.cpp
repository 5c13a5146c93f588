/*
** iconcache.cpp: the icon a class names with wpclsQueryIconData, decoded,
** or the shell's drawn one.
*/
#include "iconcache.h"

#include "../host.h"
#include "icons.h"
#include "pm/pointer.h"
#include "pmwin.h"
#include "somcall.hpp"

namespace workplace::web {
namespace {

// Keeps one PNG for each class name, made once and then looked up. ensure asks the class for its
// icon resource, falls back to the drawn icon when any step of that gives nothing, and stores the
// encoded bytes; png hands out a copy. Both lock the same mutex around the map.
std::optional<Rgba> classIcon(WPObject *obj) {
    SOMClass *cls = SOM_RESOLVE(SOMObject, somGetClass, obj)(obj);
    if (cls == nullptr) return std::nullopt;
    ICONINFO info{};
    info.cb = sizeof info;
    SOM_RESOLVE(M_WPObject, wpclsQueryIconData, cls)(cls, &info);
    if (info.fFormat != ICON_RESOURCE || info.hmod == NULLHANDLE) return std::nullopt;
    HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, info.hmod, info.resid);
    if (pointer == NULLHANDLE) return std::nullopt;
    auto images = pm::pointerImages(pointer);
    WinDestroyPointer(pointer);
    return images ? pointerIcon(*images) : std::nullopt;
}

} // namespace

void IconCache::ensure(WPObject *obj) {
    std::string name = classOf(obj);
    {
        std::lock_guard guard(mutex_);
        if (pngs_.count(name) != 0) return;
    }
    // Decoding and encoding run with the mutex released, so png is not held up by them.
    std::optional<Rgba> image = classIcon(obj);
    std::optional<std::string> png = encodePng(image ? *image : drawnIcon(isFolder(obj)));
    std::lock_guard guard(mutex_);
    // A failed encoding is stored as an empty string: ensure does not try that class again, and
    // png reports nullopt.
    pngs_[name] = png.value_or(std::string());
}

std::optional<std::string> IconCache::png(const std::string &className) const {
    std::lock_guard guard(mutex_);
    auto it = pngs_.find(className);
    if (it == pngs_.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

} // namespace workplace::web
