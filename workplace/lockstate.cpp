/*
** lockstate.cpp: asking the lockable folder class for an object's access
** record.  The record also holds the sealed password: it is wiped at once.
*/
#include "lockstate.h"

#include <string.h>

#include <string>

#include "host.h"
#include "kivro/frame/kivro.h"

namespace workplace {
namespace {

#define LOCK_CALL(cls, method, obj) \
    (reinterpret_cast<somTD_##cls##_##method *>(somResolve((SOMObject *)(obj), cls##ClassData.method)))

/* Static ids, as a class library makes them. */
char kClassName[] = "Kivro";
char kQueryName[] = "QueryInfo";
somString kClassText = kClassName;
somString kQueryText = kQueryName;

/* The line the lock adds below a folder's title. */
constexpr std::string_view kLockMarker = "<Private>";

} // namespace

bool lockedByItsClass(WPObject *obj) {
    if (obj == nullptr || SOMClassMgrObject == nullptr) return false;
    /* Only a class known here that the object is of: a method of the same
    ** name in an unrelated class is not called with this record. */
    SOMClass *lockable = LOCK_CALL(SOMClassMgr, somClassFromId, SOMClassMgrObject)(SOMClassMgrObject, &kClassText);
    if (lockable == nullptr || !LOCK_CALL(SOMObject, somIsA, obj)(obj, lockable)) return false;
    SOMClass *cls = LOCK_CALL(SOMObject, somGetClass, obj)(obj);
    somMethodPtr query = nullptr;
    if (cls == nullptr || !LOCK_CALL(SOMClass, somFindMethod, cls)(cls, &kQueryText, &query) || query == nullptr)
        return titleOf(obj).find(kLockMarker) != std::string::npos;
    KivroInfo info{};
    reinterpret_cast<somTD_Kivro_QueryInfo *>(query)(obj, &info);
    bool locked = info.fLocked != 0;
    explicit_bzero(&info, sizeof info);
    return locked;
}

} // namespace workplace
