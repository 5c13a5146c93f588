/*
** classbuild.cpp: the steps shared by the class-initialisation routines and
** NewClass functions of the shell's classes.  Every step is a call of a
** SOMClass or SOMClassMgr method through its token.
*/
#include "classbuild.h"

#include <atomic>
#include <mutex>

namespace wps {

// Turns a ClassPlan into a live SOM class and hands out the published class object. constructOnce
// drives it: a class already published is returned without locking, otherwise the parent and
// metaclass are obtained first and somConstructClass runs an initialisation routine whose body is
// buildClass. buildClass ends by publishing the class object in the class data, and constructOnce
// reads its result back from there.
static char      kDescriptorText[] = "----";
static somString kDescriptorWord = kDescriptorText;
somId            kDescriptor = &kDescriptorWord;

void buildClass(const ClassPlan &plan, SOMClass *parentClass, SOMClass *metaClass) {
    SOMClass *cls = WPS_CALL(SOMClass, somNew, metaClass);
    *plan.tempClassObject = cls;
    WPS_CALL(SOMClass, somInitClass, cls, plan.name, parentClass, plan.instanceSize,
             static_cast<LONG>(plan.methods.size()), plan.majorVersion, plan.minorVersion);
    *plan.instanceToken = WPS_CALL(SOMClass, somGetInstanceToken, cls);
    // Each token lands in the word that the method's apply stub later reads to resolve the call.
    for (const StaticMethod &m : plan.methods) {
        *m.tokenWord = WPS_CALL(SOMClass, somAddStaticMethod, cls, *m.methodId, kDescriptor,
                                m.method, m.redispatchStub, m.applyStub);
    }
    for (const Override &o : plan.overrides) {
        WPS_CALL(SOMClass, somOverrideSMethod, cls, somIdFromString(o.methodName), o.method);
    }
    *plan.parentMtab = WPS_CALL(SOMClass, somGetPClsMtab, cls);
    WPS_CALL(SOMClass, somSetClassData, cls, plan.classData);
    WPS_CALL(SOMClass, somClassReady, cls);
    // Published last: the release store pairs with the acquire load in publishedClass, so a thread
    // that sees this store also sees the tokens and parent table written above.
    publishClass(*plan.classData, cls);
}

bool versionOk(const char *functionName, LONG major, LONG minor) {
    if ((major == 0 || major == 1) && minor <= 2) return true;
    somPrintf("%s: Error, bad version numbers.\n", functionName);
    SOMError(kErrBadVersion, __FILE_NAME__, __LINE__);
    return false;
}

SOMClass *publishedClass(const somClassDataStructure &classData) {
    // atomic_ref gets a non-const reference, hence the cast; the word is only read.
    return std::atomic_ref(const_cast<SOMClass *&>(classData.classObject))
        .load(std::memory_order_acquire);
}

void publishClass(somClassDataStructure &classData, SOMClass *cls) {
    std::atomic_ref(classData.classObject).store(cls, std::memory_order_release);
}

SOMClass *findClassOr(const char *className, LONG major, LONG minor, int errorCode) {
    SOMClass *cls = WPS_CALL(SOMClassMgr, somFindClass, SOMClassMgrObject,
                             somIdFromString(className), major, minor);
    if (cls == nullptr) SOMError(errorCode, __FILE_NAME__, __LINE__);
    return cls;
}

// Recursive because parent() or metaclass() may re-enter constructOnce on the thread that already
// holds the lock; a plain mutex would deadlock there.
static std::recursive_mutex &buildLock() {
    static std::recursive_mutex lock;
    return lock;
}

SOMClass *constructOnce(const somClassDataStructure &classData, somTD_classInitRoutine *init,
                        SOMClass *(*parent)(), SOMClass *(*metaclass)(SOMClass *parent),
                        SOMClass **tempClassObject) {
    if (SOMClass *cls = publishedClass(classData)) return cls;
    std::lock_guard guard(buildLock());
    // Another thread may have finished the build while this one waited for the lock.
    if (SOMClass *cls = publishedClass(classData)) return cls;
    if (SOMClassMgrObject == nullptr) {
        somEnvironmentNew();
        if (SOMClassMgrObject == nullptr) {
            SOMError(kErrNoClassMgr, __FILE_NAME__, __LINE__);
            return nullptr;
        }
    }
    SOMClass *parentClass = parent();
    if (parentClass == nullptr) return nullptr;
    SOMClass *metaClass = metaclass(parentClass);
    if (metaClass == nullptr) return nullptr;
    somConstructClass(init, parentClass, metaClass, tempClassObject);
    // Null when the initialisation routine published nothing.
    return publishedClass(classData);
}

} // namespace wps
