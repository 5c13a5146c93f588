/*
** shell.cpp: the Shell facade.  What the user does to objects arrives
** here and becomes method calls on them, through resolution; operations
** that the object's style forbids are refused here or in the method
** (rename is refused here, so that classes still retitle their own
** objects freely through wpSetTitle).  Whatever puts an object into a
** folder asks the folder first as a drop would, so that a folder that
** refuses drops cannot be filled another way.
*/
#include <ctime>
#include <string>
#include <vector>

#include "actions.h"
#include "ui.h"
#include "wps/classes/calls.h"
#include "wps/classes/procs.h"
#include "shellcore.h"

namespace wps {
// Puts one object in front of the shell's core, which exists only from a successful start until
// shutdown. Class, lookup and count calls test for the core first and answer null, zero or an
// empty list without it. Most user actions skip that test and go straight to the action functions
// or to the object's own method. The host ends each event with endOfEvent, which brings views up
// to date before it runs the deferred saves.
Shell::Shell() = default;

// Harmless after an explicit shutdown, which leaves no core behind and so makes a second one
// return at once.
Shell::~Shell() { shutdown(); }

bool Shell::start(ShellConfig config) {
    // A start while running fails without touching the running core.
    if (core_ != nullptr) return false;
    core_ = std::make_unique<ShellCore>(std::move(config));
    if (core_->start()) return true;
    // Dropping the failed core makes running() false again and lets a later start try afresh.
    core_.reset();
    return false;
}

void Shell::shutdown() {
    if (core_ == nullptr) return;
    // The core is released only after its own shutdown returns, so calls that come back through
    // this object meanwhile still find it.
    core_->shutdown();
    core_.reset();
}

bool Shell::running() const { return core_ != nullptr; }

/* ---- Classes ---------------------------------------------------------- */

SOMClass *Shell::loadClass(std::string_view className, std::string_view moduleName) {
    return core_ != nullptr ? core_->loadClass(className, moduleName) : nullptr;
}

SOMClass *Shell::registerClass(SOMClass *cls) {
    return core_ != nullptr ? core_->registerClass(cls) : nullptr;
}

SOMClass *Shell::findClass(std::string_view className) const {
    return core_ != nullptr ? core_->findClass(className) : nullptr;
}

/* ---- Objects ---------------------------------------------------------- */

WPObject *Shell::create(std::string_view className, std::string_view setup, WPFolder *folder,
                        CreateRefusal *why, std::string_view title) {
    if (core_ == nullptr) {
        if (why != nullptr) *why = CreateRefusal::NotMade;
        return nullptr;
    }
    return createObject(*core_, className, setup, folder, why, title);
}

WPObject *Shell::wake(std::string_view className, ULONG handle, const StateRecord &state,
                      WPFolder *folder) {
    if (core_ == nullptr) return nullptr;
    if (folder == nullptr) folder = core_->desktop();
    // The check comes after the desktop is filled in for a null folder, so both cases pass through
    // it. An object that is no folder cannot receive the woken one.
    if (!WPS_CALL(SOMObject, somIsA, folder, WPFolderClassData.classObject)) return nullptr;
    // make gets a pointer to this copy, so the caller's record stays as it was.
    StateRecord copy = state;
    return core_->make(core_->classFor(className), folder, handle, &copy, {}, className);
}

bool Shell::destroy(WPObject *obj) {
    return core_ != nullptr && obj != nullptr && core_->destroy(obj);
}

WPObject *Shell::byHandle(ULONG handle) const {
    return core_ != nullptr ? core_->byHandle(handle) : nullptr;
}

std::vector<Shell::Asleep> Shell::asleep() const {
    return core_ != nullptr ? core_->asleep() : std::vector<Asleep>{};
}

WPObject *Shell::byObjectId(std::string_view objectId) const {
    return core_ != nullptr ? core_->byObjectId(objectId) : nullptr;
}

WPObject *Shell::byTitle(std::string_view title, WPFolder *within) const {
    return core_ != nullptr ? core_->byTitle(title, within) : nullptr;
}

std::vector<WPObject *> Shell::contents(WPFolder *folder) const {
    return core_ != nullptr ? core_->contents(folder) : std::vector<WPObject *>{};
}

WPFolder *Shell::desktop() const { return core_ != nullptr ? core_->desktop() : nullptr; }

size_t Shell::objectCount() const { return core_ != nullptr ? core_->objectCount() : 0; }

/* ---- What the user does ------------------------------------------------ */

HWND Shell::open(WPObject *obj, ULONG view) {
    return openObject(obj, NULLHANDLE, view);
}

// The wps:: is needed: without it the name would find this member and the call would recurse
// forever.
bool Shell::closeView(WPObject *obj, HWND hwnd) { return wps::closeView(obj, hwnd); }

bool Shell::close(WPObject *obj) { return WPS_CALL(WPObject, wpClose, obj); }

bool Shell::rename(WPObject *obj, std::string_view title) { return renameObject(obj, title); }

bool Shell::setup(WPObject *obj, std::string_view setupString) {
    // A string_view need not end in a null character, but wpSetup is given a C string; text holds
    // one until the call returns.
    SecretText text(setupString);
    return WPS_CALL(WPObject, wpSetup, obj, text.c_str());
}

bool Shell::move(WPObject *obj, WPFolder *folder) { return moveObject(obj, folder); }

WPObject *Shell::copy(WPObject *obj, WPFolder *folder) { return copyObject(obj, folder); }

WPObject *Shell::shadow(WPObject *obj, WPFolder *folder) { return shadowObject(obj, folder); }

bool Shell::remove(WPObject *obj, Refusal *refusal) {
    if (core_ == nullptr || obj == nullptr) return false;
    // Throws away a refusal left by an earlier operation, which would otherwise be reported as the
    // cause of this one.
    core_->takeRefusal();
    if (WPS_CALL(WPObject, wpDelete, obj, 0) != 0) return true;
    // A refusal with a text but no object is kept as it is: that is the home refusing. Only when
    // both are empty is the cause worked out here, from the object's style.
    Refusal why = core_->takeRefusal();
    /* Refused before the shell was asked: by the object's own method. */
    if (why.object == nullptr && why.why.empty())
        why = Refusal{obj, (WPS_CALL(WPObject, wpQueryStyle, obj) & OBJSTYLE_NODELETE) ? "its style forbids it"
                                                                                       : "it refuses"};
    // Written only when wpDelete fails; success, a null object or a missing core leave the
    // caller's Refusal unchanged.
    if (refusal != nullptr) *refusal = std::move(why);
    return false;
}

DragResult Shell::drag(std::span<WPObject *const> objects, WPObject *target, USHORT operation) {
    return dragObjects(objects, target, operation);
}

DragResult Shell::dragOver(std::span<WPObject *const> objects, WPObject *target, USHORT operation) {
    return askDrop(objects, target, operation);
}

// Null also when the shadow has a link but byHandle finds no object under that handle.
WPObject *Shell::linkOf(WPObject *shadow) const {
    ULONG handle = shadowLink(shadow);
    return handle != 0 ? byHandle(handle) : nullptr;
}

/* ---- Data files --------------------------------------------------------- */

std::optional<Shell::DataFile> Shell::dataFile(WPObject *obj) const {
    std::optional<DataFileFacts> facts = dataFileFacts(obj);
    if (!facts) return std::nullopt;
    return DataFile{facts->content, facts->size, facts->type, facts->changed};
}

std::optional<store::ContentFiles> Shell::contentFiles() const { return homeContentFiles(); }

WPObject *Shell::createDataFile(WPFolder *folder, std::string_view title, const store::Stored &stored,
                                CreateRefusal *why) {
    if (core_ == nullptr) {
        if (why != nullptr) *why = CreateRefusal::NotMade;
        return nullptr;
    }
    // The change time is the moment of this call, not a time taken from the stored file.
    DataFileFacts facts{stored.name, stored.size, stored.type, static_cast<std::int64_t>(std::time(nullptr))};
    // The lambda holds facts by reference, so it must not be run after this method returns.
    return createObject(*core_, "WPDataFile", {}, folder, why, title,
                        [&](WPObject *obj) { setDataFileFacts(obj, facts); });
}

/* ---- Saves -------------------------------------------------------------- */

bool Shell::requestSave(WPObject *obj) { return WPS_CALL(WPObject, wpSaveDeferred, obj); }

bool Shell::saveNow(WPObject *obj) { return WPS_CALL(WPObject, wpSaveImmediate, obj); }

size_t Shell::endOfEvent() {
    // Asked again below instead of kept, since the steps between can change the answer. The second
    // test also guards the use of core_ there.
    if (mayServe()) closeAfterLockUp();
    refreshViews();
    size_t done = runDeferredSaves();
    if (mayServe() && core_->sink() != nullptr) core_->sink()->eventEnded();
    return done;
}

bool Shell::mayServe() const { return core_ != nullptr && core_->onShellThread() && !core_->dialogActive(); }

size_t Shell::runDeferredSaves() {
    // Zero can mean that the saves were held back, not that none are waiting; pendingSaves tells
    // the two apart.
    if (core_ == nullptr || !core_->onShellThread() || core_->dialogActive()) return 0;
    return core_->runDeferredSaves();
}

size_t Shell::pendingSaves() const { return core_ != nullptr ? core_->pendingSaves() : 0; }

} // namespace wps
