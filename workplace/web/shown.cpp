/*
** shown.cpp: looking up what an icon view showed.
*/
#include "shown.h"

#include <algorithm>

namespace workplace::web {

bool Shown::at(HWND iconView, ULONG handle) const {
    auto it = views_.find(iconView);
    return it != views_.end() && std::find(it->second.begin(), it->second.end(), handle) != it->second.end();
}

} // namespace workplace::web
