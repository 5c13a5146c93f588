/*
** classmgr.cpp: the class manager, which knows every ready class by name.
** A class registered under a name already taken replaces the earlier one,
** so the newest build of a class is the one that is found.
*/
#include "som_internal.h"

namespace som {

void registerClass(SOMClass *cls) {
    std::lock_guard guard(state().lock);
    state().registry.insert_or_assign(recordOf(cls)->name, cls);
}

SOMClass *classByName(std::string_view name) {
    std::lock_guard guard(state().lock);
    auto found = state().registry.find(name);
    return found == state().registry.end() ? nullptr : found->second;
}

namespace {

SOMClass *mgrFindClass(SOMClassMgr *, somId classId, LONG majorVersion, LONG minorVersion) {
    SOMClass *cls = classByName(idText(classId));
    if (cls == nullptr) return nullptr;
    auto *check = reinterpret_cast<somTD_SOMClass_somCheckVersion *>(
        somResolve(cls, SOMClassClassData.somCheckVersion));
    return check != nullptr && check(cls, majorVersion, minorVersion) ? cls : nullptr;
}

SOMClass *mgrClassFromId(SOMClassMgr *, somId classId) { return classByName(idText(classId)); }

void mgrRegisterClass(SOMClassMgr *, SOMClass *classObj) {
    if (classObj == nullptr) {
        reportError(SOMERROR_NullObject, __FILE_NAME__, __LINE__);
        return;
    }
    registerClass(classObj);
}

} // namespace

void addClassMgrMethods(SOMClass *cls) {
    SOMClassMgrClassDataStructure &cd = SOMClassMgrClassData;
    const BuiltinMethod rows[] = {
        {&cd.somFindClass, "somFindClass", "c:oill", methodPtr(mgrFindClass)},
        {&cd.somClassFromId, "somClassFromId", "c:oi", methodPtr(mgrClassFromId)},
        {&cd.somRegisterClass, "somRegisterClass", "v:oc", methodPtr(mgrRegisterClass)},
    };
    addBuiltinMethods(cls, rows, std::size(rows));
}

} // namespace som
