/*
** object.cpp: the methods of SOMObject, the root of every class.
*/
#include "som_internal.h"

namespace som {
namespace {

// Empty, but registered so that newObject and objFree find a procedure when a class overrides
// neither.
void objInit(SOMObject *) {}
void objUninit(SOMObject *) {}

/* Class objects are never freed: too much may still point at them. */
void objFree(SOMObject *self) {
    if (self == nullptr || isClassObject(self)) return;
    // Resolving through the object's own table runs a subclass's override, which needs the storage
    // still allocated.
    auto *uninit = reinterpret_cast<somTD_SOMObject_somUninit *>(
        somResolve(self, SOMObjectClassData.somUninit));
    if (uninit != nullptr) uninit(self);
    freeObject(self);
}

SOMClass *objGetClass(SOMObject *self) { return SOM_GetClass(self); }

// An instance of SOMClassMgr tested against SOMObject gives TRUE here but FALSE in
// objIsInstanceOf; a null class gives FALSE.
BOOL objIsA(SOMObject *self, SOMClass *aClassObj) {
    return descendsFrom(SOM_GetClass(self), aClassObj) ? TRUE : FALSE;
}

BOOL objIsInstanceOf(SOMObject *self, SOMClass *aClassObj) {
    return SOM_GetClass(self) == aClassObj ? TRUE : FALSE;
}

// Inherited methods count, since initClass copies the parent's names. The lookup locks the state
// mutex, so callers must not hold it.
BOOL objRespondsTo(SOMObject *self, somId methodId) {
    MethodView view;
    return lookupMethod(SOM_GetClass(self), methodId, &view) ? TRUE : FALSE;
}

} // namespace

void addObjectMethods(SOMClass *cls) {
    SOMObjectClassDataStructure &cd = SOMObjectClassData;
    // Row order fixes the tokens: slot 0 is reserved and the root inherits nothing, so somInit
    // gets 1 and somRespondsTo 7.
    const BuiltinMethod rows[] = {
        {&cd.somInit, "somInit", "v:o", methodPtr(objInit)},
        {&cd.somUninit, "somUninit", "v:o", methodPtr(objUninit)},
        {&cd.somFree, "somFree", "v:o", methodPtr(objFree)},
        {&cd.somGetClass, "somGetClass", "c:o", methodPtr(objGetClass)},
        {&cd.somIsA, "somIsA", "b:oc", methodPtr(objIsA)},
        {&cd.somIsInstanceOf, "somIsInstanceOf", "b:oc", methodPtr(objIsInstanceOf)},
        {&cd.somRespondsTo, "somRespondsTo", "b:oi", methodPtr(objRespondsTo)},
    };
    addBuiltinMethods(cls, rows, std::size(rows));
}

} // namespace som
