/*
** shellcore.h: the running shell behind the Shell facade, and what the
** method procedures of the shell's classes ask of it.  At most one is
** active per process; procedures reach it through ShellCore::active() and
** do without it (views without windows, no saves) when none runs.
**
** Locks: the class list, the object table and the save queue each have
** their own mutex; none is held while a method is called, and an object's
** own lock is only ever taken inside the table's, never around it.
*/
#ifndef WPS_SHELLCORE_H
#define WPS_SHELLCORE_H

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "wps/classes/objcore.h"
#include "shell.h"

namespace wps {

class ShellCore {
public:
    explicit ShellCore(ShellConfig config);
    ~ShellCore();

    static ShellCore *active();

    bool start();
    void shutdown();

    /* ---- Seams ---- */
    ViewHost     &views() { return *views_; }
    ModuleLoader &modules() { return *modules_; }
    StateSink    *sink() { return config_.sink; }
    ShellHome    *home() { return config_.home; }
    /* Tells the host (ShellConfig::report, else standard error). */
    void report(std::string_view message) const;
    /* Tells the host what is no failure (ShellConfig::notice). */
    void notice(std::string_view message) const;
    bool dialogActive() const { return config_.dialogActive && config_.dialogActive(); }
    bool alwaysLocked(WPObject *obj) const { return config_.alwaysLocked && config_.alwaysLocked(obj); }
    /* The front end's way to the person's computer (ShellConfig). */
    bool picksFiles() const { return static_cast<bool>(config_.pickFiles); }
    void pickFiles(WPFolder *folder) const {
        if (config_.pickFiles) config_.pickFiles(folder);
    }
    bool savesToComputer() const { return static_cast<bool>(config_.saveToComputer); }
    void saveToComputer(WPObject *dataFile) const {
        if (config_.saveToComputer) config_.saveToComputer(dataFile);
    }
    bool onShellThread() const { return std::this_thread::get_id() == thread_; }

    /* ---- Classes (shellclasses.cpp) ---- */
    SOMClass *registerClass(SOMClass *cls);
    /* Null when the class cannot be built; the cause in why. */
    SOMClass *loadClass(std::string_view className, std::string_view moduleName, std::string *why = nullptr);
    SOMClass *findClass(std::string_view className) const;
    /* The class that makes objects of className (registry.cpp): its
    ** replacement when one is in force, and a class registered in the
    ** system profile is loaded on first use.  Null when there is none. */
    SOMClass *classFor(std::string_view className);
    SOMClass *classFor(std::string_view className, std::string &why);
    /* The class of that very name, built from its registration on first
    ** use; null with the cause in why (not registered, its entry of the
    ** system profile damaged, its module not loaded) (classlookup.cpp). */
    SOMClass *classNamed(std::string_view className, std::string &why);
    /* Puts a replacement in force for the objects made from now on, or
    ** (no new class) takes it out (registry.cpp). */
    void setReplacement(std::string_view oldName, std::optional<std::string_view> newName);
    /* Whether an object in memory is of the class itself (registry.cpp). */
    bool anyObjectOf(std::string_view className) const;
    /* A deregistered class: no more objects are made of it here (its
    ** class object lives on in the object model). */
    void forgetClass(std::string_view className);

    /* ---- Objects (objtable.cpp) ---- */
    /* somNew, table entry, wpInitData, saved state and wpRestoreState when
    ** `saved` is given (the object takes it over), wpSetup when `setup` is
    ** not empty.  handle 0 asks for a new handle; a null folder makes a root
    ** (the desktop).  `admit`, when given, is asked before the setup
    ** string: false puts the object out of memory and makes nothing.
    ** A new object (handle 0) is given to `prepare` after its setup string
    ** and then saved: on a home that hands out handles it takes its handle
    ** with that first save, and when the save fails it is destroyed, the
    ** cause reported, and make returns null. */
    using Prepare = std::function<void(WPObject *)>;
    WPObject *make(SOMClass *cls, WPFolder *folder, ULONG handle, StateRecord *saved,
                   std::string_view setup, std::string_view recordedAs = {},
                   const std::function<bool(WPObject *)> &admit = {}, const Prepare &prepare = {});
    bool      destroy(WPObject *obj);
    /* wpDelete of the shell's objects: the object with everything in it
    ** leaves the home and memory, or nothing does (takeRefusal says why). */
    bool      deleteTree(WPObject *root);
    /* What deleteTree would refuse before it closes any view (a style that
    ** forbids it, objects this run left out); nothing when it may go on.
    ** `count`: the objects of the tree, the root among them. */
    std::optional<Shell::Refusal> checkDelete(WPObject *root, size_t &count);
    /* A tree that must not stay (a copy that could not be completed): it
    ** leaves the home and memory whatever its styles say. */
    bool      discardTree(WPObject *root);
    void      forgetContents(const std::vector<WPObject *> &tree);
    Shell::Refusal takeRefusal();
    /* While one lives on a thread, the new objects made there (a copy of a
    ** folder and all it holds; a nested one joins the outermost) wait for
    ** its commit(), which gives them their first saves in one call of the
    ** sink, one transaction of the home: all are made or none is (undone
    ** and reported; commit() is false).  What is not committed is undone
    ** when it goes. */
    class Creations {
    public:
        explicit Creations(ShellCore &shell);
        ~Creations();
        Creations(const Creations &) = delete;
        Creations &operator=(const Creations &) = delete;
        bool commit();

    private:
        friend class ShellCore;
        void undo();
        ShellCore &shell_;
        bool outermost_;
        std::vector<std::shared_ptr<ObjectCore>> made_;
    };
    /* Another object of the same class and state (without the object id). */
    WPObject *copyOf(WPObject *obj, WPFolder *folder, const Prepare &prepare = {});
    WPObject *shadowOf(WPObject *obj, WPFolder *folder);
    /* Makes objectId the object's id, unique in the shell; an empty id
    ** lets the object's id go.  False when another object holds it. */
    bool      claimObjectId(WPObject *obj, std::string_view objectId);
    /* Puts the object in another folder (the table's index follows). */
    void      placeIn(WPObject *obj, WPFolder *folder);

    WPObject *byHandle(ULONG handle) const;
    WPObject *byObjectId(std::string_view objectId) const;
    WPObject *byTitle(std::string_view title, WPFolder *within) const;
    std::vector<WPObject *> contents(WPFolder *folder) const;
    size_t objectCount() const;
    WPFolder *desktop() const { return desktop_; }
    std::vector<Shell::Asleep> asleep() const;
    /* Counts every change that views show (an object made, gone, moved,
    ** retitled or restyled), so that a view host redraws only after one. */
    void touch() { changes_.fetch_add(1); }
    unsigned long changes() const { return changes_.load(); }

    /* ---- Open views left by the last shell (viewrecord.cpp) ---- */
    /* The close of every view the home recorded as open, played again on
    ** the woken objects. */
    void replayViewCloses();

    /* ---- Saves (saves.cpp) ---- */
    bool   requestSave(WPObject *obj);
    /* The save bracket: the state record is reset, wpSaveState collects
    ** it, the sink receives it (unless toSink is false). */
    bool   saveNow(WPObject *obj, bool toSink = true);
    size_t runDeferredSaves();
    size_t pendingSaves() const;
    /* wpOpen as the shell asks it (a command, a menu item, a double click,
    ** a shadow): an immediate save of the object asked for while it opens
    ** (an unlock after its password) is written when the open returns, in
    ** one batch with the record of the view it opened, so that no ending
    ** finds it unlocked with no view recorded. */
    HWND   open(WPObject *obj, HWND hwndCnr, ULONG view, ULONG param = 0);

private:
    /* ---- Start (startup.cpp, wake.cpp) ---- */
    bool startClasses();
    void applyReplacements();
    bool startObjects();
    bool wakeHome();
    /* Why an object of the home must not wake as cls: its saved state
    ** holds values of a class the home expects and this run cannot have
    ** (wake.cpp).  Empty when it may wake. */
    struct Expected {
        std::set<std::string, std::less<>> names;   /* registered, or named by a replacement */
        std::optional<std::string> unread;           /* why they cannot all be known */
        std::map<std::string, std::string, std::less<>> cannotHave;   /* found so far, with why */
    };
    Expected expectedClasses();
    std::string mustSleep(Expected &expected, SOMClass *cls, const StateRecord &state);

    ULONG freeHandle(bool provisional);
    bool  saveFirst(WPObject *obj, bool unborn);
    void  rekey(const std::shared_ptr<ObjectCore> &core, ULONG handle);
    std::vector<WPObject *> treeOf(WPObject *root) const;
    bool  forgetTree(const std::vector<WPObject *> &tree, std::string &why);

    std::vector<std::shared_ptr<ObjectCore>> allObjects() const;
    std::vector<std::shared_ptr<ObjectCore>> rootObjects() const;
    bool  save(const std::shared_ptr<ObjectCore> &core, bool toSink);
    /* The first save of a new object: the handle the sink gave it, 0 (the
    ** cause in why) when it could not be saved. */
    ULONG saveCreated(const std::shared_ptr<ObjectCore> &core, std::string &why);
    /* The first saves of objects made together, in one call of the sink:
    ** their handles in order, none when they could not be saved. */
    std::vector<ULONG> saveCreated(std::span<const std::shared_ptr<ObjectCore>> cores, std::string &why);
    /* The save bracket; then hand(saved) with what it collected, unless
    ** the object has no handle.  False when the object is gone. */
    bool  collect(const std::shared_ptr<ObjectCore> &core, bool toSink,
                  const std::function<void(const SavedObject &)> &hand);

    ShellConfig   config_;
    std::unique_ptr<ViewHost> defaultViews_;
    std::unique_ptr<ModuleLoader> defaultModules_;
    ViewHost     *views_;
    ModuleLoader *modules_;
    std::thread::id thread_;

    struct ClassEntry {
        std::string name;
        SOMClass   *cls;
    };
    mutable std::mutex      classLock_;
    std::vector<ClassEntry> classes_;          /* in registration order */
    /* Modules of loaded classes stay loaded: their class objects live on
    ** in the object model. */
    std::vector<HMODULE>    modulesLoaded_;
    /* Replacements in force since the start: old class name -> new. */
    std::map<std::string, std::string, std::less<>> replacements_;
    /* Of the start (startup.cpp): the replacements of the system profile
    ** that are not in force, by the class they name, with why; and why the
    ** replacements could not be read at all. */
    std::map<std::string, std::string, std::less<>> droppedReplacements_;
    std::optional<std::string> unreadReplacements_;

    mutable std::mutex tableLock_;
    std::map<ULONG, std::shared_ptr<ObjectCore>> objects_;
    std::map<std::string, ULONG, std::less<>>    objectIds_;   /* upper-cased */
    /* The handles in each folder, so that contents need no scan. */
    std::map<const WPObject *, std::set<ULONG>>  children_;
    /* Folders that hold objects of the home that this run left out. */
    std::set<ULONG> holdsAsleep_;
    /* The objects this run left out, by handle (wake.cpp). */
    std::map<ULONG, Shell::Asleep> asleep_;
    ULONG     nextHandle_ = 0x00030001;
    ULONG     provisional_ = 0;
    WPFolder *desktop_ = nullptr;

    std::mutex     refusalLock_;
    Shell::Refusal refusal_;

    std::atomic<unsigned long> changes_{0};

    mutable std::mutex queueLock_;
    std::vector<std::shared_ptr<ObjectCore>> queue_;
};

/* The platform's module loader (modules.cpp). */
std::unique_ptr<ModuleLoader> makeDosModuleLoader();

/* ---- Class replacement (replace.cpp) ---- */

/* The class that WPDesktop is built on: what stands in for WPFolder at
** the start that builds it first in the process (WPFolder itself unless
** a replacement is in force). */
SOMClass *desktopParent();
void      setDesktopParent(SOMClass *cls);
/* Whether cls or a class it descends from is named name. */
bool inLineage(SOMClass *cls, std::string_view name);
/* The saved values under class keys that name none of cls's classes. */
StateRecord foreignValues(SOMClass *cls, const StateRecord &saved);
/* The state a save hands on: the collected values, and the foreign ones
** under class keys that the save did not write. */
void addForeign(StateRecord &collected, const StateRecord &foreign);

/* The view host of the active shell, else one without windows. */
ViewHost &activeViews();

/* The home's record of open views (viewrecord.cpp): after a view opened,
** and after one closed (told when none is left); and of the lock-up. */
void noteViewOpened(WPObject *obj);
void noteViewClosed(WPObject *obj);
void noteLockedUp(bool lockedUp);

/* True while this thread runs a save of the object. */
bool savingOnThisThread(const ObjectCore *core);

/* A copy of a text that may hold a secret, wiped when it goes. */
class SecretText {
public:
    explicit SecretText(std::string_view text) : text_(text) {}
    ~SecretText();
    SecretText(const SecretText &) = delete;
    SecretText &operator=(const SecretText &) = delete;
    const char *c_str() const { return text_.c_str(); }

private:
    std::string text_;
};

/* A text of any length from a method that fills a buffer: read(buffer,
** &cb) takes the buffer's size in cb and gives back the text's with its
** terminator; a null buffer asks for the size only. */
template <class Read>
std::optional<std::string> wholeText(Read read) {
    ULONG cb = 0;
    if (!read(nullptr, &cb)) return {};
    std::string text(cb, '\0');
    if (!read(text.data(), &cb)) return {};
    text.resize(cb - 1);
    return text;
}

/* ASCII upper case, for keywords and object ids. */
std::string upperAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace wps

#endif /* WPS_SHELLCORE_H */
