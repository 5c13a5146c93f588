/*
** som_internal.h: the object model's private state.  A class object is an
** ordinary object whose SOMClass instance data is one pointer to a
** ClassRecord; the record holds everything the class knows about itself
** (name, ancestry, layout, methods) and owns the method table that its
** instances point at.  Records and class objects live until the process
** ends.
*/
#ifndef SOM_INTERNAL_H
#define SOM_INTERNAL_H

#include "som.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace som {

/* Holds a T that is never destroyed, so that the object model stays usable
** from other static destructors and from threads still running at exit. */
template <class T>
class Immortal {
public:
    Immortal() { std::construct_at(ptr()); }
    T &get() { return *ptr(); }

private:
    T *ptr() { return reinterpret_cast<T *>(storage_); }
    alignas(T) std::byte storage_[sizeof(T)];
};

/* Token encoding: method tokens are table indices, data tokens offsets. */
inline somMToken tokenFromIndex(size_t index) {
    return reinterpret_cast<somMToken>(static_cast<uintptr_t>(index));
}
inline size_t indexFromToken(somMToken token) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(token));
}
inline somDToken tokenFromOffset(size_t offset) {
    return reinterpret_cast<somDToken>(static_cast<uintptr_t>(offset));
}

constexpr size_t kHeaderSize = sizeof(somMethodTab *);
/* SOMClass's instance data (the record pointer) follows the header. */
constexpr size_t kClassDataOffset = kHeaderSize;

inline size_t alignUp(size_t n) { return (n + 7) & ~size_t{7}; }

/* One method a class responds to: what was registered for it, and where
** its procedure sits in the method table. */
struct MethodInfo {
    std::string  name;
    somId        descriptor = nullptr;
    size_t       index = 0;
    somMethodPtr redispatchStub = nullptr;
    somMethodPtr applyStub = nullptr;
};

struct ClassRecord {
    SOMClass   *self = nullptr;
    std::string name;
    SOMClass   *parent = nullptr;
    SOMClass   *metaclass = nullptr;
    LONG        majorVersion = 0;
    LONG        minorVersion = 0;
    size_t      dataOffset = 0;
    size_t      instanceSize = 0;     /* total size of an instance */
    LONG        maxStaticMethods = 0;
    LONG        staticMethodCount = 0;
    bool        initialised = false;
    std::atomic<bool> ready{false};
    somClassDataStructure *classData = nullptr;

    /* Inherited methods first, then the class's own, in token order. */
    std::vector<MethodInfo> methods;
    std::map<std::string, size_t, std::less<>> methodByName;

    /* Sized once at initialisation so that entries never move. */
    std::vector<somMethodPtr> entries;
    somMethodTab mtab{};
    std::vector<somMethodTabList> parentTabs;
    /* The class's line from the root down to itself; the method table
    ** points at it for the inline instance test. */
    std::vector<SOMClass *> ancestry;

    const MethodInfo *findMethod(std::string_view methodName) const;
};

/* The object model's shared state, guarded by one mutex. */
struct State {
    std::mutex lock;
    std::vector<std::unique_ptr<ClassRecord>> records;
    std::map<std::string, SOMClass *, std::less<>> registry;
};
State &state();

/* The record behind a class object. */
inline ClassRecord *recordOf(SOMClass *cls) {
    return *reinterpret_cast<ClassRecord **>(reinterpret_cast<char *>(cls) + kClassDataOffset);
}

/* ---- classes.cpp: class records and objects -------------------------- */

/* Makes an object of a ready class (or, while starting, any class), with a
** fresh record when the class is a metaclass.  Calls somInit. */
SOMObject *newObject(SOMClass *cls);
void       freeObject(SOMObject *obj);
bool       isClassObject(SOMObject *obj);
bool       descendsFrom(SOMClass *cls, SOMClass *ancestor);

/* Gives a class object of the bootstrap a record before SOMClass exists. */
ClassRecord &attachRecord(SOMClass *cls);

void      initClass(SOMClass *cls, const char *name, SOMClass *parent, LONG instanceSize,
                    LONG maxStaticMethods, LONG major, LONG minor);
somMToken addStaticMethod(SOMClass *cls, somId methodId, somId descriptor, somMethodPtr method,
                          somMethodPtr redispatchStub, somMethodPtr applyStub);
void      overrideMethod(SOMClass *cls, somId methodId, somMethodPtr method);
void      markReady(SOMClass *cls);

/* What a lookup by id hands back: copies, so no lock is held after it. */
struct MethodView {
    somId        descriptor = nullptr;
    somMethodPtr procedure = nullptr;
    somMethodPtr redispatchStub = nullptr;
    somMethodPtr applyStub = nullptr;
};
bool lookupMethod(SOMClass *cls, somId methodId, MethodView *out);

/* Zeroed storage for an object, and its release. */
SOMObject *allocateObject(size_t size);

/* ---- classmgr.cpp ----------------------------------------------------- */
void      registerClass(SOMClass *cls);
SOMClass *classByName(std::string_view name);

/* ---- builtin classes -------------------------------------------------- */
/* One method of a built-in class: where its token is published, its name
** and descriptor, and its procedure.  A built-in descriptor reads
** "result:arguments", one letter each: v void, o object, c class, b BOOL,
** i id, s text, l LONG, t token, p pointer, m method procedure. */
struct BuiltinMethod {
    somMToken   *tokenWord;
    const char  *name;
    const char  *descriptor;
    somMethodPtr procedure;
};
template <class F>
somMethodPtr methodPtr(F *procedure) { return reinterpret_cast<somMethodPtr>(procedure); }
void addBuiltinMethods(SOMClass *cls, const BuiltinMethod *rows, size_t count);

/* Adds the methods of SOMObject, SOMClass, SOMClassMgr to their classes
** and publishes their tokens in the class-data records. */
void addObjectMethods(SOMClass *cls);
void addClassMethods(SOMClass *cls);
void addClassMgrMethods(SOMClass *cls);

/* ---- dispatch.cpp ----------------------------------------------------- */
ULONG dispatchL(SOMObject *obj, somId methodId, somId descriptor, ...);

/* ---- textout.cpp ------------------------------------------------------ */
int  traceLevelFromEnvironment();
void reportError(int code, const char *file, int line);

/* Text of an id, empty for a null id. */
std::string_view idText(somId id);

} // namespace som

#endif /* SOM_INTERNAL_H */
