/*
** lockstate.cpp: asking the lockable folder class for an object's access
** record.  The record also holds the sealed password: it is wiped at once.
*/
#include "lockstate.h"

#include <string.h>

#include <string>

#include "host.h"
#include "kivro/frame/kivro.h"
#include "somcall.hpp"

namespace workplace {
namespace {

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
    SOMClass *lockable = SOM_RESOLVE(SOMClassMgr, somClassFromId, SOMClassMgrObject)(SOMClassMgrObject, &kClassText);
    if (lockable == nullptr || !SOM_RESOLVE(SOMObject, somIsA, obj)(obj, lockable)) return false;
    SOMClass *cls = SOM_RESOLVE(SOMObject, somGetClass, obj)(obj);
    somMethodPtr query = nullptr;
    if (cls == nullptr || !SOM_RESOLVE(SOMClass, somFindMethod, cls)(cls, &kQueryText, &query) || query == nullptr)
        return titleOf(obj).find(kLockMarker) != std::string::npos;
    KivroInfo info{};
    reinterpret_cast<somTD_Kivro_QueryInfo *>(query)(obj, &info);
    bool locked = info.fLocked != 0;
    explicit_bzero(&info, sizeof info);
    return locked;
}

WPFolder *lockedAround(WPFolder *folder) {
    for (WPFolder *f = folder; f != nullptr; f = folderOf(f))
        if (lockedByItsClass(f)) return f;
    return nullptr;
}

} // namespace workplace
