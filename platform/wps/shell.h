/*
** shell.h: the shell host, for the workplace program and for tests.  It
** starts the object model, builds the shell's classes, registers class
** libraries, keeps the table of live objects with their 32-bit handles,
** and carries out saves.  Everything it does to an object or a class goes
** through method resolution, so a class library's overrides are honoured.
**
** Three seams connect it to the rest of the platform:
**   ViewHost      the window system: view windows, menu items, pages;
**   StateSink     the shell's durable home: one call per save;
**   ModuleLoader  the module loader: class libraries by module name.
** Each has a default that needs nothing else of the platform.
*/
#ifndef WPS_SHELL_H
#define WPS_SHELL_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basedos.h"
#include "wpfolder.h"

namespace wps {

/* ---- Saved state ------------------------------------------------------ */

/* One saved value: a text (wpSaveString) or a ULONG (wpSaveLong).  A value
** is read back only in the kind in which it was saved. */
struct StateValue {
    enum class Kind { String, Long };
    Kind        kind = Kind::Long;
    std::string text;
    ULONG       number = 0;

    static StateValue ofString(std::string_view s) { return {Kind::String, std::string(s), 0}; }
    static StateValue ofLong(ULONG n) { return {Kind::Long, {}, n}; }
    bool operator==(const StateValue &) const = default;
};

/* Values are keyed by (class key, key number); the class key compares
** exactly. */
using StateKey = std::pair<std::string, ULONG>;
using StateRecord = std::map<StateKey, StateValue, std::less<>>;

/* What one save hands to the sink. */
struct SavedObject {
    ULONG              handle;
    std::string_view   className;
    ULONG              folderHandle;   /* 0 for the desktop */
    const StateRecord &state;
};

/* Receives every save.  Called on the saving thread, possibly on several
** threads at once; one call is one save and belongs in one transaction.
** The state may hold sealed secrets: a sink never logs it. */
class StateSink {
public:
    virtual ~StateSink() = default;
    virtual void objectSaved(const SavedObject &saved) = 0;
    /* The object was deleted (not merely put out of memory). */
    virtual void objectDeleted(ULONG handle) { (void)handle; }
};

/* Keeps the latest save of every object in memory. */
class MemoryStateSink : public StateSink {
public:
    struct Entry {
        std::string className;
        ULONG       folderHandle = 0;
        StateRecord state;
    };
    void objectSaved(const SavedObject &saved) override;
    void objectDeleted(ULONG handle) override;
    std::optional<Entry> find(ULONG handle) const;
    size_t saveCount() const { return saves_.load(); }

private:
    mutable std::mutex           lock_;
    std::map<ULONG, Entry>       entries_;
    std::atomic<size_t>          saves_{0};
};

/* ---- Window system seam ---------------------------------------------- */

/* Opens and closes the windows of views; inserts menu items and settings
** pages.  Called on the thread that opens the view. */
class ViewHost {
public:
    virtual ~ViewHost() = default;
    /* The frame window of a new view, or 0 when it cannot be opened. */
    virtual HWND openView(WPObject *obj, ULONG view, std::string_view title) = 0;
    virtual void closeView(HWND hwnd) = 0;
    virtual BOOL insertMenuItems(HWND hwndMenu, ULONG position, HMODULE hmod, ULONG menuId,
                                 ULONG subMenuId);
    /* The new page's id, 0 when it cannot be inserted. */
    virtual ULONG insertSettingsPage(HWND hwndNotebook, const PAGEINFO &page);
};

/* Views without windows: each view gets the next number as its handle. */
class FakeViewHost : public ViewHost {
public:
    HWND openView(WPObject *obj, ULONG view, std::string_view title) override;
    void closeView(HWND hwnd) override;
    size_t openCount() const { return open_.load(); }

private:
    std::atomic<HWND>   next_{0x8001};
    std::atomic<size_t> open_{0};
};

/* ---- Module loader seam ---------------------------------------------- */

class ModuleLoader {
public:
    virtual ~ModuleLoader() = default;
    /* The module's handle, 0 when it cannot be loaded. */
    virtual HMODULE load(std::string_view moduleName) = 0;
    /* The exported procedure, null when the module has none of that name. */
    virtual PFN procAddress(HMODULE hmod, std::string_view procName) = 0;
};

/* ---- The shell -------------------------------------------------------- */

struct ShellConfig {
    ViewHost     *views = nullptr;     /* default: a FakeViewHost */
    StateSink    *sink = nullptr;      /* default: saves reach no home */
    ModuleLoader *modules = nullptr;   /* default: DosLoadModule and DosQueryProcAddr */
    /* True while a modal dialog runs; deferred saves wait for its end. */
    std::function<bool()> dialogActive;
};

/* What a drag came to. */
struct DragResult {
    USHORT answer = DOR_NEVERDROP;   /* low word of wpDragOver's answer */
    USHORT operation = 0;            /* its high word */
    bool   dropped = false;          /* every item was dropped */
};

class ShellCore;

/* One shell per process at a time.  The thread that starts it is the
** shell's own thread: deferred saves run there. */
class Shell {
public:
    Shell();
    ~Shell();   /* shuts down */
    Shell(const Shell &) = delete;
    Shell &operator=(const Shell &) = delete;

    /* Starts the object model, builds the shell's classes and creates the
    ** desktop <WP_DESKTOP>.  FALSE when another shell is running. */
    bool start(ShellConfig config = {});
    /* Closes every view, runs the pending saves, puts every object out of
    ** memory and uninitialises the classes in reverse order. */
    void shutdown();
    bool running() const;

    /* ---- Classes ---- */
    /* Loads the module, calls its <className>NewClass and registers the
    ** class.  Null when the module, the procedure or the class is wrong. */
    SOMClass *loadClass(std::string_view className, std::string_view moduleName);
    /* Registers a class built in this process: wpclsInitData, once. */
    SOMClass *registerClass(SOMClass *cls);
    SOMClass *findClass(std::string_view className) const;

    /* ---- Objects ---- */
    /* somNew, wpInitData, then wpSetup with the setup string when one is
    ** given; placed in the folder (the desktop when null).  Null when the
    ** class is unknown or the setup string is refused. */
    WPObject *create(std::string_view className, std::string_view setup = {},
                     WPFolder *folder = nullptr);
    /* Brings a saved object back: somNew, wpInitData, the saved state,
    ** wpRestoreState.  Null when the class is unknown or the handle taken. */
    WPObject *wake(std::string_view className, ULONG handle, const StateRecord &state,
                   WPFolder *folder = nullptr);
    /* Puts the object (and a folder's contents) out of memory: wpClose,
    ** wpUnInitData, somFree.  Its saved state stays. */
    bool destroy(WPObject *obj);

    WPObject *byHandle(ULONG handle) const;
    WPObject *byObjectId(std::string_view objectId) const;   /* "<NAME>", any case */
    WPObject *byTitle(std::string_view title, WPFolder *within = nullptr) const;
    std::vector<WPObject *> contents(WPFolder *folder) const;
    WPFolder *desktop() const;
    size_t objectCount() const;

    /* ---- What the user does (refused by the object's style) ---- */
    HWND open(WPObject *obj, ULONG view = OPEN_DEFAULT);
    bool closeView(WPObject *obj, HWND hwnd);   /* the user closes one view */
    bool close(WPObject *obj);                  /* every view */
    bool rename(WPObject *obj, std::string_view title);
    bool setup(WPObject *obj, std::string_view setupString);
    bool move(WPObject *obj, WPFolder *folder);
    WPObject *copy(WPObject *obj, WPFolder *folder);
    WPObject *shadow(WPObject *obj, WPFolder *folder);
    bool remove(WPObject *obj);
    DragResult drag(std::span<WPObject *const> objects, WPObject *target,
                    USHORT operation = DO_DEFAULT);
    /* The object a shadow stands for, null for other objects. */
    WPObject *linkOf(WPObject *shadow) const;

    /* ---- Saves ---- */
    bool requestSave(WPObject *obj);   /* wpSaveDeferred */
    bool saveNow(WPObject *obj);       /* wpSaveImmediate */
    /* Called by the host after each event on the shell's thread: runs the
    ** deferred saves unless a dialog is active.  The number carried out. */
    size_t endOfEvent();
    size_t runDeferredSaves();
    size_t pendingSaves() const;

private:
    std::unique_ptr<ShellCore> core_;
};

} // namespace wps

#endif /* WPS_SHELL_H */
