/*
** wake.cpp: the objects of a starting shell.  Without a home the desktop
** is made afresh.  On a home every object is woken from one load of the
** home, folders before their contents, starting at the desktop: each gets
** wpInitData, its saved state and wpRestoreState, and keeps its handle.
** The desktop <WP_DESKTOP> is made only when the home has none.
**
** An object that cannot be woken (its saved state cannot be read, its
** class is not registered or does not load, its folder is not there or is
** no folder) stays in the home as it is, with everything it holds; the
** start names each unreadable one and says how many stay asleep.  A
** desktop that cannot be read stops the start: no other is made over it.
** The start writes nothing unless it must make the desktop.  Last, the
** views that the home records as open (a shell that ended without closing
** them) are closed again on their woken objects: their saves are deferred.
*/
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "wps/classes/calls.h"
#include "shellhome.h"
#include "wps/host/shellcore.h"

namespace wps {
namespace {

constexpr char kDesktopClass[] = "WPDesktop";
constexpr char kDesktopSetup[] = "OBJECTID=<WP_DESKTOP>";

WPObject *freshDesktop(ShellCore &shell) {
    return shell.make(shell.classFor(kDesktopClass), nullptr, 0, nullptr, kDesktopSetup, kDesktopClass);
}

/* The desktop's record: a root of class WPDesktop, else the root that
** holds the desktop's object id. */
template <class Record>
Record *findDesktop(std::vector<Record> &records) {
    Record *byId = nullptr;
    for (Record &record : records) {
        if (record.folder != 0) continue;
        if (record.className == kDesktopClass) return &record;
        if (byId == nullptr && equalsIgnoreCase(record.objectId, "<WP_DESKTOP>")) byId = &record;
    }
    return byId;
}

std::string describe(const store::UnreadableObject &row) {
    std::string title = row.title.substr(0, row.title.find('\n'));
    return "object " + std::to_string(row.handle) + " (" + row.className + " \"" + title + "\", in folder " +
           std::to_string(row.folder) + ")";
}

} // namespace

bool ShellCore::startObjects() {
    if (home() == nullptr) {
        desktop_ = freshDesktop(*this);
        return desktop_ != nullptr;
    }
    return wakeHome();
}

bool ShellCore::wakeHome() {
    home()->setReport(config_.report);
    home()->setNotice(config_.notice ? config_.notice : config_.report);
    if (const std::string &modes = home()->home().modesNotice(); !modes.empty()) notice(modes);
    std::vector<store::UnreadableObject> unreadable;
    auto loaded = home()->loadObjects(unreadable);
    if (!loaded) {
        report("the shell cannot start: " + loaded.message());
        return false;
    }
    std::vector<store::ObjectRecord> records = std::move(*loaded);
    if (store::UnreadableObject *desktop = findDesktop(unreadable);
        desktop != nullptr && findDesktop(records) == nullptr) {
        report("the shell cannot start: the saved state of the desktop, " + describe(*desktop) +
               ", cannot be read (it is damaged); the home was left as it is");
        return false;
    }
    for (const store::UnreadableObject &row : unreadable) {
        notice("the saved state of " + describe(row) +
               " cannot be read (it is damaged): it and all it holds are left out of this run and kept as they are");
    }
    {
        std::lock_guard guard(tableLock_);
        if (!records.empty()) nextHandle_ = std::max(nextHandle_, records.back().handle + 1);
    }

    store::ObjectRecord *desktopRecord = findDesktop(records);
    if (desktopRecord == nullptr) {
        desktop_ = freshDesktop(*this);
        if (desktop_ == nullptr) {
            report("the shell cannot start: the desktop cannot be made");
            return false;
        }
    }

    std::unordered_map<std::string, SOMClass *> classes;
    auto classNamed = [&](const std::string &name) {
        auto found = classes.find(name);
        if (found != classes.end()) return found->second;
        SOMClass *cls = classFor(name);
        if (cls == nullptr)
            notice("objects of class " + name + " cannot be woken: the class is not registered or does not load");
        return classes.emplace(name, cls).first->second;
    };
    auto wakeOne = [&](store::ObjectRecord &record, WPFolder *folder) -> WPObject * {
        SOMClass *cls = classNamed(record.className);
        if (cls == nullptr) return nullptr;
        StateRecord state = stateOf(std::move(record));
        return make(cls, folder, record.handle, &state, {}, record.className);
    };

    size_t woken = 0;
    if (desktopRecord != nullptr) {
        WPObject *desktop = wakeOne(*desktopRecord, nullptr);
        if (!isFolder(desktop)) {
            if (desktop != nullptr) destroy(desktop);
            report("the shell cannot start: the desktop (handle " + std::to_string(desktopRecord->handle) +
                   ") cannot be woken");
            return false;
        }
        desktop_ = desktop;
        ++woken;
    }

    /* In handle order, the order in which the objects were made and the
    ** home keeps them: the records are read straight through, and a folder
    ** is mostly in memory before its contents.  An object whose folder
    ** comes later waits for it; one whose folder never comes stays asleep. */
    std::unordered_map<ULONG, WPObject *> folders{{handleOf(desktop_), desktop_}};
    std::unordered_map<ULONG, std::vector<store::ObjectRecord *>> waiting;
    std::vector<std::pair<store::ObjectRecord *, WPObject *>> ready;
    for (store::ObjectRecord &record : records) {
        if (&record == desktopRecord || record.folder == 0) continue;
        auto in = folders.find(record.folder);
        if (in == folders.end()) {
            waiting[record.folder].push_back(&record);
            continue;
        }
        ready.assign(1, {&record, in->second});
        while (!ready.empty()) {
            auto [next, folder] = ready.back();
            ready.pop_back();
            WPObject *obj = wakeOne(*next, folder);
            if (obj == nullptr) continue;
            ++woken;
            if (!isFolder(obj)) continue;
            folders.emplace(next->handle, obj);
            if (auto w = waiting.find(next->handle); w != waiting.end()) {
                for (auto it = w->second.rbegin(); it != w->second.rend(); ++it) ready.emplace_back(*it, obj);
                waiting.erase(w);
            }
        }
    }
    /* A folder that holds what this run left out cannot be deleted whole. */
    {
        std::lock_guard guard(tableLock_);
        for (const store::ObjectRecord &record : records) {
            if (!objects_.contains(record.handle)) holdsAsleep_.insert(record.folder);
        }
        for (const store::UnreadableObject &row : unreadable) holdsAsleep_.insert(row.folder);
    }
    if (woken < records.size()) {
        size_t left = records.size() - woken;
        notice(std::to_string(left) + (left == 1 ? " object" : " objects") +
               " of the home could not be woken and stay in the home as they are");
    }
    /* Views the last shell left open close now: its ending locked nothing. */
    replayViewCloses();
    return true;
}

} // namespace wps
