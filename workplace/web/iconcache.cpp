/*
** iconcache.cpp: the icon a class names with wpclsQueryIconData, decoded,
** or the shell's drawn one.
*/
#include "iconcache.h"

#include "../host.h"
#include "icons.h"

namespace workplace::web {

void IconCache::ensure(WPObject *obj) {
    std::string name = classOf(obj);
    {
        std::lock_guard guard(mutex_);
        if (pngs_.count(name) != 0) return;
    }
    std::optional<Rgba> image = classIconOf(obj);
    std::optional<std::string> png = encodePng(image ? *image : drawnIcon(isFolder(obj)));
    std::lock_guard guard(mutex_);
    pngs_[name] = png.value_or(std::string());
}

std::optional<std::string> IconCache::png(const std::string &className) const {
    std::lock_guard guard(mutex_);
    auto it = pngs_.find(className);
    if (it == pngs_.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

} // namespace workplace::web
