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
**
** No object wakes as less than the class its saved state belongs to: one
** whose state holds values of a class the home expects (registered, or
** named by a replacement of the system profile) that this run cannot have
** (its module missing, unreadable or not loading, its entry damaged, its
** replacement not in force) sleeps as well, so that a locked folder never
** wakes as a plain one.  Only the desktop, which the class never locks,
** wakes as the class that can be had and keeps the other values as they
** are.  Values of a class the home no longer expects (a replacement the
** owner undid, the class deregistered) are kept as foreign values.
** The start writes nothing unless it must make the desktop.  Last, the
** views that the home records as open (a shell that ended without closing
** them) are closed again on their woken objects: their saves are deferred.
*/
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "wps/classes/calls.h"
#include "wps/home/registry.h"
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

std::string firstLine(const std::string &title) { return title.substr(0, title.find('\n')); }

} // namespace

ShellCore::Expected ShellCore::expectedClasses() {
    Expected expected;
    auto profile = registry::SystemProfile::openHomeUnlessShellRuns();
    if (!profile) {
        expected.unread = profile.message();
        return expected;
    }
    if (auto classes = profile->keys(registry::kClassesApp)) {
        expected.names.insert(classes->begin(), classes->end());
    } else {
        expected.unread = classes.message();
    }
    if (unreadReplacements_) {
        expected.unread = *unreadReplacements_;
    } else if (auto pairs = profile->entries(registry::kReplacementsApp)) {
        for (auto &[oldName, newName] : *pairs) expected.names.insert(newName);
    } else {
        expected.unread = pairs.message();
    }
    return expected;
}

std::string ShellCore::mustSleep(Expected &expected, SOMClass *cls, const StateRecord &state) {
    std::string_view last;
    bool first = true;
    for (const store::StateView &v : state) {
        if (!first && v.classKey == last) continue;
        first = false;
        last = v.classKey;
        if (registry::isShellClass(v.classKey) || inLineage(cls, v.classKey)) continue;
        if (expected.unread) return "the registered classes cannot be read: " + *expected.unread;
        if (!expected.names.contains(v.classKey)) continue;
        if (auto dropped = droppedReplacements_.find(v.classKey); dropped != droppedReplacements_.end())
            return dropped->second;
        auto known = expected.cannotHave.find(v.classKey);
        if (known == expected.cannotHave.end()) {
            std::string why;
            if (classNamed(v.classKey, why) != nullptr) why.clear();
            else why = "class " + std::string(v.classKey) + " cannot be loaded: " + why;
            known = expected.cannotHave.emplace(std::string(v.classKey), std::move(why)).first;
        }
        if (!known->second.empty()) return known->second;
    }
    return {};
}

std::vector<Shell::Asleep> ShellCore::asleep() const {
    std::lock_guard guard(tableLock_);
    std::vector<Shell::Asleep> all;
    all.reserve(asleep_.size());
    for (const auto &[handle, one] : asleep_) all.push_back(one);
    return all;
}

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
    std::map<ULONG, Shell::Asleep> asleep;
    for (const store::UnreadableObject &row : unreadable) {
        notice("the saved state of " + describe(row) +
               " cannot be read (it is damaged): it and all it holds are left out of this run and kept as they are");
        asleep.emplace(row.handle, Shell::Asleep{row.handle, row.folder, firstLine(row.title), row.objectId,
                                                 "its saved state cannot be read (it is damaged)"});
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

    /* Each cause is told once, however many objects it puts to sleep. */
    std::set<std::string, std::less<>> told;
    auto sleep = [&](const store::ObjectRecord &record, std::string why) {
        if (told.insert(why).second)
            notice("objects stay asleep in this run, with all they hold: " + why);
        asleep.emplace(record.handle, Shell::Asleep{record.handle, record.folder, firstLine(record.title),
                                                    record.objectId, std::move(why)});
    };
    struct Class {
        SOMClass *cls;
        std::string why;
    };
    std::unordered_map<std::string, Class> classes;
    auto classOf = [&](const std::string &name) -> const Class & {
        auto found = classes.find(name);
        if (found != classes.end()) return found->second;
        Class got{nullptr, {}};
        got.cls = classFor(name, got.why);
        if (got.cls == nullptr) got.why = "class " + name + " cannot be loaded: " + got.why;
        return classes.emplace(name, std::move(got)).first->second;
    };
    Expected expected = expectedClasses();
    auto wakeOne = [&](store::ObjectRecord &record, WPFolder *folder) -> WPObject * {
        const Class &cls = classOf(record.className);
        if (cls.cls == nullptr) {
            sleep(record, cls.why);
            return nullptr;
        }
        StateRecord state = stateOf(std::move(record));
        if (folder != nullptr) {
            if (std::string why = mustSleep(expected, cls.cls, state); !why.empty()) {
                sleep(record, std::move(why));
                return nullptr;
            }
        }
        return make(cls.cls, folder, record.handle, &state, {}, record.className);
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
    /* A folder that holds what this run left out cannot be deleted whole;
    ** what sleeps inside a sleeping folder sleeps for the folder's cause. */
    {
        std::lock_guard guard(tableLock_);
        std::unordered_map<ULONG, const store::ObjectRecord *> byHandle;
        for (const store::ObjectRecord &record : records) byHandle.emplace(record.handle, &record);
        for (const store::ObjectRecord &record : records) {
            if (objects_.contains(record.handle)) continue;
            holdsAsleep_.insert(record.folder);
            if (asleep.contains(record.handle)) continue;
            std::string why = "its folder is not there";
            std::set<ULONG> seen;
            for (ULONG up = record.folder; up != 0 && seen.insert(up).second;) {
                if (auto found = asleep.find(up); found != asleep.end()) {
                    why = "it is inside \"" + found->second.title + "\" (" + std::to_string(up) +
                          "), which stays asleep: " + found->second.why;
                    break;
                }
                auto parent = byHandle.find(up);
                up = parent != byHandle.end() ? parent->second->folder : 0;
            }
            asleep_.emplace(record.handle, Shell::Asleep{record.handle, record.folder, firstLine(record.title),
                                                         record.objectId, std::move(why)});
        }
        for (const store::UnreadableObject &row : unreadable) holdsAsleep_.insert(row.folder);
        asleep_.merge(asleep);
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
