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
** Each has a default: the window system, no home, the module loader.
*/
#ifndef WPS_SHELL_H
#define WPS_SHELL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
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
#include "store/contentfiles.h"
#include "store/contentmove.h"
#include "store/savedstate.h"
#include "wpfolder.h"

namespace wps {

/* ---- Saved state ------------------------------------------------------ */

/* An object's saved values, in the form the home keeps them. */
using StateValue = store::StateValue;
using StateKey = store::StateKey;
using StateRecord = store::SavedState;

/* What one save hands to the sink. */
struct SavedObject {
    ULONG              handle;
    std::string_view   className;
    ULONG              folderHandle;   /* 0 for the desktop */
    const StateRecord &state;
};

/* Receives every save.  Called on the saving thread, possibly on several
** threads at once; one call is one save and, outside a batch,
** belongs in one transaction.
** The state may hold sealed secrets: a sink never logs it. */
class StateSink {
public:
    virtual ~StateSink() = default;
    virtual void objectSaved(const SavedObject &saved) = 0;
    /* The object was deleted (not merely put out of memory). */
    virtual void objectDeleted(ULONG handle) { (void)handle; }

    /* True when the sink hands out the handles of new objects: a new
    ** object then gets its handle with its first save, objectCreated. */
    virtual bool assignsHandles() const { return false; }
    /* The first save of a new object.  The handle it keeps, 0 when it
    ** could not be saved (why says the cause; nothing was kept). */
    virtual ULONG objectCreated(const SavedObject &saved, std::string &why) {
        (void)why;
        objectSaved(saved);
        return saved.handle;
    }
    /* The first saves of new objects made together (a copy of a folder
    ** and all it holds), folders before what they hold: each folder handle
    ** among them is the one its object has in memory now.  The handles
    ** they keep, in order, or none when they could not be saved (why says
    ** the cause; a sink that can, keeps none of them then). */
    virtual std::vector<ULONG> objectsCreated(std::span<const SavedObject> saved, std::string &why) {
        std::vector<ULONG> handles;
        for (const SavedObject &one : saved) {
            ULONG handle = objectCreated(one, why);
            if (handle == 0) return {};
            handles.push_back(handle);
        }
        return handles;
    }
    /* Every one of the objects was deleted at once: all leave or none.
    ** False, with the cause, when none left. */
    virtual bool objectsDeleted(std::span<const ULONG> handles, std::string &why) {
        (void)why;
        for (ULONG handle : handles) objectDeleted(handle);
        return true;
    }
    /* The deferred saves of one run come between these two calls, on the
    ** shell's thread: a sink may keep them for one transaction at the end. */
    virtual void beginBatch() {}
    virtual void endBatch() {}
    /* The end of an event, after its deferred saves (Shell::endOfEvent). */
    virtual void eventEnded() {}

    /* A view of the object opened where none was, and its last view
    ** closed: a sink that outlives the shell records which objects have a
    ** view open, so that a start after a shell that ended without closing
    ** them closes them (shellhome.h). */
    virtual void viewOpened(ULONG handle) { (void)handle; }
    virtual void viewsClosed(ULONG handle) { (void)handle; }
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
    /* Inserts the items of the module's menu template at the position
    ** (see Shell::popupMenu).  By default through the window system's
    ** menus and templates, whatever the host does with views. */
    virtual BOOL insertMenuItems(HWND hwndMenu, ULONG position, HMODULE hmod, ULONG menuId,
                                 ULONG subMenuId);
    /* The new page's id, 0 when it cannot be inserted. */
    virtual ULONG insertSettingsPage(HWND hwndNotebook, const PAGEINFO &page);

    /* What an open view shows, one entry a line (see WindowViewHost);
    ** empty for a window the host does not know. */
    virtual std::string shows(HWND view);
    /* A Settings view's tab texts in page order. */
    virtual std::vector<std::string> settingsTabs(HWND view);
    /* Turns the Settings view to the first page with the tab text; the page
    ** window, created the first time; 0 when it cannot be created. */
    virtual HWND turnToPage(HWND view, std::string_view tab);
    /* Turns to the page and hands it the keyboard until input ends or the
    ** window is closed.  False when the page cannot be shown. */
    virtual bool runPage(HWND view, std::string_view tab);

    /* Brings what open views show up to date with the objects (after each
    ** event); nothing for a host without windows. */
    virtual void refresh() {}
    /* The desktop's own view of its icons, made on the first call; 0 for
    ** a host without windows. */
    virtual HWND desktopView(WPFolder *desktop) { (void)desktop; return NULLHANDLE; }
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

/* Views in windows of the window system: each view is a frame window
** titled with the object's title; a Settings view holds a notebook whose
** pages are made from their dialog templates when first turned to.
** shows(): a folder's icon, tree and details views list its contents, one
** object a line, "HHHHHHHH title" (the handle in eight hex digits, line
** breaks of the title as spaces); a Settings view lists its tabs; any
** other view its object's title.
** Frames have a sizing border and cascade as they open; a folder's view
** opens where the person last left it (saved with the folder), and holds
** a container of its contents (FID_CLIENT: an icon each, record id the
** object's handle, the in-use emphasis on objects with an open view and
** a shadow's title drawn as a link's), through which the window system
** hands the shell what the person does: open (Enter, a double click), the
** pop-up menu (of an icon, or of the folder on the background), rename in
** place (F2, a second click on a selected title), Delete (asking once for
** a selection), and drags of the selection (each object asked of the
** target alone).  Closing a frame closes its view.  The shell's own page templates are
** served through a template source that it puts in front of the window
** system's for as long as the host lives. */
class WindowViewHost : public ViewHost {
public:
    WindowViewHost();
    ~WindowViewHost() override;
    WindowViewHost(const WindowViewHost &) = delete;
    WindowViewHost &operator=(const WindowViewHost &) = delete;

    HWND openView(WPObject *obj, ULONG view, std::string_view title) override;
    void closeView(HWND hwnd) override;
    ULONG insertSettingsPage(HWND hwndNotebook, const PAGEINFO &page) override;
    std::string shows(HWND view) override;
    std::vector<std::string> settingsTabs(HWND view) override;
    HWND turnToPage(HWND view, std::string_view tab) override;
    bool runPage(HWND view, std::string_view tab) override;
    void refresh() override;
    HWND desktopView(WPFolder *desktop) override;

    /* The notebook window of a Settings view, 0 for other windows. */
    HWND notebookOf(HWND view) const;

    struct State;   /* the host's record, defined inside the shell */

private:
    std::unique_ptr<State> state_;
};

/* One item of a pop-up menu as the shell built it. */
struct PopupItem {
    ULONG       id = 0;
    std::string text;            /* as in the template, mnemonic marks included */
    bool        enabled = true;
    std::vector<PopupItem> submenu;
    bool operator==(const PopupItem &) const = default;
};

/* ---- Module loader seam ---------------------------------------------- */

class ModuleLoader {
public:
    virtual ~ModuleLoader() = default;
    /* The module's handle; 0 when it cannot be loaded, with the cause in
    ** why (the system's message and the module's file). */
    virtual HMODULE load(std::string_view moduleName, std::string &why) = 0;
    /* The exported procedure, null when the module has none of that name. */
    virtual PFN procAddress(HMODULE hmod, std::string_view procName) = 0;
};

/* ---- The shell -------------------------------------------------------- */

class ShellHome;   /* shellhome.h */

struct ShellConfig {
    ViewHost     *views = nullptr;     /* default: a WindowViewHost */
    StateSink    *sink = nullptr;      /* default: saves reach no home */
    ModuleLoader *modules = nullptr;   /* default: DosLoadModule and DosQueryProcAddr */
    /* True while a modal dialog runs; deferred saves wait for its end.
    ** Default: the window system's pm::dialogActive. */
    std::function<bool()> dialogActive;
    /* The durable home (shellhome.h): the start wakes its objects, and it is the
    ** sink unless another is given.  Null: the desktop is made afresh. */
    ShellHome    *home = nullptr;
    /* What the host is told: store failures, classes that cannot be had.
    ** Default: standard error. */
    std::function<void(std::string_view message)> report;
    /* What the host is told that is no failure: the objects of the home
    ** that a start leaves out (unreadable, of a class that cannot be had).
    ** Default: report. */
    std::function<void(std::string_view message)> notice;
    /* Whether the object locks itself again when its last view closes (a
    ** class's own setting the shell cannot read): the lock-up closes the
    ** views of such folders and of everything inside them.  Default:
    ** none does. */
    std::function<bool(WPObject *obj)> alwaysLocked;
    /* Where the host's front end reaches the person's own computer (a
    ** browser's page): it lets the person pick files to bring into the
    ** folder, and saves a data file's bytes there.  Each is called on the
    ** shell's thread, between events.  Null: the front end has no such
    ** way (the terminal's): the folder's menu offers no "~Add files...",
    ** and a data file's view names `workplace export` instead. */
    std::function<void(WPFolder *folder)> pickFiles;
    std::function<void(WPObject *dataFile)> saveToComputer;
};

/* Why create made nothing. */
enum class CreateRefusal {
    None,
    UnknownClass,    /* no such class, and none registered by that name */
    Folder,          /* the folder does not take the new object */
    NotMade,         /* the setup string was refused, or no object could be made */
    Home,            /* the home could not save it; the cause has been reported */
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

    /* Starts the object model, builds the shell's classes with the class
    ** replacements of the system profile in force, and wakes every object
    ** of the home (config.home), containers before contents; creates the
    ** desktop <WP_DESKTOP> when there is none.  FALSE, reported, when
    ** another shell is running or the home cannot be read or written. */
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
    /* somNew, wpInitData, then wpSetup with the setup string (an empty
    ** one when none is given); placed in the folder (the desktop when null)
    ** and saved at once.  The folder is asked first, once the object is
    ** initialised and before its setup string, as for a drop that moves
    ** the new object in (wpDragOver, DO_MOVE).  A replaced class makes an
    ** object of its replacement, which still records className.  Null, and
    ** why in `why`, when the class is unknown (and not registered), the
    ** folder does not take the object, wpSetup refuses the object or its
    ** setup string, or the home cannot save it (then nothing of it is
    ** left, and the cause has been reported).  A title, when given, is set
    ** after the setup string, before the object's first save. */
    WPObject *create(std::string_view className, std::string_view setup = {},
                     WPFolder *folder = nullptr, CreateRefusal *why = nullptr,
                     std::string_view title = {});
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

    /* An object of the home that this run left asleep (it and all it holds
    ** are out of reach until a start that can wake it), and why. */
    struct Asleep {
        ULONG       handle = 0;
        ULONG       folder = 0;
        std::string title;      /* its first line */
        std::string objectId;
        std::string why;
    };
    std::vector<Asleep> asleep() const;

    /* ---- What the user does (refused by the object's style) ----
    ** Nothing enters a folder that would not take it as a drop: move, copy
    ** and shadow ask the target's wpDragOver first, for DO_MOVE, DO_COPY
    ** and DO_LINK, and are refused unless it answers DOR_DROP.  Taking an
    ** object out of a folder asks nothing of that folder. */
    HWND open(WPObject *obj, ULONG view = OPEN_DEFAULT);
    bool closeView(WPObject *obj, HWND hwnd);   /* the user closes one view */
    bool close(WPObject *obj);                  /* every view */
    bool rename(WPObject *obj, std::string_view title);
    bool setup(WPObject *obj, std::string_view setupString);
    bool move(WPObject *obj, WPFolder *folder);
    WPObject *copy(WPObject *obj, WPFolder *folder);
    WPObject *shadow(WPObject *obj, WPFolder *folder);
    /* Deletes the object, and a folder with everything in it, or nothing:
    ** every object of the tree must allow it (its style, its views that
    ** must close) and the home must remove them all at once.  On refusal,
    ** `refusal` (when given) names the object that refused and why. */
    struct Refusal {
        WPObject   *object = nullptr;   /* null: the home refused */
        std::string why;
    };
    bool remove(WPObject *obj, Refusal *refusal = nullptr);
    DragResult drag(std::span<WPObject *const> objects, WPObject *target,
                    USHORT operation = DO_DEFAULT);
    /* The target's answer to a drag of the objects (its wpDragOver),
    ** nothing dropped; DOR_NEVERDROP for no objects or no target. */
    DragResult dragOver(std::span<WPObject *const> objects, WPObject *target,
                        USHORT operation = DO_DEFAULT);
    /* The object a shadow stands for, null for other objects. */
    WPObject *linkOf(WPObject *shadow) const;

    /* ---- Data files (contents in the home's content files) ----
    ** The bytes never pass through the shell: whoever moves them stores a
    ** whole content file (store/contentmove.h) and the shell then makes
    ** the object in one save. */
    struct DataFile {
        std::string   content;   /* the content file; empty: none */
        std::uint64_t size = 0;
        std::string   type;
        std::int64_t  changed = 0;
    };
    /* Nullopt for any object but a data file. */
    std::optional<DataFile> dataFile(WPObject *obj) const;
    /* The home's content files; nullopt for a home in memory. */
    std::optional<store::ContentFiles> contentFiles() const;
    /* A new data file in the folder, which is asked as for create, holding
    ** the stored file; null, with why, when it was not made (the caller
    ** removes the stored file then). */
    WPObject *createDataFile(WPFolder *folder, std::string_view title, const store::Stored &stored,
                             CreateRefusal *why = nullptr);

    /* ---- Pop-up menu, views, Settings notebook ---- */
    /* Where wpModifyPopupMenu is asked to put a class's items: after
    ** "~Open" and "~Settings", before "~Move...", "~Copy...", "Create
    ** ~shadow..." and "~Delete..." (each left out when the object's style
    ** forbids it: NOMOVE, NOCOPY, NOLINK, NODELETE). */
    static constexpr ULONG kClassMenuPosition = 2;
    /* Builds the object's pop-up menu (the shell's items, then
    ** wpModifyPopupMenu) and returns its items in order. */
    std::vector<PopupItem> popupMenu(WPObject *obj, HWND hwndCnr = NULLHANDLE);
    /* wpMenuItemSelected: TRUE when the object carried the command out. */
    BOOL selectMenuItem(WPObject *obj, ULONG id, HWND hwndFrame = NULLHANDLE);
    /* The object whose pop-up menu item the person chose last, once:
    ** a lock it carried out was the person's own choice. */
    WPObject *takeMenuChoice();
    /* Closes a view inside a folder the person just locked; an editor with
    ** unsaved changes asks first whether to save them.  Every other close
    ** keeps an editor's unsaved text as "TITLE (unsaved)" beside it. */
    void closeViewAskingFirst(WPObject *obj, HWND view, WPObject *lockedFolder);
    /* What an open view shows (ViewHost::shows). */
    std::string viewShows(HWND view) const;
    std::vector<std::string> settingsTabs(HWND view) const;
    HWND turnToPage(HWND view, std::string_view tab);
    bool runPage(HWND view, std::string_view tab);
    /* The desktop's own icon view (a container of the window system, made
    ** on the first call); 0 when the view host has no windows. */
    HWND desktopView();
    /* Brings every open view up to date (also done by endOfEvent). */
    void refreshViews();
    /* The objects selected in a view (a folder's frame or the desktop's
    ** view), the cursored one when none is. */
    std::vector<WPObject *> selection(HWND view) const;

    /* ---- Lock-up ---- */
    /* Closes every view and runs the lock-up dialog until the lock-up
    ** password is typed; nothing when none is set.  The desktop's "Lockup
    ** now" does the same; a host calls it after the minutes without input
    ** that the Lockup page sets (prf::autoLockupMinutes). */
    void lockUp();
    bool lockedUp() const;

    /* ---- Saves ---- */
    bool requestSave(WPObject *obj);   /* wpSaveDeferred */
    bool saveNow(WPObject *obj);       /* wpSaveImmediate */
    /* Called by the host after each event on the shell's thread: brings
    ** the views up to date and runs the deferred saves unless a dialog is
    ** active.  The number of saves carried out. */
    size_t endOfEvent();
    /* Whether the host may serve a command started beside it now: on the
    ** shell's thread, between events, never while a dialog runs (as for
    ** the deferred saves). */
    bool mayServe() const;
    size_t runDeferredSaves();
    size_t pendingSaves() const;

private:
    std::unique_ptr<ShellCore> core_;
};

} // namespace wps

#endif /* WPS_SHELL_H */
