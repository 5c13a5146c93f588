/*
** saves.cpp: carrying out saves.  A save is a bracket around the object's
** own wpSaveState: the object's state record is reset, wpSaveState (with
** every override) collects it, and the sink receives it in one call.
** Save requests queue the object once; the queue is carried out on the
** shell's thread after the current event, never while a dialog runs.
**
** One save of an object runs at a time; a save asked for while the same
** thread is saving that object is queued behind it.  An immediate save of
** an object that the shell is opening joins one batch with the record of
** its view (ShellCore::open).
*/
#include <algorithm>
#include <cassert>
#include <set>

#include "wps/classes/calls.h"
#include "actions.h"
#include "pm/frontend.h"
#include "shellcore.h"

namespace wps {
namespace {

thread_local std::vector<const ObjectCore *> tSaving;

/* Marks the object as being saved by this thread. */
class SavingMark {
public:
    explicit SavingMark(const ObjectCore *core) : core_(core) { tSaving.push_back(core); }
    ~SavingMark() { std::erase(tSaving, core_); }
    SavingMark(const SavingMark &) = delete;
    SavingMark &operator=(const SavingMark &) = delete;

private:
    const ObjectCore *core_;
};

/* An open that the shell runs on this thread, and whether a save of its
** object began the batch that the open ends. */
struct Opening {
    const ObjectCore *core;
    bool batched = false;
};
thread_local std::vector<Opening *> tOpening;

class OpeningMark {
public:
    explicit OpeningMark(const ObjectCore *core) : opening_{core} { tOpening.push_back(&opening_); }
    ~OpeningMark() { std::erase(tOpening, &opening_); }
    OpeningMark(const OpeningMark &) = delete;
    OpeningMark &operator=(const OpeningMark &) = delete;
    bool batched() const { return opening_.batched; }

private:
    Opening opening_;
};

/* The open of this object that a save of it joins, when one runs. */
Opening *openingOf(const ObjectCore *core) {
    for (Opening *opening : tOpening)
        if (opening->core == core) return opening;
    return nullptr;
}

} // namespace

bool savingOnThisThread(const ObjectCore *core) {
    return std::find(tSaving.begin(), tSaving.end(), core) != tSaving.end();
}

/* A request for an object whose save is pending already costs one flag. */
bool ShellCore::requestSave(WPObject *obj) {
    if (coreOf(obj).queued.exchange(true)) return true;
    std::shared_ptr<ObjectCore> core = shareCore(obj);
    std::lock_guard guard(queueLock_);
    queue_.push_back(std::move(core));
    return true;
}

bool ShellCore::saveNow(WPObject *obj, bool toSink) { return save(shareCore(obj), toSink); }

HWND ShellCore::open(WPObject *obj, HWND hwndCnr, ULONG view, ULONG param) {
    OpeningMark mark(&coreOf(obj));
    /* A prompt the open runs (a locked folder's) shows no word of whose it is. */
    pm::DialogSubject subject(subjectOf(obj));
    HWND hwnd = WPS_CALL(WPObject, wpOpen, obj, hwndCnr, view, param);
    if (mark.batched() && sink() != nullptr) sink()->endBatch();
    return hwnd;
}

bool ShellCore::save(const std::shared_ptr<ObjectCore> &core, bool toSink) {
    if (savingOnThisThread(core.get())) return requestSave(core->self);
    if (Opening *opening = openingOf(core.get()); toSink && opening != nullptr && !opening->batched &&
                                                   sink() != nullptr) {
        sink()->beginBatch();
        opening->batched = true;
    }
    /* A new object reaches the home with its first save only. */
    return collect(core, toSink && sink() != nullptr, [&](const SavedObject &saved) {
        bool unborn = false;
        {
            std::lock_guard guard(core->lock);
            unborn = core->unborn;
        }
        if (!unborn) sink()->objectSaved(saved);
    });
}

ULONG ShellCore::saveCreated(const std::shared_ptr<ObjectCore> &core, std::string &why) {
    ULONG handle = 0;
    bool ok = collect(core, true, [&](const SavedObject &saved) {
        if (sink() != nullptr) handle = sink()->objectCreated(saved, why);
    });
    if (!ok && why.empty()) why = "the object cannot save its state";
    return ok ? handle : 0;
}

std::vector<ULONG> ShellCore::saveCreated(std::span<const std::shared_ptr<ObjectCore>> cores, std::string &why) {
    struct Kept {
        ULONG handle;
        std::string className;
        ULONG folderHandle;
        StateRecord state;
    };
    std::vector<Kept> kept;
    kept.reserve(cores.size());
    for (const auto &core : cores) {
        bool ok = collect(core, true, [&](const SavedObject &saved) {
            kept.push_back(Kept{saved.handle, std::string(saved.className), saved.folderHandle, saved.state});
        });
        if (!ok || kept.size() != size_t(&core - cores.data()) + 1) {
            if (why.empty()) why = "an object cannot save its state";
            return {};
        }
    }
    std::vector<SavedObject> saved;
    saved.reserve(kept.size());
    for (const Kept &one : kept) saved.push_back(SavedObject{one.handle, one.className, one.folderHandle, one.state});
    if (sink() == nullptr) return {};
    return sink()->objectsCreated(saved, why);
}

bool ShellCore::collect(const std::shared_ptr<ObjectCore> &core, bool toSink,
                        const std::function<void(const SavedObject &)> &hand) {
    std::shared_lock life(core->life);
    if (!core->alive) return false;
    std::lock_guard saving(core->saving);
    SavingMark mark(core.get());
    if (toSink) core->queued.store(false);   /* this save covers a pending request */
    {
        std::lock_guard guard(core->lock);
        core->state.clear();
    }
    BOOL ok = WPS_CALL(WPObject, wpSaveState, core->self);
    if (!toSink) return ok;

    StateRecord state;
    ULONG handle = 0;
    WPFolder *folder = nullptr;
    std::string recorded;
    {
        std::lock_guard guard(core->lock);
        state = core->state;
        addForeign(state, core->foreign);
        handle = core->handle;
        folder = core->folder;
        recorded = core->recordedClass;
    }
    if (handle == 0) return ok;
    std::string_view className = recorded;
    if (className.empty()) {
        SOMClass *cls = WPS_CALL(SOMObject, somGetClass, core->self);
        className = WPS_CALL(SOMClass, somGetName, cls);
    }
    ULONG folderHandle = folder != nullptr ? handleOf(folder) : 0;
    hand(SavedObject{handle, className, folderHandle, state});
    return ok;
}

/* Saves asked for while the queue runs wait for the next run. */
size_t ShellCore::runDeferredSaves() {
    /* Reached from the end of an event (which checked for a dialog) and
    ** from shutdown, which saves whatever is pending. */
    assert(onShellThread());
    std::vector<std::shared_ptr<ObjectCore>> batch;
    {
        std::lock_guard guard(queueLock_);
        batch.swap(queue_);
    }
    size_t done = 0;
    if (batch.empty()) return done;
    if (sink() != nullptr) sink()->beginBatch();
    for (const auto &core : batch) {
        if (!core->queued.exchange(false)) continue;
        if (save(core, true)) ++done;
    }
    if (sink() != nullptr) sink()->endBatch();
    return done;
}

size_t ShellCore::pendingSaves() const {
    std::lock_guard guard(queueLock_);
    std::set<const ObjectCore *> pending;
    for (const auto &core : queue_) {
        if (core->queued.load()) pending.insert(core.get());
    }
    return pending.size();
}

/* ---- MemoryStateSink -------------------------------------------------- */

void MemoryStateSink::objectSaved(const SavedObject &saved) {
    std::lock_guard guard(lock_);
    entries_.insert_or_assign(saved.handle,
                              Entry{std::string(saved.className), saved.folderHandle, saved.state});
    saves_.fetch_add(1);
}

void MemoryStateSink::objectDeleted(ULONG handle) {
    std::lock_guard guard(lock_);
    entries_.erase(handle);
}

std::optional<MemoryStateSink::Entry> MemoryStateSink::find(ULONG handle) const {
    std::lock_guard guard(lock_);
    auto found = entries_.find(handle);
    if (found == entries_.end()) return {};
    return found->second;
}

} // namespace wps
