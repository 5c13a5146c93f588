/*
** resolve.cpp: reaching methods and instance data, and checking objects
** against classes.  the inline resolvers of som.h fall back on the
** checked paths here, which report a null object or a bad token.
*/
#include "som_internal.h"

namespace som {
namespace {

[[gnu::noinline, gnu::cold]] somMethodPtr resolveFailed(int code, int line) {
    reportError(code, __FILE_NAME__, line);
    return nullptr;
}

} // namespace
} // namespace som

using namespace som;

somMethodPtr somResolveChecked(SOMObject *obj, somMToken token) {
    if (obj == nullptr) [[unlikely]] return resolveFailed(SOMERROR_NullObject, __LINE__);
    const somMethodTab *tab = obj->mtab;
    size_t index = indexFromToken(token);
    /* One unsigned compare rejects 0 as well as indices past the end. */
    if (index - 1 >= tab->entryCount - 1) [[unlikely]] return resolveFailed(SOMERROR_BadToken, __LINE__);
    return tab->entries[index];
}

somMethodPtr somParentResolveChecked(somMethodTabs parentMtabs, somMToken token) {
    if (parentMtabs == nullptr) [[unlikely]] return resolveFailed(SOMERROR_NullObject, __LINE__);
    const somMethodTab *tab = parentMtabs->mtab;
    size_t index = indexFromToken(token);
    if (index - 1 >= tab->entryCount - 1) [[unlikely]] return resolveFailed(SOMERROR_BadToken, __LINE__);
    return tab->entries[index];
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
