/*
** replace.cpp: what a class replacement does to classes and saved state.
** The desktop's class is built on whatever stands in for WPFolder when it
** is first built in the process; and an object keeps the saved values of
** classes it is not (those of a replacement that was undone), so that they
** come back when the replacement does.
*/
#include <atomic>
#include <set>
#include <string>

#include "calls.h"
#include "classbuild.h"
#include "shellcore.h"

namespace wps {
namespace {

std::atomic<SOMClass *> gDesktopParent{nullptr};

/* The names of cls and of every class it descends from. */
std::set<std::string, std::less<>> lineage(SOMClass *cls) {
    std::set<std::string, std::less<>> names;
    for (SOMClass *c = cls; c != nullptr; c = WPS_CALL(SOMClass, somGetParent, c)) {
        if (!names.emplace(WPS_CALL(SOMClass, somGetName, c)).second) break;
    }
    return names;
}

} // namespace

SOMClass *desktopParent() {
    if (SOMClass *cls = gDesktopParent.load(std::memory_order_acquire)) return cls;
    WPFolderNewClass(1, 2);
    return findClassOr("WPFolder", 1, 2, kErrNoParent);
}

void setDesktopParent(SOMClass *cls) { gDesktopParent.store(cls, std::memory_order_release); }

StateRecord foreignValues(SOMClass *cls, const StateRecord &saved) {
    StateRecord foreign;
    if (cls == nullptr || saved.empty()) return foreign;
    auto own = lineage(cls);
    for (const auto &[key, value] : saved) {
        if (!own.contains(key.first)) foreign.emplace(key, value);
    }
    return foreign;
}

void addForeign(StateRecord &collected, const StateRecord &foreign) {
    if (foreign.empty()) return;
    std::set<std::string, std::less<>> written;
    for (const auto &[key, value] : collected) written.insert(key.first);
    for (const auto &[key, value] : foreign) {
        if (!written.contains(key.first)) collected.emplace(key, value);
    }
}

} // namespace wps
