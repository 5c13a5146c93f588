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
#include <string_view>

#include "wps/classes/calls.h"
#include "wps/classes/classbuild.h"
#include "wps/host/shellcore.h"

namespace wps {
namespace {

std::atomic<SOMClass *> gDesktopParent{nullptr};

} // namespace

bool inLineage(SOMClass *cls, std::string_view name) {
    for (SOMClass *c = cls; c != nullptr; c = WPS_CALL(SOMClass, somGetParent, c)) {
        if (name == WPS_CALL(SOMClass, somGetName, c)) return true;
    }
    return false;
}

SOMClass *desktopParent() {
    if (SOMClass *cls = gDesktopParent.load(std::memory_order_acquire)) return cls;
    WPFolderNewClass(1, 2);
    return findClassOr("WPFolder", 1, 2, kErrNoParent);
}

void setDesktopParent(SOMClass *cls) { gDesktopParent.store(cls, std::memory_order_release); }

namespace {

/* A copy of one saved value. */
void copyValue(StateRecord &into, const store::StateView &v) {
    if (v.isText()) into.setText(v.classKey, v.key, v.text);
    else into.setNumber(v.classKey, v.key, v.number);
}

} // namespace

/* The values come sorted by class key: each class key is looked up once. */
StateRecord foreignValues(SOMClass *cls, const StateRecord &saved) {
    StateRecord foreign;
    if (cls == nullptr) return foreign;
    std::string_view classKey;
    bool own = false, first = true;
    for (const store::StateView &v : saved) {
        if (first || v.classKey != classKey) {
            classKey = v.classKey;
            own = inLineage(cls, classKey);
            first = false;
        }
        if (!own) copyValue(foreign, v);
    }
    return foreign;
}

void addForeign(StateRecord &collected, const StateRecord &foreign) {
    if (foreign.empty()) return;
    std::set<std::string, std::less<>> written;
    for (const store::StateView &v : collected) written.emplace(v.classKey);
    for (const store::StateView &v : foreign) {
        if (!written.contains(v.classKey)) copyValue(collected, v);
    }
}

} // namespace wps
