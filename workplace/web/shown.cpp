/*
** shown.cpp: looking up what a place showed.
*/
#include "shown.h"

#include <algorithm>

namespace workplace::web {

bool Shown::at(HWND place, ULONG handle) const {
    const std::vector<ULONG> *list = icons(place);
    return list != nullptr && std::find(list->begin(), list->end(), handle) != list->end();
}

const std::vector<ULONG> *Shown::icons(HWND place) const {
    auto it = places_.find(place);
    return it != places_.end() ? &it->second : nullptr;
}

} // namespace workplace::web
