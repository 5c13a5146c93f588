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

/* The class's query of its access record; null for an object of another
** class, or when the lockable class has none. */
somTD_Kivro_QueryInfo *queryOf(WPObject *obj, bool &lockable) {
    lockable = false;
    if (obj == nullptr || SOMClassMgrObject == nullptr) return nullptr;
    /* Only a class known here that the object is of: a method of the same
    ** name in an unrelated class is not called with this record. */
    SOMClass *cls = SOM_RESOLVE(SOMClassMgr, somClassFromId, SOMClassMgrObject)(SOMClassMgrObject, &kClassText);
    if (cls == nullptr || !SOM_RESOLVE(SOMObject, somIsA, obj)(obj, cls)) return nullptr;
    lockable = true;
    SOMClass *own = SOM_RESOLVE(SOMObject, somGetClass, obj)(obj);
    somMethodPtr query = nullptr;
    if (own == nullptr || !SOM_RESOLVE(SOMClass, somFindMethod, own)(own, &kQueryText, &query)) return nullptr;
    return reinterpret_cast<somTD_Kivro_QueryInfo *>(query);
}

/* One flag of the record; the rest, the sealed password with it, wiped. */
template <typename Flag>
bool flagOf(somTD_Kivro_QueryInfo *query, WPObject *obj, Flag flag) {
    KivroInfo info{};
    query(obj, &info);
    bool set = info.*flag != 0;
    explicit_bzero(&info, sizeof info);
    return set;
}

} // namespace

bool lockedByItsClass(WPObject *obj) {
    bool lockable = false;
    somTD_Kivro_QueryInfo *query = queryOf(obj, lockable);
    if (!lockable) return false;
    if (query == nullptr) return titleOf(obj).find(kLockMarker) != std::string::npos;
    return flagOf(query, obj, &KivroInfo::fLocked);
}

bool alwaysLockedByItsClass(WPObject *obj) {
    bool lockable = false;
    somTD_Kivro_QueryInfo *query = queryOf(obj, lockable);
    return query != nullptr && flagOf(query, obj, &KivroInfo::fCloseLock);
}

WPFolder *lockedAround(WPFolder *folder) {
    for (WPFolder *f = folder; f != nullptr; f = folderOf(f))
        if (lockedByItsClass(f)) return f;
    return nullptr;
}

} // namespace workplace
