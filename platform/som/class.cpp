/*
** class.cpp: the methods of SOMClass, the class of every class object.  A
** metaclass is a subclass of SOMClass and may override any of them; the
** calls that one of these methods makes on to another go through
** resolution so that such overrides are honoured.
*/
#include "som_internal.h"

namespace som {
namespace {

// The functions in this namespace take the receiver as an explicit first argument and are not
// called by name: addClassMethods() enters them in its table, and callers get to them through
// method resolution.
SOMObject *clsNew(SOMClass *self) { return newObject(self); }

void clsInitClass(SOMClass *self, const char *className, SOMClass *parentClass,
                  LONG instanceSize, LONG maxStaticMethods, LONG majorVersion,
                  LONG minorVersion) {
    initClass(self, className, parentClass, instanceSize, maxStaticMethods, majorVersion,
              minorVersion);
}

somDToken clsGetInstanceToken(SOMClass *self) {
    return tokenFromOffset(recordOf(self)->dataOffset);
}

somMToken clsAddStaticMethod(SOMClass *self, somId methodId, somId methodDescriptor,
                             somMethodPtr method, somMethodPtr redispatchStub,
                             somMethodPtr applyStub) {
    return addStaticMethod(self, methodId, methodDescriptor, method, redispatchStub, applyStub);
}

void clsOverrideSMethod(SOMClass *self, somId methodId, somMethodPtr method) {
    overrideMethod(self, methodId, method);
}

// Returns the address of the first element held in the class record, or null when there are no
// parent tables. The record keeps ownership, and the lock covers only this lookup, not the
// caller's later use of the pointer.
somMethodTabs clsGetPClsMtab(SOMClass *self) {
    std::lock_guard guard(state().lock);
    ClassRecord &rec = *recordOf(self);
    return rec.parentTabs.empty() ? nullptr : &rec.parentTabs.front();
}

// Only the pointer is stored, so the structure must stay alive as long as somGetClassData can
// return it. Both accessors take the same lock.
void clsSetClassData(SOMClass *self, somClassDataStructure *cds) {
    std::lock_guard guard(state().lock);
    recordOf(self)->classData = cds;
}

somClassDataStructure *clsGetClassData(SOMClass *self) {
    std::lock_guard guard(state().lock);
    return recordOf(self)->classData;
}

/* Ready first, so that the class manager never hands out a class that
** cannot make objects. */
void clsClassReady(SOMClass *self) {
    markReady(self);
    SOMClassMgr *mgr = SOMClassMgrObject;
    // markReady() gives no result that is used here, so the flag is read back: a class that did
    // not become ready is not registered. Without a class manager the class is still marked ready
    // and registration is skipped.
    if (mgr == nullptr || !recordOf(self)->ready.load(std::memory_order_acquire)) return;
    // Resolved on the manager object itself, so a manager whose class overrides somRegisterClass
    // receives the call. The cast restores the signature that the resolved pointer lacks.
    auto *reg = reinterpret_cast<somTD_SOMClassMgr_somRegisterClass *>(
        somResolve(mgr, SOMClassMgrClassData.somRegisterClass));
    if (reg != nullptr) reg(mgr, self);
}

somId clsGetMethodDescriptor(SOMClass *self, somId methodId) {
    // The view is read only when the lookup succeeds; an unknown method gives null. The two stub
    // getters below work the same way.
    MethodView view;
    return lookupMethod(self, methodId, &view) ? view.descriptor : nullptr;
}

// The text belongs to the class record: the caller must not free it, and it lasts only as long as
// the record's name is unchanged.
const char *clsGetName(SOMClass *self) { return recordOf(self)->name.c_str(); }

SOMClass *clsGetParent(SOMClass *self) { return recordOf(self)->parent; }

LONG clsGetInstanceSize(SOMClass *self) {
    return static_cast<LONG>(recordOf(self)->instanceSize);
}

BOOL clsDescendedFrom(SOMClass *self, SOMClass *aClassObj) {
    return descendsFrom(self, aClassObj) ? TRUE : FALSE;
}

void clsGetVersionNumbers(SOMClass *self, LONG *majorVersion, LONG *minorVersion) {
    const ClassRecord &rec = *recordOf(self);
    // Either pointer may be null when the caller wants only one of the numbers.
    if (majorVersion != nullptr) *majorVersion = rec.majorVersion;
    if (minorVersion != nullptr) *minorVersion = rec.minorVersion;
}

/* 0 asks for any version; a minor is met by that release and later ones. */
BOOL clsCheckVersion(SOMClass *self, LONG majorVersion, LONG minorVersion) {
    const ClassRecord &rec = *recordOf(self);
    // The two tests are independent. For a class at 2.3, a request for 2.1 or 0.0 succeeds, while
    // 2.4 fails on the minor and 1.3 on the major. A major of 0 does not switch off the minor
    // test, so 0.4 fails too.
    bool majorOk = majorVersion == 0 || majorVersion == rec.majorVersion;
    bool minorOk = minorVersion == 0 || minorVersion <= rec.minorVersion;
    return majorOk && minorOk ? TRUE : FALSE;
}

BOOL clsFindMethod(SOMClass *self, somId methodId, somMethodPtr *method) {
    MethodView view;
    bool found = lookupMethod(self, methodId, &view);
    // The output is written after a failed lookup as well, so callers should go by the return
    // value. A null `method` turns the call into a plain test for existence.
    if (method != nullptr) *method = view.procedure;
    return found ? TRUE : FALSE;
}

somMethodPtr clsGetRdStub(SOMClass *self, somId methodId) {
    MethodView view;
    return lookupMethod(self, methodId, &view) ? view.redispatchStub : nullptr;
}

somMethodPtr clsGetApplyStub(SOMClass *self, somId methodId) {
    MethodView view;
    return lookupMethod(self, methodId, &view) ? view.applyStub : nullptr;
}

} // namespace

void addClassMethods(SOMClass *cls) {
    SOMClassClassDataStructure &cd = SOMClassClassData;
    // Each row gives the address of a field in SOMClassClassData, the method name, a signature and
    // the procedure. The signature has the result before the colon and then the arguments,
    // receiver first: "b:cll" is a BOOL from a class and two LONGs. It is a plain string that the
    // compiler does not compare with the function, so change both together.
    const BuiltinMethod rows[] = {
        {&cd.somNew, "somNew", "o:c", methodPtr(clsNew)},
        {&cd.somInitClass, "somInitClass", "v:cscllll", methodPtr(clsInitClass)},
        {&cd.somGetInstanceToken, "somGetInstanceToken", "t:c", methodPtr(clsGetInstanceToken)},
        {&cd.somAddStaticMethod, "somAddStaticMethod", "t:ciimmm", methodPtr(clsAddStaticMethod)},
        {&cd.somOverrideSMethod, "somOverrideSMethod", "v:cim", methodPtr(clsOverrideSMethod)},
        {&cd.somGetPClsMtab, "somGetPClsMtab", "p:c", methodPtr(clsGetPClsMtab)},
        {&cd.somSetClassData, "somSetClassData", "v:cp", methodPtr(clsSetClassData)},
        {&cd.somGetClassData, "somGetClassData", "p:c", methodPtr(clsGetClassData)},
        {&cd.somClassReady, "somClassReady", "v:c", methodPtr(clsClassReady)},
        {&cd.somGetMethodDescriptor, "somGetMethodDescriptor", "i:ci",
         methodPtr(clsGetMethodDescriptor)},
        {&cd.somGetName, "somGetName", "s:c", methodPtr(clsGetName)},
        {&cd.somGetParent, "somGetParent", "c:c", methodPtr(clsGetParent)},
        {&cd.somGetInstanceSize, "somGetInstanceSize", "l:c", methodPtr(clsGetInstanceSize)},
        {&cd.somDescendedFrom, "somDescendedFrom", "b:cc", methodPtr(clsDescendedFrom)},
        {&cd.somGetVersionNumbers, "somGetVersionNumbers", "v:cpp",
         methodPtr(clsGetVersionNumbers)},
        {&cd.somCheckVersion, "somCheckVersion", "b:cll", methodPtr(clsCheckVersion)},
        {&cd.somFindMethod, "somFindMethod", "b:cip", methodPtr(clsFindMethod)},
        {&cd.somGetRdStub, "somGetRdStub", "m:ci", methodPtr(clsGetRdStub)},
        {&cd.somGetApplyStub, "somGetApplyStub", "m:ci", methodPtr(clsGetApplyStub)},
    };
    // std::size keeps the count in step when rows are added. The array is local, so its rows must
    // not be referred to after this call returns.
    addBuiltinMethods(cls, rows, std::size(rows));
}

} // namespace som
