/*
** shellhome.cpp: ShellHome, the shell's saves in the home's object store.
** Saves outside a batch are written at once, each in its own transaction;
** the saves of a batch are kept (the latest of each object) and written
** in one transaction when it ends.  Failed writes are kept for the next
** attempt and reported each time; the records of open views go with them.
*/
#include "shellhome.h"

#include <cassert>
#include <cstdio>
#include <utility>

#include "wps/classes/objcore.h"
#include "wps/classes/procs.h"
#include "store/current.h"

namespace wps {
namespace {

std::optional<store::StateView> valueAt(const StateRecord &state, ULONG key) {
    return state.lookup(kObjectClassKey, key);
}

std::string countOf(size_t count) {
    return count == 1 ? "1 object" : std::to_string(count) + " objects";
}

} // namespace

store::ObjectRecord recordOf(const SavedObject &saved) {
    store::ObjectRecord record;
    record.handle = saved.handle;
    record.className = std::string(saved.className);
    record.folder = saved.folderHandle;
    if (auto v = valueAt(saved.state, kKeyTitle); v && v->isText()) record.title = v->text;
    if (auto v = valueAt(saved.state, kKeyStyle); v && !v->isText()) record.style = v->number;
    if (auto v = valueAt(saved.state, kKeyObjectId); v && v->isText()) record.objectId = v->text;
    if (auto v = saved.state.lookup(kDataFileClassKey, kKeyContent); v && v->isText()) record.content = v->text;
    record.state = saved.state;
    return record;
}

/* The row's title, style and object id stand in for state values that a
** record lacks. */
StateRecord stateOf(store::ObjectRecord &&record) {
    StateRecord state = std::move(record.state);
    if (!valueAt(state, kKeyTitle)) state.setText(kObjectClassKey, kKeyTitle, record.title);
    if (!valueAt(state, kKeyStyle)) state.setNumber(kObjectClassKey, kKeyStyle, record.style);
    if (!record.objectId.empty() && !valueAt(state, kKeyObjectId))
        state.setText(kObjectClassKey, kKeyObjectId, record.objectId);
    return state;
}

/* ---- Opening and closing ------------------------------------------------ */

ShellHome::ShellHome(std::shared_ptr<hold::HomeLock> held, store::HomeDatabase home)
    : held_(std::move(held)), home_(std::move(home)) {}

base::Result<std::unique_ptr<ShellHome>> ShellHome::open(std::optional<std::filesystem::path> dir) {
    if (!dir) {
        auto found = store::HomeDatabase::defaultDirectory();
        if (!found) return found.error();
        dir = std::move(*found);
    }
    auto held = hold::lockHome(*dir);
    if (!held) return held.error();
    auto home = store::HomeDatabase::open(std::move(dir));
    if (!home) return home.error();
    std::unique_ptr<ShellHome> shellHome(new ShellHome(std::move(*held), std::move(*home)));
    /* Unreadable records leave nothing to close again: the objects' own
    ** saved state is what counts. */
    if (auto open = shellHome->home_.objects().openViews()) {
        shellHome->openAtStart_.assign(open->begin(), open->end());
        shellHome->viewsRecorded_.insert(open->begin(), open->end());
    }
    if (auto lockedUp = shellHome->home_.objects().lockedUp()) shellHome->lockedUp_ = *lockedUp;
    shellHome->sweepContents();
    setContentHome(shellHome->home_.directory());
    store::setCurrentHome(&shellHome->home_);
    return shellHome;
}

base::Result<std::unique_ptr<ShellHome>> ShellHome::openInMemory() {
    auto home = store::HomeDatabase::openInMemory();
    if (!home) return home.error();
    std::unique_ptr<ShellHome> shellHome(new ShellHome(nullptr, std::move(*home)));
    store::setCurrentHome(&shellHome->home_);
    return shellHome;
}

ShellHome::~ShellHome() {
    flush();
    setContentHome(std::nullopt);
    store::setCurrentHome(nullptr);
}

/* What a kill left (a draft, a content file whose row never came, the old
** contents of a change) goes: the names come from the rows alone, so no
** state is read.  A home opened for reading keeps its files. */
void ShellHome::sweepContents() {
    if (!home_.whyNotWritable().empty()) return;
    auto named = home_.objects().contentFiles();
    if (!named) return;
    (void)store::ContentFiles(home_.directory()).sweep(*named);   // what stays is swept next time
}

void ShellHome::setReport(Report report) {
    std::lock_guard guard(lock_);
    report_ = std::move(report);
}

void ShellHome::setKept(Report kept) {
    std::lock_guard guard(lock_);
    kept_ = std::move(kept);
}

void ShellHome::setNotice(Report notice) {
    std::lock_guard guard(lock_);
    notice_ = std::move(notice);
}

void ShellHome::tell(const Told &told) const {
    Report report, kept, notice;
    {
        std::lock_guard guard(lock_);
        report = report_;
        kept = kept_ ? kept_ : report_;
        notice = notice_ ? notice_ : report_;
    }
    for (const auto &[message, to] : {std::pair{&told.failure, &report}, std::pair{&told.kept, &kept},
                                      std::pair{&told.notice, &notice}}) {
        if (!*message) continue;
        if (*to) (*to)(**message);
        else std::fprintf(stderr, "shell: %s\n", (*message)->c_str());
    }
}

/* ---- For the start -------------------------------------------------------- */

base::Result<std::vector<store::ObjectRecord>> ShellHome::loadObjects(
    std::vector<store::UnreadableObject> &unreadable) {
    unreadable.clear();
    return home_.objects().loadObjects(&unreadable);
}

/* ---- Failures ------------------------------------------------------------ */

/* Every failure is told; what it could not write is kept, and the command
** whose save it was ends with it while that is still unsaved. */
std::optional<std::string> ShellHome::failed(size_t count, const std::string &why) {
    failing_ = true;
    lastError_ = why;
    return "the home could not save " + countOf(count) + ": " + why +
           "; what it held before is kept, and the shell tries again at the next save";
}

std::optional<std::string> ShellHome::succeeded() {
    if (!failing_) return std::nullopt;
    failing_ = false;
    return std::string("the home saves again; nothing is left unsaved");
}

/* The records, with every earlier failure and the open-view records that
** go, in one transaction: all land or none, and then all are kept for the
** next attempt.  A record of an object that is gone from the home is
** dropped and told. */
ShellHome::Told ShellHome::writeUnsaved(std::vector<store::ObjectRecord> records) {
    assert(lock_.heldHere());
    if (!unsaved_.empty()) {
        std::set<ULONG> fresh;
        for (const store::ObjectRecord &record : records) fresh.insert(record.handle);
        for (const auto &[handle, record] : unsaved_) {
            if (!fresh.contains(handle)) records.push_back(record);
        }
    }
    std::vector<ULONG> clears(viewsToClear_.begin(), viewsToClear_.end());
    std::vector<ULONG> opens(viewsToRecord_.begin(), viewsToRecord_.end());
    if (records.empty() && clears.empty() && opens.empty()) return Told{std::nullopt, std::nullopt, succeeded()};
    auto gone = write(records, clears, opens);
    if (!gone) {
        size_t count = records.size();
        for (store::ObjectRecord &record : records) {
            ULONG handle = record.handle;
            unsaved_.insert_or_assign(handle, std::move(record));
        }
        if (count == 0) return {};   /* only records of views: kept for the next write */
        return Told{std::nullopt, failed(count, gone.message()), std::nullopt};
    }
    unsaved_.clear();
    cleared(clears);
    recorded(opens);
    Told told{std::nullopt, std::nullopt, succeeded()};
    if (!gone->empty()) {
        std::string handles;
        for (ULONG handle : *gone) handles += (handles.empty() ? "" : ", ") + std::to_string(handle);
        told.failure = "not saved: " + handles + (gone->size() == 1 ? " is" : " are") +
                       " no longer in the home (another process deleted it); it is not made again";
    }
    return told;
}

/* A save that would change nothing in the home needs no write: where the
** home cannot be written (a wrong password saves the record it found), it
** is no failure. */
base::Result<std::vector<ULONG>> ShellHome::write(std::span<const store::ObjectRecord> records,
                                                  std::span<const ULONG> clears, std::span<const ULONG> opens) {
    auto gone = home_.objects().saveExisting(records, clears, opens);
    if (gone) return gone;
    if (auto same = home_.objects().holds(records, clears, opens); same && *same) return std::vector<ULONG>{};
    return gone;
}

std::vector<ULONG> ShellHome::clearableViews() const {
    std::vector<ULONG> clears;
    for (ULONG handle : viewsToClear_)
        if (!unsaved_.contains(handle)) clears.push_back(handle);
    return clears;
}

void ShellHome::cleared(std::span<const ULONG> handles) {
    for (ULONG handle : handles) {
        viewsToClear_.erase(handle);
        viewsRecorded_.erase(handle);
    }
}

void ShellHome::recorded(std::span<const ULONG> handles) {
    for (ULONG handle : handles) {
        viewsToRecord_.erase(handle);
        viewsRecorded_.insert(handle);
    }
}

bool ShellHome::flush() {
    Told told;
    bool clean = false;
    {
        std::lock_guard guard(lock_);
        if (!unsaved_.empty() || !viewsToClear_.empty() || !viewsToRecord_.empty()) told = writeUnsaved();
        clean = unsaved_.empty();
    }
    tell(told);
    return clean;
}

size_t ShellHome::unsavedCount() const {
    std::lock_guard guard(lock_);
    return unsaved_.size();
}

std::vector<std::pair<ULONG, std::string>> ShellHome::unsaved() const {
    std::lock_guard guard(lock_);
    std::vector<std::pair<ULONG, std::string>> left;
    for (const auto &[handle, record] : unsaved_) left.emplace_back(handle, record.title);
    return left;
}

std::string ShellHome::lastError() const {
    std::lock_guard guard(lock_);
    return lastError_;
}

/* ---- StateSink ------------------------------------------------------------- */

void ShellHome::objectSaved(const SavedObject &saved) {
    store::ObjectRecord record = recordOf(saved);
    Told told;
    {
        std::lock_guard guard(lock_);
        auto inBatch = batchIndex_.find(record.handle);
        if (batchDepth_ > 0 && batchThread_ == std::this_thread::get_id()) {
            if (inBatch != batchIndex_.end()) {
                batch_[inBatch->second] = std::move(record);
            } else {
                batchIndex_.emplace(record.handle, batch_.size());
                batch_.push_back(std::move(record));
            }
            return;
        }
        /* A batch of another thread must not write an older save over this. */
        if (inBatch != batchIndex_.end()) batch_[inBatch->second] = record;
        /* A view whose record is still to be written goes first, or with it. */
        std::vector<ULONG> opens(viewsToRecord_.begin(), viewsToRecord_.end());
        auto gone = write(std::span<const store::ObjectRecord>(&record, 1), {}, opens);
        if (gone) recorded(opens);
        if (!gone) {
            ULONG handle = record.handle;
            unsaved_.insert_or_assign(handle, std::move(record));
            told.kept = failed(1, gone.message());
        } else if (!gone->empty()) {
            unsaved_.erase(record.handle);
            told.failure = "not saved: " + std::to_string(record.handle) +
                           " is no longer in the home (another process deleted it); it is not made again";
        } else {
            unsaved_.erase(record.handle);
            if (unsaved_.empty()) told.notice = succeeded();
        }
    }
    tell(told);
}

ULONG ShellHome::objectCreated(const SavedObject &saved, std::string &why) {
    std::vector<ULONG> handles = objectsCreated(std::span<const SavedObject>(&saved, 1), why);
    return handles.empty() ? 0 : handles.front();
}

std::vector<ULONG> ShellHome::objectsCreated(std::span<const SavedObject> saved, std::string &why) {
    std::vector<store::ObjectRecord> records;
    records.reserve(saved.size());
    for (const SavedObject &one : saved) records.push_back(recordOf(one));
    auto handles = home_.objects().createObjects(records, kFirstHandle);
    if (!handles) {
        why = handles.message();
        std::lock_guard guard(lock_);
        lastError_ = why;
        return {};
    }
    return {handles->begin(), handles->end()};
}

/* The objects' pending saves go with them: nothing writes them back. */
bool ShellHome::objectsDeleted(std::span<const ULONG> handles, std::string &why) {
    std::lock_guard guard(lock_);
    if (base::Status s = home_.objects().deleteObjects(handles); !s) {
        why = s.message();
        lastError_ = why;
        return false;
    }
    for (ULONG handle : handles) {
        if (auto inBatch = batchIndex_.find(handle); inBatch != batchIndex_.end()) {
            batch_[inBatch->second].handle = 0;   /* dropped when the batch is written */
            batchIndex_.erase(inBatch);
        }
        unsaved_.erase(handle);
    }
    /* Their records of open views left with them. */
    cleared(handles);
    for (ULONG handle : handles) viewsToRecord_.erase(handle);
    return true;
}

/* The records of views still to be written, and of closed views that no
** kept save holds back; one that fails stays for the next write,
** unreported: it is no change of a command's. */
void ShellHome::eventEnded() {
    std::lock_guard guard(lock_);
    if (batchDepth_ > 0) return;
    std::vector<ULONG> clears = clearableViews();
    std::vector<ULONG> opens(viewsToRecord_.begin(), viewsToRecord_.end());
    if (clears.empty() && opens.empty()) return;
    if (write({}, clears, opens)) {
        cleared(clears);
        recorded(opens);
    }
}

/* Written at once, or inside a batch of this thread with its saves (an
** unlock saved as its view opens): the views a shell killed next has open
** are known.  One that cannot be written goes with the next write. */
void ShellHome::viewOpened(ULONG handle) {
    std::lock_guard guard(lock_);
    if (viewsRecorded_.contains(handle)) {
        viewsToClear_.erase(handle);
        return;
    }
    viewsToRecord_.insert(handle);
    if (batchDepth_ > 0 && batchThread_ == std::this_thread::get_id()) return;
    const ULONG opens[] = {handle};
    if (write({}, {}, opens)) recorded(opens);
}

void ShellHome::viewsClosed(ULONG handle) {
    std::lock_guard guard(lock_);
    if (viewsRecorded_.contains(handle)) viewsToClear_.insert(handle);
    else viewsToRecord_.erase(handle);
}

void ShellHome::viewsReplayed(std::span<const ULONG> handles) {
    std::lock_guard guard(lock_);
    for (ULONG handle : handles)
        if (viewsRecorded_.contains(handle)) viewsToClear_.insert(handle);
}

bool ShellHome::lockedUpRecorded() const {
    std::lock_guard guard(lock_);
    return lockedUp_;
}

/* Kept in memory even when the home cannot take it: a lock-up that a
** command left is still this run's to resume. */
void ShellHome::recordLockedUp(bool lockedUp) {
    std::lock_guard guard(lock_);
    if (lockedUp_ == lockedUp) return;
    lockedUp_ = lockedUp;
    (void)home_.objects().setLockedUp(lockedUp);
}

void ShellHome::beginBatch() {
    std::lock_guard guard(lock_);
    if (batchDepth_++ == 0) batchThread_ = std::this_thread::get_id();
}

void ShellHome::endBatch() {
    Told told;
    {
        std::lock_guard guard(lock_);
        if (batchDepth_ == 0 || --batchDepth_ > 0) return;
        std::vector<store::ObjectRecord> records = std::move(batch_);
        batch_.clear();
        batchIndex_.clear();
        std::erase_if(records, [](const store::ObjectRecord &r) { return r.handle == 0; });
        told = writeUnsaved(std::move(records));
    }
    tell(told);
}

} // namespace wps
