/*
** classbuild.h: building the shell's classes the way a class library
** builds its own: somNew on the metaclass, somInitClass, one
** somAddStaticMethod per new method (with its redispatch and apply stubs),
** somOverrideSMethod per override, somGetPClsMtab, somSetClassData and
** somClassReady, each through the SOMClass methods.  The stubs are made
** from the method's type, so every new method has both without a
** hand-written pair.
*/
#ifndef WPS_CLASSBUILD_H
#define WPS_CLASSBUILD_H

#include <cstdarg>
#include <span>
#include <tuple>
#include <type_traits>

#include "calls.h"

/* An id in the object model's static form: a word holding the name's
** place.  WPS_ID(wpOpen) makes somMN_wpOpen. */
#define WPS_ID(name)                                      \
    static char      somMN_##name##_text[] = #name;      \
    static somString somMN_##name##_word = somMN_##name##_text; \
    [[maybe_unused]] static somId somMN_##name = &somMN_##name##_word

namespace wps {

/* Dispatch by name carries a 32-bit result: ULONG-sized values and message
** results, which hold 32 bits.  Methods with a pointer result are reached
** by token only and register no stubs. */
template <class R>
constexpr bool kCarries32 = std::is_void_v<R> || std::is_integral_v<R> || std::is_same_v<R, MRESULT>;

template <class R>
ULONG toLong(R r) {
    if constexpr (std::is_same_v<R, MRESULT>) return LONGFROMMR(r);
    else return static_cast<ULONG>(r);
}

template <class R>
R fromLong(ULONG v) {
    if constexpr (std::is_same_v<R, MRESULT>) return MRFROMLONG(v);
    else return static_cast<R>(v);
}

/* The next argument of a list, for pack expansions. */
template <class T, class List>
T nextArg(List &list) {
    return va_arg(list, T);
}

template <class F, class Rec, Rec *Record, somMToken Rec::*Token, somId *Id>
struct Stubs;

template <class R, class Self, class... A, class Rec, Rec *Record, somMToken Rec::*Token, somId *Id>
struct Stubs<R(Self *, A...), Rec, Record, Token, Id> {
    /* Has the arguments and result of the method; hands the call to
    ** dispatch by name with the descriptor the object's class knows. */
    static R redispatch(Self *self, A... args) {
        SOMClass *cls = WPS_CALL(SOMObject, somGetClass, self);
        somId descriptor = WPS_CALL(SOMClass, somGetMethodDescriptor, cls, *Id);
        ULONG result = SOMObjectCClassData.somDispatchL(self, *Id, descriptor, args...);
        if constexpr (std::is_void_v<R>) (void)result;
        else return fromLong<R>(result);
    }

    /* Takes the arguments from the list, calls through normal resolution. */
    static ULONG apply(SOMObject *self, somId, somId, [[maybe_unused]] va_list list) {
        std::tuple<A...> args{nextArg<A>(list)...};
        auto *proc = reinterpret_cast<R (*)(Self *, A...)>(somResolve(self, Record->*Token));
        if constexpr (std::is_void_v<R>) {
            std::apply([&](A... a) { proc(self, a...); }, args);
            return 0;
        } else {
            return toLong<R>(std::apply([&](A... a) { return proc(self, a...); }, args));
        }
    }

    static somMethodPtr rd() {
        if constexpr (kCarries32<R>) return reinterpret_cast<somMethodPtr>(&redispatch);
        else return nullptr;
    }
    static somMethodPtr ap() {
        if constexpr (kCarries32<R>) return reinterpret_cast<somMethodPtr>(&apply);
        else return nullptr;
    }
};

template <class F>
somMethodPtr proc(F *f) { return reinterpret_cast<somMethodPtr>(f); }

/* One new method: where its token goes, its id and descriptor, procedure
** and stubs. */
struct StaticMethod {
    somMToken   *tokenWord;
    somId       *methodId;
    somMethodPtr method;
    somMethodPtr redispatchStub;
    somMethodPtr applyStub;
};

struct Override {
    const char  *methodName;
    somMethodPtr method;
};

/* Everything a class-initialisation routine needs to know of its class. */
struct ClassPlan {
    const char                   *name;
    LONG                          instanceSize;
    LONG                          majorVersion;
    LONG                          minorVersion;
    std::span<const StaticMethod> methods;
    std::span<const Override>     overrides;
    somClassDataStructure        *classData;     /* class object word first */
    somMethodTabs                *parentMtab;    /* in the CClassData record */
    somDToken                    *instanceToken; /* likewise */
    SOMClass                    **tempClassObject;
};

/* The body of a class-initialisation routine (see somConstructClass). */
void buildClass(const ClassPlan &plan, SOMClass *parentClass, SOMClass *metaClass);

/* The version check every NewClass function makes first: major 0 or 1,
** minor at most 2 (signed, so a negative minor passes).  A bad request
** prints "<functionName>: Error, bad version numbers." and reports 20079;
** false when the error routine comes back. */
bool versionOk(const char *functionName, LONG major, LONG minor);

/* A class object word that other threads may read while it is written. */
SOMClass *publishedClass(const somClassDataStructure &classData);
void publishClass(somClassDataStructure &classData, SOMClass *cls);

/* A class from the class manager; reports errorCode when it is missing. */
SOMClass *findClassOr(const char *className, LONG major, LONG minor, int errorCode);

/* Builds a class once: the published class object when there is one,
** else, under the lock that all shell class builds share (NewClass
** functions call each other), the parent and the metaclass are made to
** exist and somConstructClass runs the class-initialisation routine. */
SOMClass *constructOnce(const somClassDataStructure &classData, somTD_classInitRoutine *init,
                        SOMClass *(*parent)(), SOMClass *(*metaclass)(SOMClass *parent),
                        SOMClass **tempClassObject);

/* Class-data records as the object model sees them. */
template <class Rec>
somClassDataStructure &asClassData(Rec &record) {
    return *reinterpret_cast<somClassDataStructure *>(&record);
}

/* Error codes of the shell's class creation (fatal, like a class
** library's). */
constexpr int kErrBadVersion = 20079;
constexpr int kErrNoClassMgr = 20149;
constexpr int kErrNoParent = 20219;
constexpr int kErrNoMetaclass = 20229;

/* The descriptor of every new method of the shell's classes. */
extern somId kDescriptor;

} // namespace wps

/* A row of a static-method table for method `m` of class `cls`. */
#define WPS_NEW_METHOD(cls, m, procedure)                                                 \
    {&cls##ClassData.m, &somMN_##m, ::wps::proc(procedure),                                \
     ::wps::Stubs<somTD_##cls##_##m, cls##ClassDataStructure, &cls##ClassData,             \
                  &cls##ClassDataStructure::m, &somMN_##m>::rd(),                          \
     ::wps::Stubs<somTD_##cls##_##m, cls##ClassDataStructure, &cls##ClassData,             \
                  &cls##ClassDataStructure::m, &somMN_##m>::ap()}

#endif /* WPS_CLASSBUILD_H */
