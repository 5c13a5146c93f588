/*
** resolve.cpp: reaching methods and instance data, and checking objects
** against classes.  The inline resolvers of som.h fall back on the
** checked paths here, which report a null object or a bad token.
*/
#include "som_internal.h"

namespace som {
namespace {

[[gnu::noinline, gnu::cold]] somMethodPtr resolveFailed(int code, int line) {
    reportError(code, __FILE_NAME__, line);
    return nullptr;
}

/* One unsigned compare rejects 0 as well as indices past the end; a bad
** token is reported at the caller's line. */
somMethodPtr entryOf(const somMethodTab *tab, somMToken token, int line) {
    size_t index = indexFromToken(token);
    if (index - 1 >= tab->entryCount - 1) [[unlikely]] return resolveFailed(SOMERROR_BadToken, line);
    return tab->entries[index];
}

} // namespace
} // namespace som

using namespace som;

somMethodPtr somResolveChecked(SOMObject *obj, somMToken token) {
    if (obj == nullptr) [[unlikely]] return resolveFailed(SOMERROR_NullObject, __LINE__);
    return entryOf(obj->mtab, token, __LINE__);
}

somMethodPtr somParentResolveChecked(somMethodTabs parentMtabs, somMToken token) {
    if (parentMtabs == nullptr) [[unlikely]] return resolveFailed(SOMERROR_NullObject, __LINE__);
    return entryOf(parentMtabs->mtab, token, __LINE__);
}

void *somDataResolve(SOMObject *obj, somDToken token) {
    return reinterpret_cast<char *>(obj) + reinterpret_cast<uintptr_t>(token);
}

SOMObject *somTestClsChecked(SOMObject *obj, SOMClass *aClass, const char *file, int line) {
    if (obj == nullptr) {
        reportError(SOMERROR_NullObject, file, line);
        return nullptr;
    }
    if (!descendsFrom(SOM_GetClass(obj), aClass)) reportError(SOMERROR_NotAnInstance, file, line);
    return obj;
}

SOMClass *somConstructClass(somTD_classInitRoutine *initRoutine, SOMClass *parentClass,
                            SOMClass *metaClass, SOMClass **tempClassObject) {
    if (initRoutine == nullptr || tempClassObject == nullptr) {
        reportError(SOMERROR_BadClassInit, __FILE_NAME__, __LINE__);
        return nullptr;
    }
    *tempClassObject = nullptr;
    initRoutine(parentClass, metaClass);
    return *tempClassObject;
}
