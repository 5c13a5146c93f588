/*
** zoo.cpp: the test class library of zoo.h, built step by step the way a
** class library's class-initialisation routine builds its classes.
*/
#include "zoo.h"

#include <atomic>
#include <cstdio>

// Builds Animal, Dog and their metaclasses at run time and offers the calls a client makes on
// them. A NewClass function first makes the parent and metaclass, then passes an init routine to
// somConstructClass; that routine gathers its tables in a ClassPlan, and buildClass carries the
// plan out and fills the data records. Client calls check the object, resolve a token from these
// records and call the result. Redispatch stubs go by name through somDispatchL to an apply stub,
// which ends in the same client call.
AnimalClassDataStructure AnimalClassData;
DogClassDataStructure DogClassData;
M_AnimalClassDataStructure M_AnimalClassData;
M_DogClassDataStructure M_DogClassData;
// Filled by buildClass: parentMtab lets an override reach the parent's version, and
// instanceDataToken finds a class's own data inside an object.
ZooCClassDataStructure AnimalCClassData, DogCClassData, M_AnimalCClassData, M_DogCClassData;
std::atomic<int> zooUninitCount;

namespace {

/* Static ids, as a class library makes them. */
char *nSpeak = const_cast<char *>("Speak");
char *nAddLegs = const_cast<char *>("AddLegs");
char *nFetch = const_cast<char *>("Fetch");
char *nClsMade = const_cast<char *>("clsMade");
char *nSomInit = const_cast<char *>("somInit");
char *nSomUninit = const_cast<char *>("somUninit");
char *nSomNew = const_cast<char *>("somNew");
char *nDescriptor = const_cast<char *>("----");
// A somId is the address of a character pointer, so each name needs a variable of its own that
// lasts as long as the id is used.
somId idSpeak = &nSpeak, idAddLegs = &nAddLegs, idFetch = &nFetch, idClsMade = &nClsMade;
somId idSomInit = &nSomInit, idSomUninit = &nSomUninit, idSomNew = &nSomNew;
somId idDescriptor = &nDescriptor;

// Working words for somConstructClass: buildClass leaves the new class in the one its plan points
// to.
SOMClass *animalTemp, *dogTemp, *mAnimalTemp, *mDogTemp;

// tokenWord is the place in the published class-data record that receives the method's token. The
// two stubs serve dispatch by name and are null where a class offers none.
struct StaticMethod {
    somMToken   *tokenWord;
    somId       *methodId;
    somMethodPtr method, redispatchStub, applyStub;
};
// An override needs no token or stubs, since it replaces the entry of an inherited method, found
// by its name.
struct Override {
    somId       *methodId;
    somMethodPtr method;
};

// Brings function pointers of different types to the one type the tables hold. Whoever calls
// through such a pointer must first cast it back to the method's real type.
template <class F>
somMethodPtr mp(F *f) { return reinterpret_cast<somMethodPtr>(f); }

// Usable once buildClass has stored the token. It works on a Dog as well, whose object holds
// Animal's data beside its own.
AnimalData *animalData(SOMObject *self) {
    return static_cast<AnimalData *>(somDataResolve(self, AnimalCClassData.instanceDataToken));
}
DogData *dogData(SOMObject *self) {
    return static_cast<DogData *>(somDataResolve(self, DogCClassData.instanceDataToken));
}

/* ---- Animal --------------------------------------------------------- */

ULONG animal_Speak(SOMObject *self) { return 100 + static_cast<ULONG>(animalData(self)->legs); }

// Returns the new total, not the number added: 3 more on a fresh animal gives 7.
ULONG animal_AddLegs(SOMObject *self, LONG legs) {
    animalData(self)->legs += legs;
    return static_cast<ULONG>(animalData(self)->legs);
}

// The parent's somInit runs before this class sets its own data. It is resolved in the parent's
// table because the object's own table would lead back to an override and recurse without end.
void animal_somInit(SOMObject *self) {
    ((somTD_SOMObject_somInit *)somParentResolve(AnimalCClassData.parentMtab,
                                                 SOMObjectClassData.somInit))(self);
    animalData(self)->legs = 4;
    std::snprintf(animalData(self)->name, sizeof animalData(self)->name, "%s", "animal");
}

// The reverse order of somInit: this class does its part first and the parent's somUninit comes
// last.
void animal_somUninit(SOMObject *self) {
    zooUninitCount++;
    ((somTD_SOMObject_somUninit *)somParentResolve(AnimalCClassData.parentMtab,
                                                   SOMObjectClassData.somUninit))(self);
}

ULONG speakApply(SOMObject *self, somId, somId, va_list) { return Animal_Speak(self); }

// The argument must be read as a LONG, exactly as Animal_AddLegsRedispatch passes it, or va_arg is
// undefined. The client call then resolves in the object's table, so a subclass override would be
// reached.
ULONG addLegsApply(SOMObject *self, somId, somId, va_list args) {
    LONG legs = va_arg(args, LONG);
    return Animal_AddLegs(self, legs);
}

// The descriptor is fetched from the object's actual class, which may be a subclass. Speak takes
// no arguments, so nothing follows the descriptor in the dispatch.
ULONG speakRedispatch(SOMObject *self) {
    SOMClass *cls = SOM_GetClass(self);
    somId descriptor = SOM_RESOLVE(SOMClass, somGetMethodDescriptor, cls)(cls, idSpeak);
    return SOMObjectCClassData.somDispatchL(self, idSpeak, descriptor);
}

/* Definition order Speak, AddLegs; release order is AddLegs, Speak. */
const StaticMethod animalMethods[] = {
    {&AnimalClassData.Speak, &idSpeak, mp(animal_Speak), mp(speakRedispatch), mp(speakApply)},
    {&AnimalClassData.AddLegs, &idAddLegs, mp(animal_AddLegs), mp(Animal_AddLegsRedispatch),
     mp(addLegsApply)},
};
const Override animalOverrides[] = {
    {&idSomInit, mp(animal_somInit)},
    {&idSomUninit, mp(animal_somUninit)},
};

/* ---- Dog ------------------------------------------------------------ */

ULONG dog_Fetch(SOMObject *self) { return static_cast<ULONG>(dogData(self)->tricks); }

// Extends the parent's result instead of replacing it: a fresh dog has 4 legs, Animal's Speak
// gives 104, and this returns 1104.
ULONG dog_Speak(SOMObject *self) {
    ULONG parent = ((somTD_Animal_Speak *)somParentResolve(DogCClassData.parentMtab,
                                                           AnimalClassData.Speak))(self);
    return parent + 1000;
}

// Animal's somInit runs first through Dog's parent table, so the legs and name are set before
// tricks. Dog has no somUninit of its own, so a freed dog is counted by Animal's.
void dog_somInit(SOMObject *self) {
    ((somTD_SOMObject_somInit *)somParentResolve(DogCClassData.parentMtab,
                                                 SOMObjectClassData.somInit))(self);
    dogData(self)->tricks = 7;
}

ULONG fetchApply(SOMObject *self, somId, somId, va_list) { return Dog_Fetch(self); }

ULONG fetchRedispatch(SOMObject *self) {
    SOMClass *cls = SOM_GetClass(self);
    somId descriptor = SOM_RESOLVE(SOMClass, somGetMethodDescriptor, cls)(cls, idFetch);
    return SOMObjectCClassData.somDispatchL(self, idFetch, descriptor);
}

const StaticMethod dogMethods[] = {
    {&DogClassData.Fetch, &idFetch, mp(dog_Fetch), mp(fetchRedispatch), mp(fetchApply)},
};
const Override dogOverrides[] = {
    {&idSomInit, mp(dog_somInit)},
    {&idSpeak, mp(dog_Speak)},
};

/* ---- M_Animal ------------------------------------------------------- */

M_AnimalData *metaData(SOMClass *self) {
    // Here self is a class object, an instance of the metaclass, so made is kept per class: Animal
    // and Dog have separate counts.
    return static_cast<M_AnimalData *>(somDataResolve(self, M_AnimalCClassData.instanceDataToken));
}

/* Objects are made on several threads at once. */
ULONG animalcls_clsMade(SOMClass *self) { return std::atomic_ref<ULONG>(metaData(self)->made).load(); }

SOMObject *animalcls_somNew(SOMClass *self) {
    SOMObject *obj = ((somTD_SOMClass_somNew *)somParentResolve(M_AnimalCClassData.parentMtab,
                                                                SOMClassClassData.somNew))(self);
    // A failed somNew is not counted. The field is a plain ULONG in a C-style record, so
    // atomic_ref makes the increment atomic without changing its type.
    if (obj != nullptr) std::atomic_ref<ULONG>(metaData(self)->made).fetch_add(1);
    return obj;
}

const StaticMethod mAnimalMethods[] = {
    {&M_AnimalClassData.clsMade, &idClsMade, mp(animalcls_clsMade), nullptr, nullptr},
};
const Override mAnimalOverrides[] = {
    {&idSomNew, mp(animalcls_somNew)},
};

/* ---- Building -------------------------------------------------------- */

struct ClassPlan {
    // methodCount is both the number of methods to add and the maximum announced to somInitClass,
    // so the two cannot differ.
    const char          *name;
    LONG                 instanceSize;
    LONG                 major, minor;
    const StaticMethod  *methods;
    size_t               methodCount;
    const Override      *overrides;
    size_t               overrideCount;
    SOMClass           **temp;
    ZooCClassDataStructure *cclassData;
    somClassDataStructure  *classData;
};

/* The class-initialisation routine, one step per SOMClass method. */
void buildClass(const ClassPlan &plan, SOMClass *parent, SOMClass *meta) {
    // A class is an object of its metaclass, so it is made by the metaclass's somNew. It is still
    // unusable until the steps below have run.
    SOMClass *cls = SOM_RESOLVE(SOMClass, somNew, meta)(meta);
    *plan.temp = cls;
    SOM_RESOLVE(SOMClass, somInitClass, cls)(cls, plan.name, parent, plan.instanceSize,
                                             static_cast<LONG>(plan.methodCount), plan.major, plan.minor);
    plan.cclassData->instanceDataToken = SOM_RESOLVE(SOMClass, somGetInstanceToken, cls)(cls);
    // Methods are added in table order while each token goes to the address in its row. Speak is
    // thus defined first although AddLegs comes first in Animal's record.
    for (size_t i = 0; i < plan.methodCount; ++i) {
        const StaticMethod &m = plan.methods[i];
        *m.tokenWord = SOM_RESOLVE(SOMClass, somAddStaticMethod, cls)(
            cls, *m.methodId, idDescriptor, m.method, m.redispatchStub, m.applyStub);
    }
    // The names must already be known to the class through its parent; somOverrideSMethod reports
    // one it cannot find.
    for (size_t i = 0; i < plan.overrideCount; ++i) {
        SOM_RESOLVE(SOMClass, somOverrideSMethod, cls)(cls, *plan.overrides[i].methodId,
                                                       plan.overrides[i].method);
    }
    // The overrides resolve their parent calls through this table, so it must be stored before the
    // first object is made.
    plan.cclassData->parentMtab = SOM_RESOLVE(SOMClass, somGetPClsMtab, cls)(cls);
    SOM_RESOLVE(SOMClass, somSetClassData, cls)(cls, plan.classData);
    // somNew refuses a class that is not ready, so this follows after all methods and overrides
    // are in place.
    SOM_RESOLVE(SOMClass, somClassReady, cls)(cls);
    // The NewClass functions take a non-null classObject to mean that the class is finished, so it
    // is stored here after somClassReady.
    plan.classData->classObject = *plan.temp;
}

// The array lengths are deduced, so the counts always match the tables: animalMethods gives M = 2.
// The cast of the record relies on classObject being its first member. The major version is fixed
// at 1.
template <size_t M, size_t O, class Record>
ClassPlan plan(const char *name, size_t size, LONG minor, const StaticMethod (&methods)[M],
               const Override (&overrides)[O], SOMClass **temp, ZooCClassDataStructure *cclassData,
               Record *classData) {
    return {name, static_cast<LONG>(size), 1, minor, methods, M, overrides, O, temp, cclassData,
            reinterpret_cast<somClassDataStructure *>(classData)};
}

void animalInit(SOMClass *parent, SOMClass *meta) {
    buildClass(plan("Animal", sizeof(AnimalData), 3, animalMethods, animalOverrides, &animalTemp,
                    &AnimalCClassData, &AnimalClassData),
               parent, meta);
}
void dogInit(SOMClass *parent, SOMClass *meta) {
    buildClass(plan("Dog", sizeof(DogData), 1, dogMethods, dogOverrides, &dogTemp, &DogCClassData,
                    &DogClassData),
               parent, meta);
}
void mAnimalInit(SOMClass *parent, SOMClass *meta) {
    buildClass(plan("M_Animal", sizeof(M_AnimalData), 1, mAnimalMethods, mAnimalOverrides,
                    &mAnimalTemp, &M_AnimalCClassData, &M_AnimalClassData),
               parent, meta);
}
void mDogInit(SOMClass *parent, SOMClass *meta) {
    // The plan is written out by hand because plan() needs real arrays and M_Dog adds no methods,
    // overrides or data.
    buildClass(ClassPlan{"M_Dog", 0, 1, 1, nullptr, 0, nullptr, 0, &mDogTemp, &M_DogCClassData,
                         reinterpret_cast<somClassDataStructure *>(&M_DogClassData)},
               parent, meta);
}

// Needs a running environment, since it asks the class manager. Version numbers are a request: Dog
// asks for Animal 1.2 and is given the 1.3 built here.
SOMClass *findClass(const char *name, LONG major, LONG minor) {
    return SOM_RESOLVE(SOMClassMgr, somFindClass, SOMClassMgrObject)(
        SOMClassMgrObject, somIdFromString(name), major, minor);
}

} // namespace

// The version arguments are ignored. An existing class is returned at once; otherwise the
// environment must be up before findClass can look for the parent.
SOMClass *M_AnimalNewClass(LONG, LONG) {
    if (M_AnimalClassData.classObject != nullptr) return M_AnimalClassData.classObject;
    if (SOMClassMgrObject == nullptr) somEnvironmentNew();
    SOMClass *parent = findClass("SOMClass", 1, 1);
    somConstructClass(mAnimalInit, parent, SOM_GetClass(parent), &mAnimalTemp);
    return M_AnimalClassData.classObject;
}

SOMClass *M_DogNewClass(LONG, LONG) {
    if (M_DogClassData.classObject != nullptr) return M_DogClassData.classObject;
    // Starts the environment if needed and makes the parent, which the lookup by name on the next
    // line must find.
    M_AnimalNewClass(1, 1);
    SOMClass *parent = findClass("M_Animal", 1, 1);
    somConstructClass(mDogInit, parent, SOM_GetClass(parent), &mDogTemp);
    return M_DogClassData.classObject;
}

SOMClass *AnimalNewClass(LONG, LONG) {
    if (AnimalClassData.classObject != nullptr) return AnimalClassData.classObject;
    if (SOMClassMgrObject == nullptr) somEnvironmentNew();
    // The metaclass has to exist before Animal, because Animal's class object is made as an
    // instance of it.
    M_AnimalNewClass(0, 0);
    somConstructClass(animalInit, findClass("SOMObject", 0, 0), findClass("M_Animal", 0, 0),
                      &animalTemp);
    return AnimalClassData.classObject;
}

SOMClass *DogNewClass(LONG, LONG) {
    if (DogClassData.classObject != nullptr) return DogClassData.classObject;
    // Both the parent and the metaclass must be registered before they are looked up by name
    // below.
    AnimalNewClass(1, 2);
    M_DogNewClass(0, 0);
    somConstructClass(dogInit, findClass("Animal", 1, 2), findClass("M_Dog", 0, 0), &dogTemp);
    return DogClassData.classObject;
}

// somTestCls reports an object that is null or not an Animal, giving this file and line, and
// otherwise hands it back. The token is then resolved in the object's own table, so a Dog runs
// dog_Speak.
ULONG Animal_Speak(SOMObject *obj) {
    return ((somTD_Animal_Speak *)somResolve(
        somTestCls(obj, AnimalClassData.classObject, __FILE__, __LINE__), AnimalClassData.Speak))(obj);
}

ULONG Animal_AddLegs(SOMObject *obj, LONG legs) {
    return ((somTD_Animal_AddLegs *)somResolve(
        somTestCls(obj, AnimalClassData.classObject, __FILE__, __LINE__),
        AnimalClassData.AddLegs))(obj, legs);
}

// The check is against Dog, so a plain Animal is reported even though it is a valid object.
ULONG Dog_Fetch(SOMObject *obj) {
    return ((somTD_Dog_Fetch *)somResolve(
        somTestCls(obj, DogClassData.classObject, __FILE__, __LINE__), DogClassData.Fetch))(obj);
}

// The argument travels as a variable argument after the descriptor: somDispatchL finds
// addLegsApply by name, which reads it back and calls Animal_AddLegs. On a fresh animal, 3 gives 7
// just as the direct call does.
ULONG Animal_AddLegsRedispatch(SOMObject *obj, LONG legs) {
    SOMClass *cls = SOM_GetClass(obj);
    somId descriptor = SOM_RESOLVE(SOMClass, somGetMethodDescriptor, cls)(cls, idAddLegs);
    return SOMObjectCClassData.somDispatchL(obj, idAddLegs, descriptor, legs);
}
