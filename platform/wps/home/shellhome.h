/*
** shellhome.h: the shell on its durable home.  A ShellHome opens the home
** (WORKPLACE_HOME, else $XDG_DATA_HOME/workplace), makes it the current
** home of the profile functions, and is the shell's StateSink over the
** home's object store:
**
**   - a save outside a batch (a new object, wpSaveImmediate) is one
**     transaction: the object's row and all its state;
**   - the deferred saves of one end of event are kept and written together
**     in one transaction when the batch ends, and so are the immediate
**     saves of an object that the shell is opening, with the record of
**     its view (ShellCore::open);
**   - a deleted object leaves the home with its state.
**
** A new object takes its handle from the home with its first save, which
** is one transaction; when that save fails the object is not made.  New
** objects made together (a copy of a folder and all it holds) come in one
** transaction, and a tree of objects leaves the home in one.
**
** A write that fails (disk full, read-only or damaged file) is reported,
** every time, never thrown: what the home held stays as it was, and the
** objects that could not be written are kept and written again with the
** next batch and when the ShellHome closes; unsaved() names them.  A save
** updates the object's row and never makes it again: an object that is
** gone from the home (another process deleted it) stays gone, and that is
** reported.
**
** The home also records which objects have a view open and whether the
** desktop is locked up, for a start after a shell that ended without
** closing them (killed, crashed, the power gone): the start closes those
** views again (an "Always locked" folder locks itself), and a running
** desktop comes up locked up.  An opened view is recorded at once, or
** with the saves of the batch open on this thread (an unlock saved while
** its view opens: one transaction), and one that could not be written goes
** with the next write; the record of its close goes with the next save,
** after the saves the close asked for, so that no ending leaves a folder
** open.  In a home that cannot be written nothing can be recorded, and a
** save that would change nothing there is no failure.
**
** The home is held for the ShellHome's life (hold/homelock.h): the lock this
** process already holds, else taken at open, waiting while another
** process holds the home; nothing opens the home's files without it.
**
** A host:
**     auto home = wps::ShellHome::open();          // or open(directory)
**     if (!home) complain(home.message());
**     wps::ShellConfig config;
**     config.home = home->get();
**     config.report = [](std::string_view m) { complain(m); };
**     wps::Shell shell;
**     if (!shell.start(config)) ...                // reported why
**     ... after each event: shell.endOfEvent();
**     shell.shutdown();                            // pending saves run
**     home->reset();                               // last retry, profiles go
*/
#ifndef WPS_SHELLHOME_H
#define WPS_SHELLHOME_H

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ownedmutex.h"
#include "hold/homelock.h"
#include "wps/host/shell.h"
#include "store/homedb.h"

namespace wps {

class ShellHome : public StateSink {
public:
    using Report = std::function<void(std::string_view message)>;

    /* Opens (making it when needed) the home in dir, or in the default
    ** directory, holding its lock, and makes it the current home.  The
    ** error says which file and why (or who holds the home); a damaged
    ** file is left as it is. */
    static base::Result<std::unique_ptr<ShellHome>> open(
        std::optional<std::filesystem::path> dir = {});
    /* A home that nothing outlives, for tests. */
    static base::Result<std::unique_ptr<ShellHome>> openInMemory();

    /* Writes what is still unsaved, then the profile functions go back to
    ** profiles in memory.  The shell on this home must be shut down. */
    ~ShellHome() override;
    ShellHome(const ShellHome &) = delete;
    ShellHome &operator=(const ShellHome &) = delete;

    store::HomeDatabase &home() noexcept { return home_; }
    /* Where failures are told; empty: standard error. */
    void setReport(Report report);
    /* Where a save that could not be written is told: it is kept and
    ** written again with the next write, so that what asked for it has
    ** failed only while it stays unsaved (unsavedCount); empty: the report. */
    void setKept(Report kept);
    /* Where what is no failure is told (the saves work again); empty: the
    ** report. */
    void setNotice(Report notice);

    /* ---- What the last shell on the home left ---- */
    /* The objects that had a view open when it ended. */
    const std::vector<ULONG> &openViewsAtStart() const { return openAtStart_; }
    /* Their views were closed again: the records go with the next save. */
    void viewsReplayed(std::span<const ULONG> handles);
    /* Whether the desktop is locked up: recorded when a lock-up begins, and
    ** taken back only when the lock-up password ends it. */
    bool lockedUpRecorded() const;
    void recordLockedUp(bool lockedUp);

    /* ---- For the shell's start ---- */
    /* Every readable object; the rows whose state cannot be read go to
    ** `unreadable`, and stay in the home as they are. */
    base::Result<std::vector<store::ObjectRecord>> loadObjects(std::vector<store::UnreadableObject> &unreadable);

    /* Writes the saves that failed before.  True when
    ** nothing is left unsaved. */
    bool flush();
    size_t unsavedCount() const;
    /* What is left unsaved: handle and title of each object. */
    std::vector<std::pair<ULONG, std::string>> unsaved() const;
    /* The last failure reported, empty when none. */
    std::string lastError() const;

    /* ---- StateSink ---- */
    void objectSaved(const SavedObject &saved) override;
    void beginBatch() override;
    void endBatch() override;
    bool assignsHandles() const override { return true; }
    ULONG objectCreated(const SavedObject &saved, std::string &why) override;
    std::vector<ULONG> objectsCreated(std::span<const SavedObject> saved, std::string &why) override;
    bool objectsDeleted(std::span<const ULONG> handles, std::string &why) override;
    void eventEnded() override;
    void viewOpened(ULONG handle) override;
    void viewsClosed(ULONG handle) override;

    /* The handles of the home's new objects start here. */
    static constexpr ULONG kFirstHandle = 0x00030001;

private:
    ShellHome(std::shared_ptr<hold::HomeLock> held, store::HomeDatabase home);
    /* Removes the content files that no row names. */
    void sweepContents();
    /* What to tell once the lock is let go: a failure, or a notice. */
    struct Told {
        std::optional<std::string> failure, kept, notice;
    };
    /* With lock_ held. */
    Told writeUnsaved(std::vector<store::ObjectRecord> records = {});
    std::optional<std::string> failed(size_t count, const std::string &why);
    std::optional<std::string> succeeded();
    void tell(const Told &told) const;
    /* The open-view records that may go now: of objects without a save
    ** kept back. */
    std::vector<ULONG> clearableViews() const;
    void cleared(std::span<const ULONG> handles);
    void recorded(std::span<const ULONG> handles);
    /* saveExisting, or nothing when the home holds all of it already. */
    base::Result<std::vector<ULONG>> write(std::span<const store::ObjectRecord> records,
                                           std::span<const ULONG> clears, std::span<const ULONG> opens);

    std::shared_ptr<hold::HomeLock> held_;   /* let go after the home closes */
    store::HomeDatabase home_;
    mutable base::OwnedMutex lock_;
    Report report_, kept_, notice_;

    /* The open batch: only the batching thread's saves join it. */
    int                                 batchDepth_ = 0;
    std::thread::id                     batchThread_;
    std::vector<store::ObjectRecord>    batch_;
    std::unordered_map<ULONG, size_t>   batchIndex_;

    /* Failed writes, written again later. */
    std::map<ULONG, store::ObjectRecord> unsaved_;
    bool        failing_ = false;
    std::string lastError_;

    /* Open views: the objects whose record is in the home, those of them
    ** whose record goes with the next write, those whose record is still
    ** to be written, and what the start found. */
    std::set<ULONG>    viewsRecorded_;
    std::set<ULONG>    viewsToClear_;
    std::set<ULONG>    viewsToRecord_;
    std::vector<ULONG> openAtStart_;
    bool               lockedUp_ = false;
};

/* The record the home keeps of one save. */
store::ObjectRecord recordOf(const SavedObject &saved);
/* The saved state of a record, as wpRestoreState reads it; the record's
** state moves into it. */
StateRecord stateOf(store::ObjectRecord &&record);

} // namespace wps

#endif /* WPS_SHELLHOME_H */
