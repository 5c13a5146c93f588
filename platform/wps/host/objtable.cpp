/*
** objtable.cpp: the shell's table of live objects, keyed by 32-bit handle,
** with the index of object ids.  Objects come into being here (somNew,
** wpInitData, saved state or setup string) and leave memory here
** (wpClose, wpUnInitData, somFree).  Lookups hand out object pointers that
** stay valid until the object is destroyed.
*/
#include <algorithm>
#include <utility>

#include "wps/classes/calls.h"
#include "wps/classes/procs.h"
#include "shellcore.h"
#include "ui.h"

namespace wps {
namespace {

/* While a new object on a home that hands out handles is being made, it
** has a handle of its own from the top of the range; its first save gives
** it the home's.  The home's handles count up from the bottom. */
constexpr ULONG kFirstProvisional = 0xFFFF0000;

/* The objects made together on this thread now, when any are. */
thread_local ShellCore::Creations *tCreations = nullptr;

/* A folder's contents mostly grow in handle order: the end is the hint,
** and a handle that does not go there is searched for as usual. */
void insertHandle(std::set<ULONG> &handles, ULONG handle) { handles.insert(handles.end(), handle); }

} // namespace

/* A handle not in the table: the next one, or a provisional one. */
ULONG ShellCore::freeHandle(bool provisional) {
    ULONG &next = provisional ? provisional_ : nextHandle_;
    if (provisional && next < kFirstProvisional) next = kFirstProvisional;
    while (objects_.contains(next)) ++next;
    return next++;
}

WPObject *ShellCore::make(SOMClass *cls, WPFolder *folder, ULONG handle, StateRecord *saved,
                          std::string_view setup, std::string_view recordedAs,
                          const std::function<bool(WPObject *)> &admit, const Prepare &prepare) {
    if (cls == nullptr) return nullptr;
    WPObject *obj = WPS_CALL(SOMClass, somNew, cls);
    if (obj == nullptr) return nullptr;
    std::shared_ptr<ObjectCore> core = shareCore(obj);
    const bool fresh = handle == 0;
    const bool unborn = fresh && sink() != nullptr && sink()->assignsHandles();
    bool placed = false;
    {
        std::lock_guard guard(tableLock_);
        if (fresh) handle = freeHandle(unborn);
        else nextHandle_ = std::max(nextHandle_, handle + 1);
        /* Objects mostly come in handle order (new ones, a waking home):
        ** those go on the end of the tables without a search. */
        auto at = !objects_.empty() && objects_.rbegin()->first < handle ? objects_.end()
                                                                         : objects_.lower_bound(handle);
        if (at == objects_.end() || at->first != handle) {
            {
                std::lock_guard coreGuard(core->lock);
                core->handle = handle;
                core->folder = folder;
                core->recordedClass = recordedAs;
                core->unborn = unborn;
            }
            objects_.emplace_hint(at, handle, core);
            if (folder != nullptr) insertHandle(children_[folder], handle);
            placed = true;
        }
    }
    if (!placed) {
        WPS_CALL(SOMObject, somFree, obj);
        return nullptr;
    }

    WPS_CALL(WPObject, wpInitData, obj);
    if (saved != nullptr) {
        /* The saved values replace the initial ones at once: a save that
        ** wpInitData asked for would only write back what the home holds. */
        core->queued.store(false);
        StateRecord foreign = foreignValues(cls, *saved);
        {
            std::lock_guard guard(core->lock);
            core->state = std::move(*saved);
            core->foreign = std::move(foreign);
        }
        WPS_CALL(WPObject, wpRestoreState, obj, 0);
    }
    if (admit && !admit(obj)) {
        destroy(obj);
        return nullptr;
    }
    /* A new object is asked even without a setup string: its answer is how
    ** a class refuses an object that it cannot make whole. */
    if (saved == nullptr || !setup.empty()) {
        SecretText text(setup);
        if (!WPS_CALL(WPObject, wpSetup, obj, text.c_str())) {
            destroy(obj);
            return nullptr;
        }
    }
    if (prepare) prepare(obj);
    if (fresh && unborn && tCreations != nullptr) tCreations->made_.push_back(core);
    else if (fresh && !saveFirst(obj, unborn)) return nullptr;
    touch();
    return obj;
}

/* ---- Objects made together ---------------------------------------------- */

ShellCore::Creations::Creations(ShellCore &shell) : shell_(shell), outermost_(tCreations == nullptr) {
    if (outermost_) tCreations = this;
}

ShellCore::Creations::~Creations() {
    if (!outermost_) return;
    undo();
    tCreations = nullptr;
}

/* Contents before their folders; what was undone already is passed.  A
** copy's own content file goes with it: no row ever named it. */
void ShellCore::Creations::undo() {
    std::vector<WPObject *> alive;
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        std::shared_lock life((*it)->life);
        if ((*it)->alive) alive.push_back((*it)->self);
    }
    made_.clear();
    shell_.forgetContents(alive);
    for (WPObject *obj : alive) shell_.destroy(obj);
}

bool ShellCore::Creations::commit() {
    if (!outermost_) return true;
    std::erase_if(made_, [](const std::shared_ptr<ObjectCore> &core) {
        std::shared_lock life(core->life);
        return !core->alive;
    });
    tCreations = nullptr;   /* their saves now go to the home as anyone's */
    if (made_.empty()) return true;
    std::string why;
    std::vector<ULONG> handles = shell_.saveCreated(made_, why);
    if (handles.size() != made_.size()) {
        shell_.report("no object was created: " + (why.empty() ? std::string("their first save failed") : why));
        undo();
        return false;
    }
    for (size_t i = 0; i < made_.size(); ++i) shell_.rekey(made_[i], handles[i]);
    made_.clear();
    return true;
}

/* A new object is in the home, with every value it was made with, before
** anything else can happen to it; elsewhere its first save waits for the
** end of the event.  When the home cannot take it, it is undone. */
bool ShellCore::saveFirst(WPObject *obj, bool unborn) {
    if (!unborn) {
        if (home() != nullptr) WPS_CALL(WPObject, wpSaveImmediate, obj);
        else WPS_CALL(WPObject, wpSaveDeferred, obj);
        return true;
    }
    std::shared_ptr<ObjectCore> core = shareCore(obj);
    std::string why;
    ULONG handle = saveCreated(core, why);
    if (handle == 0) {
        report("no object was created: " + (why.empty() ? std::string("its first save failed") : why));
        destroy(obj);
        return false;
    }
    rekey(core, handle);
    return true;
}

/* The new object takes the handle its first save gave it. */
void ShellCore::rekey(const std::shared_ptr<ObjectCore> &core, ULONG handle) {
    std::lock_guard guard(tableLock_);
    std::lock_guard coreGuard(core->lock);
    ULONG old = core->handle;
    auto found = objects_.find(old);
    if (found == objects_.end() || found->second != core) return;
    objects_.erase(found);
    objects_.emplace(handle, core);
    if (auto in = children_.find(core->folder); in != children_.end()) {
        in->second.erase(old);
        insertHandle(in->second, handle);
    }
    for (auto &entry : objectIds_) {
        if (entry.second == old) entry.second = handle;
    }
    core->handle = handle;
    core->unborn = false;
}

bool ShellCore::destroy(WPObject *obj) {
    std::shared_ptr<ObjectCore> core = shareCore(obj);
    if (savingOnThisThread(core.get())) return false;
    for (WPObject *child : contents(obj)) {
        if (!destroy(child)) return false;
    }
    WPS_CALL(WPObject, wpClose, obj);
    {
        std::lock_guard guard(tableLock_);
        ULONG handle = handleOf(obj);
        auto found = objects_.find(handle);
        if (found != objects_.end() && found->second == core) {
            objects_.erase(found);
            if (auto in = children_.find(folderOf(obj)); in != children_.end()) {
                in->second.erase(handle);
                if (in->second.empty()) children_.erase(in);
            }
            children_.erase(obj);
        }
        std::erase_if(objectIds_, [&](const auto &entry) { return entry.second == handle; });
    }
    core->queued.store(false);
    {
        std::unique_lock life(core->life);
        core->alive = false;
    }
    WPS_CALL(WPObject, wpUnInitData, obj);
    touch();
    if (obj == desktop_) desktop_ = nullptr;
    WPS_CALL(SOMObject, somFree, obj);
    return true;
}

/* The tree in order, folders before their contents. */
std::vector<WPObject *> ShellCore::treeOf(WPObject *root) const {
    std::vector<WPObject *> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        if (!isFolder(tree[i])) continue;
        for (WPObject *inner : contents(tree[i])) tree.push_back(inner);
    }
    return tree;
}

/* Nothing goes until all can: every style allows it, every view closes
** (contents first; a folder that locks as it closes forbids it then),
** and the home removes the whole tree in one transaction. */
namespace {

WPObject *forbidding(const std::vector<WPObject *> &tree) {
    for (WPObject *obj : tree) {
        if (WPS_CALL(WPObject, wpQueryStyle, obj) & OBJSTYLE_NODELETE) return obj;
    }
    return nullptr;
}

} // namespace

std::optional<Shell::Refusal> ShellCore::checkDelete(WPObject *root, size_t &count) {
    std::vector<WPObject *> tree = treeOf(root);
    count = tree.size();
    if (WPObject *obj = forbidding(tree)) return Shell::Refusal{obj, "its style forbids it"};
    std::lock_guard guard(tableLock_);
    for (WPObject *obj : tree) {
        if (holdsAsleep_.contains(handleOf(obj)))
            return Shell::Refusal{obj, "it holds objects that this run left out (see the start's messages)"};
    }
    return std::nullopt;
}

bool ShellCore::deleteTree(WPObject *root) {
    std::vector<WPObject *> tree = treeOf(root);
    auto refuse = [&](WPObject *obj, std::string why) {
        std::lock_guard guard(refusalLock_);
        refusal_ = Shell::Refusal{obj, std::move(why)};
        return false;
    };
    size_t count = 0;
    if (std::optional<Shell::Refusal> why = checkDelete(root, count)) return refuse(why->object, std::move(why->why));
    UnsavedTextGoes goes;
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        if (!WPS_CALL(WPObject, wpClose, *it)) return refuse(*it, "a view of it does not close");
    }
    if (WPObject *obj = forbidding(tree)) return refuse(obj, "its style forbids it");
    std::string why;
    if (!forgetTree(tree, why)) return refuse(nullptr, why);
    forgetContents(tree);
    return destroy(root);
}

/* The content files of a tree that left the home go after its rows: a
** kill between leaves them to the next start's sweep. */
void ShellCore::forgetContents(const std::vector<WPObject *> &tree) {
    std::optional<store::ContentFiles> files = homeContentFiles();
    if (!files) return;
    for (WPObject *obj : tree)
        if (std::optional<DataFileFacts> facts = dataFileFacts(obj); facts && !facts->content.empty())
            files->remove(facts->content);
}

/* The home forgets the objects of a tree in one transaction. */
bool ShellCore::forgetTree(const std::vector<WPObject *> &tree, std::string &why) {
    std::vector<ULONG> handles;
    for (WPObject *obj : tree) {
        ObjectCore &core = coreOf(obj);
        std::lock_guard guard(core.lock);
        if (core.handle != 0 && !core.unborn) handles.push_back(core.handle);
    }
    return sink() == nullptr || sink()->objectsDeleted(handles, why);
}

bool ShellCore::discardTree(WPObject *root) {
    std::string why;
    std::vector<WPObject *> tree = treeOf(root);
    bool forgotten = forgetTree(tree, why);
    if (!forgotten) report(why);
    else forgetContents(tree);
    return destroy(root) && forgotten;
}

Shell::Refusal ShellCore::takeRefusal() {
    std::lock_guard guard(refusalLock_);
    return std::exchange(refusal_, Shell::Refusal{});
}

/* The copy is the object's class woken from the object's state as a save
** collects it now, without the object id, which stays the original's. */
WPObject *ShellCore::copyOf(WPObject *obj, WPFolder *folder, const Prepare &prepare) {
    if (!save(shareCore(obj), false)) return nullptr;
    StateRecord state;
    std::string recordedAs;
    {
        ObjectCore &core = coreOf(obj);
        std::lock_guard guard(core.lock);
        state = core.state;
        addForeign(state, core.foreign);
        recordedAs = core.recordedClass;
    }
    state.erase(StateKey{kObjectClassKey, kKeyObjectId});
    SOMClass *cls = WPS_CALL(SOMObject, somGetClass, obj);
    return make(cls, folder, 0, &state, {}, recordedAs, {}, prepare);
}

WPObject *ShellCore::shadowOf(WPObject *obj, WPFolder *folder) {
    PSZ title = WPS_CALL(WPObject, wpQueryTitle, obj);
    std::string titleCopy = title != nullptr ? title : "";
    ULONG target = handleOf(obj);
    return make(WPShadowClassData.classObject, folder, 0, nullptr, {}, {}, {}, [&](WPObject *shadow) {
        setShadowLink(shadow, target);
        WPS_CALL(WPObject, wpSetTitle, shadow, titleCopy.c_str());
    });
}

bool ShellCore::claimObjectId(WPObject *obj, std::string_view objectId) {
    ULONG handle = handleOf(obj);
    if (handle == 0) return true;
    std::string key = upperAscii(objectId);
    std::lock_guard guard(tableLock_);
    if (!key.empty()) {
        auto found = objectIds_.find(key);
        if (found != objectIds_.end() && found->second != handle) return false;
        /* One asleep in this run keeps its id for the run that wakes it. */
        for (const auto &[other, asleep] : asleep_)
            if (upperAscii(asleep.objectId) == key) return false;
    }
    std::erase_if(objectIds_, [&](const auto &entry) { return entry.second == handle; });
    if (!key.empty()) objectIds_.emplace(std::move(key), handle);
    return true;
}

WPObject *ShellCore::byHandle(ULONG handle) const {
    std::lock_guard guard(tableLock_);
    auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : found->second->self;
}

WPObject *ShellCore::byObjectId(std::string_view objectId) const {
    std::lock_guard guard(tableLock_);
    auto id = objectIds_.find(upperAscii(objectId));
    if (id == objectIds_.end()) return nullptr;
    auto found = objects_.find(id->second);
    return found == objects_.end() ? nullptr : found->second->self;
}

WPObject *ShellCore::byTitle(std::string_view title, WPFolder *within) const {
    std::lock_guard guard(tableLock_);
    for (const auto &[handle, core] : objects_) {
        std::lock_guard coreGuard(core->lock);
        if (core->title == title && (within == nullptr || core->folder == within)) return core->self;
    }
    return nullptr;
}

std::vector<WPObject *> ShellCore::contents(WPFolder *folder) const {
    std::vector<WPObject *> found;
    if (folder == nullptr) return found;
    std::lock_guard guard(tableLock_);
    auto in = children_.find(folder);
    if (in == children_.end()) return found;
    found.reserve(in->second.size());
    for (ULONG handle : in->second) {
        if (auto obj = objects_.find(handle); obj != objects_.end()) found.push_back(obj->second->self);
    }
    return found;
}

void ShellCore::placeIn(WPObject *obj, WPFolder *folder) {
    std::shared_ptr<ObjectCore> core = shareCore(obj);
    std::lock_guard guard(tableLock_);
    std::lock_guard coreGuard(core->lock);
    auto found = core->handle != 0 ? objects_.find(core->handle) : objects_.end();
    if (found != objects_.end() && found->second == core) {
        if (auto in = children_.find(core->folder); in != children_.end()) {
            in->second.erase(core->handle);
            if (in->second.empty()) children_.erase(in);
        }
        if (folder != nullptr) insertHandle(children_[folder], core->handle);
    }
    core->folder = folder;
    touch();
}

size_t ShellCore::objectCount() const {
    std::lock_guard guard(tableLock_);
    return objects_.size();
}

} // namespace wps
