/*
** host.cpp: starting and stopping the shell on its home, and finding the
** objects that commands name.
*/
#include "host.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>

#include "lockstate.h"
#include "pm/frontend.h"
#include "pm/front/textfront.h"
#include "prf/lockup_check.h"
#include "pmwin.h"
#include "lockstate.h"
#include "text.h"
#include "wpfolder.h"
#include "somcall.hpp"

namespace workplace {

// A null title becomes the empty string, since building a std::string from a null pointer is
// undefined; objectIdOf does the same for an object without an id. The method is looked up through
// the object itself, so a class that overrides it is asked its own version.
std::string titleOf(WPObject *obj) {
    PSZ title = SOM_RESOLVE(WPObject, wpQueryTitle, obj)(obj);
    return title != nullptr ? title : "";
}

std::string objectIdOf(WPObject *obj) {
    PSZ id = SOM_RESOLVE(WPObject, wpQueryObjectID, obj)(obj);
    return id != nullptr ? id : "";
}

// Two steps can yield null, the class object and its name, and either one ends as the empty
// string.
std::string classOf(WPObject *obj) {
    SOMClass *cls = SOM_RESOLVE(SOMObject, somGetClass, obj)(obj);
    const char *name = cls != nullptr ? SOM_RESOLVE(SOMClass, somGetName, cls)(cls) : nullptr;
    return name != nullptr ? name : "";
}

ULONG handleOf(WPObject *obj) { return SOM_RESOLVE(WPObject, wpQueryHandle, obj)(obj); }

ULONG styleOf(WPObject *obj) { return SOM_RESOLVE(WPObject, wpQueryStyle, obj)(obj); }

// Only an icon given as a resource of a loaded module is used; any other format gives nullopt. The
// pointer is loaded just to read its pixels and is destroyed whether or not there were any, so
// repeated calls leave no handles behind.
std::optional<pm::PointerPixels> classIconOf(WPObject *obj) {
    SOMClass *cls = SOM_RESOLVE(SOMObject, somGetClass, obj)(obj);
    if (cls == nullptr) return std::nullopt;
    ICONINFO info{};
    info.cb = sizeof info;
    SOM_RESOLVE(M_WPObject, wpclsQueryIconData, cls)(cls, &info);
    if (info.fFormat != ICON_RESOURCE || info.hmod == NULLHANDLE) return std::nullopt;
    HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, info.hmod, info.resid);
    if (pointer == NULLHANDLE) return std::nullopt;
    std::optional<pm::PointerPixels> pixels = pm::pointerPixels(pointer);
    WinDestroyPointer(pointer);
    return pixels;
}

// Null is accepted and is no folder. The other helpers here call through the object at once and
// need a real one.
bool isFolder(WPObject *obj) {
    return obj != nullptr && SOM_RESOLVE(SOMObject, somIsA, obj)(obj, WPFolderClassData.classObject);
}

WPFolder *folderOf(WPObject *obj) { return SOM_RESOLVE(WPObject, wpQueryFolder, obj)(obj); }

std::string nameOf(WPObject *obj) {
    std::string title = titleOf(obj);
    return shown(firstLine(title));
}

/* ---- Host --------------------------------------------------------------- */

Host::Host() = default;

Host::Host(HostFront front) : front_(std::move(front)) {}

Host::~Host() { stop(); }

/* Messages carry words as typed and texts of objects: escaped, so that
** neither can steer the terminal. */
void Host::complain(std::string_view message) {
    // Both output buffers are emptied first, so that a message appears after the output that
    // preceded it even when the two streams share a terminal.
    std::cout.flush();
    std::fflush(stdout);
    std::cerr << "workplace: " << shownUtf8(message) << '\n';
}

void Host::fault(std::string_view message) {
    ++faults_;
    complain(message);
}

bool Host::faultedSince(FaultMark mark) const {
    return faults_ > mark.faults || (kept_ > mark.kept && home_ != nullptr && home_->unsavedCount() > 0);
}

void Host::resumeLockUp() {
    // The order of the tests matters: home_ is null before a start and after a stop, and started_
    // guards the access to it.
    if (!started_ || !home_->lockedUpRecorded() || shell_.lockedUp()) return;
    /* A lock-up password removed since leaves nothing to lock up with. */
    if (!prf::hasLockupPassword()) home_->recordLockedUp(false);
    else shell_.lockUp();
}

bool Host::start() {
    auto opened = wps::ShellHome::open();
    if (!opened) {
        fault(opened.message());
        return false;
    }
    home_ = std::move(*opened);
    auto report = [this](std::string_view message) { fault(message); };
    home_->setReport(report);
    home_->setKept([this](std::string_view message) {
        ++kept_;
        complain(message);
    });

    /* Dialogs on standard output, keys from standard input. */
    pm::setFrontEnd(front_.frontEnd ? front_.frontEnd : std::make_shared<pm::TextFrontEnd>(0, std::cout));

    wps::ShellConfig config;
    config.home = home_.get();
    config.views = &views_;
    config.report = report;
    if (front_.notices) config.notice = [](std::string_view message) { complain(message); };
    else config.notice = [](std::string_view) {};
    config.dialogActive = [] { return pm::dialogActive(); };
    config.alwaysLocked = alwaysLockedByItsClass;
    if (ComputerFiles *files = front_.files) {
        config.pickFiles = [files](WPFolder *folder) { files->pickFiles(folder); };
        config.saveToComputer = [files](WPObject *obj) { files->saveToComputer(obj); };
    }
    if (!shell_.start(config)) {
        if (faults_ == 0) complain("the shell cannot start on its home " + home_->home().directory().string());
        ++faults_;
        home_.reset();
        pm::setFrontEnd(nullptr);
        return false;
    }
    started_ = true;
    return true;
}

// Runs from the destructor too, and a second call returns at once. The order counts: views close
// while the shell still runs, the saves this deferred are carried out, the shell shuts down, and
// only then is the home flushed and released.
void Host::stop() {
    if (!started_) return;
    started_ = false;
    closeAllViews();
    endOfEvent();
    shell_.shutdown();
    if (!home_->flush()) {
        /* The last try failed too: each object that stays unsaved is named. */
        std::string names;
        for (const auto &[handle, title] : home_->unsaved()) {
            // Builds a list such as 12 "Letters", 15, where the object with handle 15 has no
            // title.
            if (!names.empty()) names += ", ";
            names += std::to_string(handle);
            if (!title.empty()) names += " \"" + toTerminal(firstLine(title)) + "\"";
        }
        ++faults_;
        complain("not saved: " + names + ": " + home_->lastError());
    }
    home_.reset();
    pm::setFrontEnd(nullptr);
    std::cout.flush();
}

/* Locking a folder (from its menu, by "Always locked" as its last view
** closes, a lock-up) closes what is inside it at any depth, and no view of
** what lies inside a locked folder outlives the event that opened it (a
** shadow outside opens its original, wherever that is): nothing of it
** reaches a front end. */
void Host::closeViewsInsideLocked() {
    if (!shell_.mayServe()) return;
    /* A lock from the folder's own menu is the person's choice: an editor
    ** inside asks about its unsaved changes.  Any other lock (the lock-up,
    ** "Always locked") keeps them as a new data file as the view closes. */
    WPObject *chosen = shell_.takeMenuChoice();
    std::map<ULONG, bool> now;
    for (const OpenedViews::View &v : openViews()) {
        if (!views_.isOpen(v.hwnd)) continue;   // closed with another
        bool inside = false;
        WPFolder *lockedNow = nullptr;   // seen unlocked at the last event
        for (WPFolder *f = folderOf(v.obj); f != nullptr; f = folderOf(f)) {
            ULONG handle = handleOf(f);
            auto [at, fresh] = now.try_emplace(handle, false);
            if (fresh) at->second = lockedByItsClass(f);
            if (!at->second) continue;
            inside = true;
            auto before = lockSeen_.find(handle);
            if (before != lockSeen_.end() && !before->second && lockedNow == nullptr) lockedNow = f;
        }
        if (!inside) continue;
        if (lockedNow != nullptr && lockedNow == chosen && !shell_.lockedUp())
            shell_.closeViewAskingFirst(v.obj, v.hwnd, lockedNow);
        else shell_.closeView(v.obj, v.hwnd);
    }
    lockSeen_ = std::move(now);
}

void Host::endOfEvent() {
    closeViewsInsideLocked();
    shell_.endOfEvent();
    std::cout.flush();
}

void Host::closeAllViews() {
    /* Contents first: a folder that locks as its last view closes should
    ** find its contents closed already. */
    std::vector<WPObject *> all = allObjects();
    // allObjects puts a folder before its contents, so walking it backwards closes the contents
    // first: desktop, A, B, A1 closes as A1, B, A, desktop.
    for (auto it = all.rbegin(); it != all.rend(); ++it) shell_.close(*it);
}

void Host::closeViewsSince(std::uint64_t mark) {
    /* Last opened first; a view that closed with another is left. */
    for (const OpenedViews::View &v : views_.openedSince(mark))
        if (views_.isOpen(v.hwnd)) shell_.closeView(v.obj, v.hwnd);
}

std::vector<OpenedViews::View> Host::openViews() const {
    std::vector<OpenedViews::View> open = views_.openedSince(0);
    // openedSince lists the last opened first, the order closeViewsSince needs; here it is turned
    // round.
    std::reverse(open.begin(), open.end());
    return open;
}

std::vector<WPObject *> Host::allObjects() {
    std::vector<WPObject *> all;
    WPFolder *desktop = shell_.desktop();
    if (desktop == nullptr) return all;
    // A queue gives level order: each folder is recorded before its contents are queued, which
    // closeAllViews relies on. Without a desktop the result is empty.
    std::deque<WPObject *> next{desktop};
    while (!next.empty()) {
        WPObject *obj = next.front();
        next.pop_front();
        all.push_back(obj);
        if (isFolder(obj))
            for (WPObject *inner : shell_.contents(obj)) next.push_back(inner);
    }
    return all;
}

namespace {

/* The object of the home that this run left asleep and that the word
** names as resolve would name it, if any. */
std::optional<wps::Shell::Asleep> asleepNamed(const wps::Shell &shell, std::string_view word, std::string_view text) {
    std::vector<wps::Shell::Asleep> asleep = shell.asleep();
    if (asleep.empty()) return std::nullopt;
    auto handle = parseNumber(word);
    bool byId = text.size() > 2 && text.front() == '<' && text.back() == '>';
    ULONG desktop = shell.desktop() != nullptr ? handleOf(shell.desktop()) : 0;
    for (bool exact : {true, false}) {
        for (const wps::Shell::Asleep &one : asleep) {
            if (exact && handle && one.handle == *handle) return one;
            if (byId ? sameIgnoringCase(one.objectId, text)
                     : one.folder == desktop && (exact ? one.title == text : sameIgnoringCase(one.title, text)))
                return one;
        }
    }
    return std::nullopt;
}

} // namespace

/* Whether the word names an object this run left asleep: told so, with
** why, in place of "no object". */
bool Host::complainAsleep(std::string_view word, std::string_view text) {
    auto asleep = asleepNamed(shell_, word, text);
    if (!asleep) return false;
    complain(std::string(word) + " stays asleep in this run, with all it holds: " + asleep->why);
    return true;
}

WPObject *Host::resolve(std::string_view word) {
    if (auto handle = parseNumber(word)) {
        if (WPObject *obj = shell_.byHandle(*handle)) return obj;
        if (complainAsleep(word, word)) return nullptr;
    }
    /* A name the code page cannot hold names nothing: it is never made
    ** into another one. */
    std::string text;
    if (!toShellExact(word, text)) {
        complain("no object \"" + std::string(word) + "\"");
        return nullptr;
    }
    if (text.size() > 2 && text.front() == '<' && text.back() == '>') {
        if (WPObject *obj = shell_.byObjectId(text)) return obj;
        if (!complainAsleep(word, text)) complain("no object with the id " + std::string(word));
        return nullptr;
    }
    /* Titles: exactly as given first, then without regard to ASCII case. */
    std::vector<WPObject *> onDesktop = shell_.contents(shell_.desktop());
    for (bool exact : {true, false}) {
        std::vector<WPObject *> found;
        for (WPObject *obj : onDesktop) {
            std::string title = titleOf(obj);
            std::string_view first = firstLine(title);
            bool same = exact ? first == text : sameIgnoringCase(first, text);
            if (same) found.push_back(obj);
        }
        if (found.size() == 1) return found.front();
        if (found.size() > 1) {
            complain("more than one object on the desktop is titled \"" + std::string(word) +
                     "\": name it by its handle or object id");
            return nullptr;
        }
    }
    if (!complainAsleep(word, text)) complain("no object \"" + std::string(word) + "\"");
    return nullptr;
}

WPFolder *Host::resolveFolder(std::string_view word) {
    WPObject *obj = resolve(word);
    // resolve has already told the reason, so nothing more is said.
    if (obj == nullptr) return nullptr;
    if (!isFolder(obj)) {
        complain(nameOf(obj) + " is not a folder");
        return nullptr;
    }
    return obj;
}

} // namespace workplace
