/*
** classes.cpp: class records, method tables and the making of objects.
** Every change to a class happens under the object model's one mutex; the
** method table of a class is sized when the class is initialised, so a
** method table that objects already point at never moves and resolution
** can read it without a lock.  Errors are reported after the lock is let
** go, because a replaced error routine may call back into the object model.
*/
#include "som_internal.h"

#include <algorithm>
#include <cstdlib>

namespace som {

State &state() {
    static Immortal<State> s;
    return s.get();
}

const MethodInfo *ClassRecord::findMethod(std::string_view methodName) const {
    auto found = methodByName.find(methodName);
    return found == methodByName.end() ? nullptr : &methods[found->second];
}

SOMObject *allocateObject(size_t size) {
    void *storage = std::calloc(1, size < kHeaderSize ? kHeaderSize : size);
    if (storage == nullptr) reportError(SOMERROR_OutOfMemory, __FILE_NAME__, __LINE__);
    return static_cast<SOMObject *>(storage);
}

void freeObject(SOMObject *obj) { std::free(obj); }

/* Scans only the class's own line, so an ancestor still being built in
** another thread is never read.  A class not yet initialised has an empty
** line and stands only for itself. */
bool descendsFrom(SOMClass *cls, SOMClass *ancestor) {
    if (ancestor == nullptr || cls == nullptr) return false;
    if (cls == ancestor) return true;
    const std::vector<SOMClass *> &line = recordOf(cls)->ancestry;
    return std::find(line.begin(), line.end(), ancestor) != line.end();
}

bool isClassObject(SOMObject *obj) {
    return descendsFrom(SOM_GetClass(obj), SOMClassClassData.classObject);
}

ClassRecord &attachRecord(SOMClass *cls) {
    auto record = std::make_unique<ClassRecord>();
    ClassRecord &rec = *record;
    rec.self = cls;
    rec.entries.assign(1, nullptr);   /* slot 0: no token is 0 */
    rec.mtab.classObject = cls;
    rec.mtab.entries = rec.entries.data();
    rec.mtab.entryCount = rec.entries.size();
    *reinterpret_cast<ClassRecord **>(reinterpret_cast<char *>(cls) + kClassDataOffset) = &rec;
    std::lock_guard guard(state().lock);
    state().records.push_back(std::move(record));
    return rec;
}

SOMObject *newObject(SOMClass *cls) {
    ClassRecord *rec = recordOf(cls);
    if (!rec->ready.load(std::memory_order_acquire)) {
        reportError(SOMERROR_ClassNotReady, __FILE_NAME__, __LINE__);
        return nullptr;
    }
    SOMObject *obj = allocateObject(rec->instanceSize);
    if (obj == nullptr) return nullptr;
    obj->mtab = &rec->mtab;
    if (descendsFrom(cls, SOMClassClassData.classObject)) attachRecord(obj);
    auto *init = reinterpret_cast<somTD_SOMObject_somInit *>(
        somResolve(obj, SOMObjectClassData.somInit));
    if (init != nullptr) init(obj);
    return obj;
}

namespace {

/* Copies the parent's layout and methods into a fresh class record. */
void inheritFrom(ClassRecord &rec, ClassRecord *parentRec, LONG instanceSize,
                 LONG maxStaticMethods) {
    size_t inherited = 1;
    rec.dataOffset = kHeaderSize;
    if (parentRec != nullptr) {
        inherited = parentRec->mtab.entryCount;
        rec.dataOffset = alignUp(parentRec->instanceSize);
        rec.methods = parentRec->methods;
        rec.methodByName = parentRec->methodByName;
    }
    rec.instanceSize = rec.dataOffset + static_cast<size_t>(instanceSize);
    rec.entries.assign(inherited + static_cast<size_t>(maxStaticMethods), nullptr);
    if (parentRec != nullptr) {
        std::copy_n(parentRec->entries.begin(), inherited, rec.entries.begin());
    }
    rec.mtab.entries = rec.entries.data();
    rec.mtab.entryCount = inherited;

    if (parentRec != nullptr) rec.ancestry = parentRec->ancestry;
    rec.ancestry.push_back(rec.self);
    rec.mtab.ancestry = rec.ancestry.data();
    rec.mtab.ancestryCount = rec.ancestry.size();
    /* The parents' tables, nearest first: the line read back past the class. */
    for (auto p = rec.ancestry.rbegin() + 1; p != rec.ancestry.rend(); ++p) {
        rec.parentTabs.push_back({&recordOf(*p)->mtab, nullptr});
    }
    for (size_t i = 1; i < rec.parentTabs.size(); ++i) {
        rec.parentTabs[i - 1].next = &rec.parentTabs[i];
    }
}

} // namespace

void initClass(SOMClass *cls, const char *name, SOMClass *parent, LONG instanceSize,
               LONG maxStaticMethods, LONG major, LONG minor) {
    if (name == nullptr || *name == '\0' || instanceSize < 0 || maxStaticMethods < 0) {
        reportError(SOMERROR_BadClassInit, __FILE_NAME__, __LINE__);
        return;
    }
    /* A class without a parent descends from SOMObject, once it exists. */
    if (parent == nullptr) parent = SOMObjectClassData.classObject;
    ClassRecord *parentRec = parent != nullptr ? recordOf(parent) : nullptr;
    if (parentRec != nullptr && !parentRec->ready.load(std::memory_order_acquire)) {
        reportError(SOMERROR_ClassNotReady, __FILE_NAME__, __LINE__);
        return;
    }
    int error = 0;
    {
        std::lock_guard guard(state().lock);
        ClassRecord &rec = *recordOf(cls);
        if (rec.initialised) {
            error = SOMERROR_BadClassInit;
        } else {
            rec.name = name;
            rec.parent = parent;
            rec.metaclass = SOM_GetClass(cls);
            rec.majorVersion = major;
            rec.minorVersion = minor;
            rec.maxStaticMethods = maxStaticMethods;
            inheritFrom(rec, parentRec, instanceSize, maxStaticMethods);
            rec.initialised = true;
        }
    }
    if (error != 0) reportError(error, __FILE_NAME__, __LINE__);
}

somMToken addStaticMethod(SOMClass *cls, somId methodId, somId descriptor, somMethodPtr method,
                          somMethodPtr redispatchStub, somMethodPtr applyStub) {
    std::string_view name = idText(methodId);
    int error = 0;
    size_t index = 0;
    {
        std::lock_guard guard(state().lock);
        ClassRecord &rec = *recordOf(cls);
        if (!rec.initialised || name.empty()) {
            error = SOMERROR_BadClassInit;
        } else if (const MethodInfo *known = rec.findMethod(name)) {
            /* A second method of one name could never be found by id. */
            error = SOMERROR_BadClassInit;
            index = known->index;
        } else if (rec.staticMethodCount >= rec.maxStaticMethods) {
            error = SOMERROR_TooManyMethods;
        } else {
            index = rec.mtab.entryCount;
            rec.entries[index] = method;
            rec.methods.push_back({std::string(name), descriptor, index, redispatchStub, applyStub});
            rec.methodByName.emplace(std::string(name), rec.methods.size() - 1);
            rec.staticMethodCount++;
            rec.mtab.entryCount = index + 1;
        }
    }
    if (error != 0) reportError(error, __FILE_NAME__, __LINE__);
    return tokenFromIndex(index);
}

void overrideMethod(SOMClass *cls, somId methodId, somMethodPtr method) {
    int error = 0;
    {
        std::lock_guard guard(state().lock);
        ClassRecord &rec = *recordOf(cls);
        const MethodInfo *info = rec.findMethod(idText(methodId));
        if (!rec.initialised) {
            error = SOMERROR_BadClassInit;
        } else if (info == nullptr) {
            error = SOMERROR_MethodNotFound;
        } else {
            rec.entries[info->index] = method;
        }
    }
    if (error != 0) reportError(error, __FILE_NAME__, __LINE__);
}

void markReady(SOMClass *cls) {
    bool initialised = false;
    {
        std::lock_guard guard(state().lock);
        ClassRecord &rec = *recordOf(cls);
        initialised = rec.initialised;
        if (initialised) rec.ready.store(true, std::memory_order_release);
    }
    if (!initialised) reportError(SOMERROR_BadClassInit, __FILE_NAME__, __LINE__);
}

bool lookupMethod(SOMClass *cls, somId methodId, MethodView *out) {
    std::lock_guard guard(state().lock);
    ClassRecord &rec = *recordOf(cls);
    const MethodInfo *info = rec.findMethod(idText(methodId));
    if (info == nullptr) return false;
    *out = {info->descriptor, rec.entries[info->index], info->redispatchStub, info->applyStub};
    return true;
}

void addBuiltinMethods(SOMClass *cls, const BuiltinMethod *rows, size_t count) {
    for (const BuiltinMethod &row : std::span(rows, count)) {
        *row.tokenWord = addStaticMethod(cls, somIdFromString(row.name),
                                         somIdFromString(row.descriptor), row.procedure,
                                         nullptr, nullptr);
    }
}

} // namespace som
