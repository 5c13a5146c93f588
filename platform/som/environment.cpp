/*
** environment.cpp: starting the object model.  SOMObject, SOMClass and
** SOMClassMgr cannot be made through somNew, because somNew is a method of
** SOMClass; they are put together here by hand, with every class object an
** instance of SOMClass (SOMClass of itself), and then published in their
** class-data records exactly as a class library publishes its own.
*/
#include "som_internal.h"

SOMObjectClassDataStructure   SOMObjectClassData;
SOMObjectCClassDataStructure  SOMObjectCClassData;
SOMClassClassDataStructure    SOMClassClassData;
SOMClassMgrClassDataStructure SOMClassMgrClassData;
SOMClassMgr                  *SOMClassMgrObject;

namespace som {
namespace {

constexpr LONG kMajorVersion = 1;
constexpr LONG kMinorVersion = 1;

SOMClass *newBootstrapClass() {
    SOMClass *cls = allocateObject(kClassDataOffset + sizeof(ClassRecord *));
    attachRecord(cls);
    return cls;
}

/* Counts the tokens of a class-data record: every word after the class. */
template <class Record>
constexpr LONG methodCount() {
    return static_cast<LONG>((sizeof(Record) - sizeof(SOMClass *)) / sizeof(somMToken));
}

template <class Record>
void publish(SOMClass *cls, Record &classData) {
    classData.classObject = cls;
    recordOf(cls)->classData = reinterpret_cast<somClassDataStructure *>(&classData);
    registerClass(cls);
}

void startObjectModel() {
    SOM_TraceLevel = traceLevelFromEnvironment();

    SOMClass *object = newBootstrapClass();
    SOMClass *klass = newBootstrapClass();
    SOMClass *manager = newBootstrapClass();
    for (SOMClass *cls : {object, klass, manager}) cls->mtab = &recordOf(klass)->mtab;

    initClass(object, "SOMObject", nullptr, 0, methodCount<SOMObjectClassDataStructure>(),
              kMajorVersion, kMinorVersion);
    addObjectMethods(object);
    markReady(object);

    initClass(klass, "SOMClass", object, sizeof(ClassRecord *),
              methodCount<SOMClassClassDataStructure>(), kMajorVersion, kMinorVersion);
    addClassMethods(klass);
    markReady(klass);

    initClass(manager, "SOMClassMgr", object, 0, methodCount<SOMClassMgrClassDataStructure>(),
              kMajorVersion, kMinorVersion);
    addClassMgrMethods(manager);
    markReady(manager);

    publish(object, SOMObjectClassData);
    publish(klass, SOMClassClassData);
    publish(manager, SOMClassMgrClassData);
    SOMObjectCClassData.parentMtab = nullptr;   /* the root has no parent */
    SOMObjectCClassData.instanceDataToken = tokenFromOffset(recordOf(object)->dataOffset);
    SOMObjectCClassData.somDispatchL = dispatchL;

    SOMClassMgrObject = newObject(manager);
}

} // namespace
} // namespace som

SOMClassMgr *somEnvironmentNew(void) {
    static std::once_flag started;
    std::call_once(started, som::startObjectModel);
    return SOMClassMgrObject;
}
