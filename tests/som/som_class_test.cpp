/*
** som_class_test.cpp: classes built through the SOMClass methods, and what
** their objects then do: tokens, overrides, parent calls, instance data,
** metaclasses, lookup by name and version, class membership.
*/
#include "zoo.h"
#include "somcall.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds the Animal and Dog classes with their metaclasses and exercises them through the object
// model's own calls. SetUp creates the environment and then Dog, after which the tests also find
// Animal and both metaclasses in the global class data records. Method calls go through
// SOM_RESOLVE, which looks up the procedure in the receiver's class before it is called with that
// receiver. Class objects and counters are shared by the tests of one process, so tests that count
// compare with a value taken beforehand, and they free the instances they make but leave the
// classes in place.
class Zoo : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment has to exist before a class can be built. A fatal failure in SetUp skips
        // the test body, which then never meets missing classes.
        ASSERT_NE(somEnvironmentNew(), nullptr);
        ASSERT_NE(DogNewClass(1, 1), nullptr);
    }
    // The class is named twice on purpose: once to look up the procedure, once as the object it
    // works on.
    static SOMObject *make(SOMClass *cls) { return SOM_RESOLVE(SOMClass, somNew, cls)(cls); }
    static void release(SOMObject *obj) { SOM_RESOLVE(SOMObject, somFree, obj)(obj); }
    // The default version 0, 0 matches any version, as FindClassChecksTheVersion shows, so a plain
    // find tests the name alone.
    static SOMClass *find(const char *name, LONG major = 0, LONG minor = 0) {
        return SOM_RESOLVE(SOMClassMgr, somFindClass, SOMClassMgrObject)(
            SOMClassMgrObject, somIdFromString(name), major, minor);
    }
};

TEST_F(Zoo, ClassesArePublishedRegisteredAndDescribed) {
    SOMClass *animal = AnimalClassData.classObject, *dog = DogClassData.classObject;
    EXPECT_EQ(find("Animal"), animal);
    EXPECT_EQ(find("Dog"), dog);
    EXPECT_EQ(find("M_Animal"), M_AnimalClassData.classObject);
    EXPECT_STREQ(SOM_RESOLVE(SOMClass, somGetName, dog)(dog), "Dog");
    EXPECT_EQ(SOM_RESOLVE(SOMClass, somGetParent, dog)(dog), animal);
    // Dog is itself an object here, and its class is the metaclass.
    EXPECT_EQ(SOM_GetClass(dog), M_DogClassData.classObject);
    EXPECT_EQ(SOM_RESOLVE(SOMClass, somGetClassData, dog)(dog),
              reinterpret_cast<somClassDataStructure *>(&DogClassData));
    LONG major = 0, minor = 0;
    SOM_RESOLVE(SOMClass, somGetVersionNumbers, animal)(animal, &major, &minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 3);
    /* Built-in classes are classes like any other. */
    SOMClass *klass = SOMClassClassData.classObject;
    EXPECT_STREQ(SOM_RESOLVE(SOMClass, somGetName, klass)(klass), "SOMClass");
    // The chain of classes closes here: SOMClass is an instance of itself, while its parent is
    // SOMObject.
    EXPECT_EQ(SOM_GetClass(klass), klass);
    EXPECT_EQ(SOM_RESOLVE(SOMClass, somGetParent, klass)(klass), SOMObjectClassData.classObject);
    EXPECT_EQ(find("SOMClassMgr"), SOMClassMgrClassData.classObject);
}

TEST_F(Zoo, TokensStayValidInSubclassesAndOverridesAreHonoured) {
    SOMObject *animal = make(AnimalClassData.classObject);
    SOMObject *dog = make(DogClassData.classObject);
    ASSERT_NE(animal, nullptr);
    ASSERT_NE(dog, nullptr);
    /* Dog's Speak adds 1000 to what Animal's Speak, reached through the
    ** parent table, says; Animal's somInit gave both four legs. */
    EXPECT_EQ(Animal_Speak(animal), 104u);
    // Dog's override gets 104 from its parent and adds 1000.
    EXPECT_EQ(Animal_Speak(dog), 1104u);
    // Four legs and two more. The change stays in the object and shows in the next call of Speak.
    EXPECT_EQ(Animal_AddLegs(dog, 2), 6u);
    EXPECT_EQ(Dog_Fetch(dog), 7u);
    /* The parent's own table still gives the parent's procedure. */
    auto *parentSpeak = reinterpret_cast<somTD_Animal_Speak *>(
        somParentResolve(DogCClassData.parentMtab, AnimalClassData.Speak));
    // Called directly, the parent's procedure skips Dog's 1000. It gives 106 instead of 104
    // because the dog now has six legs.
    EXPECT_EQ(parentSpeak(dog), 106u);
    /* Tokens are handed out in the order methods are added. */
    EXPECT_NE(AnimalClassData.Speak, AnimalClassData.AddLegs);
    // Tokens are compared as integers, as they are not pointers to be followed. A subclass's new
    // methods come after the inherited ones, so Fetch lies above AddLegs.
    EXPECT_LT(reinterpret_cast<uintptr_t>(AnimalClassData.Speak),
              reinterpret_cast<uintptr_t>(AnimalClassData.AddLegs));
    EXPECT_LT(reinterpret_cast<uintptr_t>(AnimalClassData.AddLegs),
              reinterpret_cast<uintptr_t>(DogClassData.Fetch));
    release(dog);
    release(animal);
}

TEST_F(Zoo, ParentTablesListAncestorsNearestFirst) {
    SOMClass *dog = DogClassData.classObject;
    // The list starts with the parent, not with Dog itself: Animal, then SOMObject, then the end.
    somMethodTabs tabs = SOM_RESOLVE(SOMClass, somGetPClsMtab, dog)(dog);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->mtab->classObject, AnimalClassData.classObject);
    ASSERT_NE(tabs->next, nullptr);
    EXPECT_EQ(tabs->next->mtab->classObject, SOMObjectClassData.classObject);
    EXPECT_EQ(tabs->next->next, nullptr);
    SOMClass *root = SOMObjectClassData.classObject;
    // The root class has no parent, so its list is null rather than an empty node.
    EXPECT_EQ(SOM_RESOLVE(SOMClass, somGetPClsMtab, root)(root), nullptr);
}

TEST_F(Zoo, EachClassHasItsOwnAlignedInstanceData) {
    // Read as a number, the token is the byte offset of the class's data within an object. The
    // first bytes belong to the method table pointer, so no offset may be smaller than a pointer.
    size_t animalAt = reinterpret_cast<uintptr_t>(AnimalCClassData.instanceDataToken);
    size_t dogAt = reinterpret_cast<uintptr_t>(DogCClassData.instanceDataToken);
    EXPECT_GE(animalAt, sizeof(somMethodTab *));
    // The blocks must not overlap: Dog's begins at or after the end of Animal's.
    EXPECT_GE(dogAt, animalAt + sizeof(AnimalData));
    EXPECT_EQ(dogAt % 8, 0u);
    SOMClass *dogClass = DogClassData.classObject;
    EXPECT_GE(static_cast<size_t>(SOM_RESOLVE(SOMClass, somGetInstanceSize, dogClass)(dogClass)),
              dogAt + sizeof(DogData));

    SOMObject *dog = make(dogClass);
    auto *a = static_cast<AnimalData *>(somDataResolve(dog, AnimalCClassData.instanceDataToken));
    auto *d = static_cast<DogData *>(somDataResolve(dog, DogCClassData.instanceDataToken));
    EXPECT_STREQ(a->name, "animal");
    // Overwrites the whole of Animal's block, after its name has been checked. Had the blocks
    // overlapped, tricks would no longer read 7.
    std::memset(a, 0x5a, sizeof *a);
    EXPECT_EQ(d->tricks, 7);
    release(dog);
}

TEST_F(Zoo, MetaclassOverrideAndDataServeEachClassObject) {
    SOMClass *animal = AnimalClassData.classObject, *dog = DogClassData.classObject;
    // clsMade is introduced by M_Animal but also works on Dog, whose metaclass descends from
    // M_Animal.
    auto made = [](SOMClass *cls) {
        return SOM_RESOLVE(M_Animal, clsMade, cls)(cls);
    };
    // Other tests in the same process may have made objects already, so the counts are compared
    // with these starting values.
    ULONG animalsBefore = made(animal), dogsBefore = made(dog);
    SOMObject *objects[] = {make(animal), make(animal), make(dog)};
    // Two and not three: the dog is counted in Dog's class object alone, because each class object
    // has its own copy of the metaclass data.
    EXPECT_EQ(made(animal), animalsBefore + 2);
    EXPECT_EQ(made(dog), dogsBefore + 1);
    /* The metaclass's data lies past the record the object model keeps. */
    EXPECT_STREQ(SOM_RESOLVE(SOMClass, somGetName, dog)(dog), "Dog");
    int before = zooUninitCount;
    for (SOMObject *obj : objects) release(obj);
    // One for each object released, the dog included.
    EXPECT_EQ(zooUninitCount, before + 3);
    /* Class objects are never freed. */
    release(dog);
    EXPECT_EQ(zooUninitCount, before + 3);
    EXPECT_STREQ(SOM_RESOLVE(SOMClass, somGetName, dog)(dog), "Dog");
}

TEST_F(Zoo, FindClassChecksTheVersion) {
    struct Row { LONG major, minor; bool found; };
    // Animal is version 1.3. A major number of 0 matches any, but the minor must still not exceed
    // 3, so 0.3 is found and 0.4 is not. A given major must be equal, and a minor of -1 passes.
    const Row rows[] = {
        {0, 0, true}, {1, 0, true}, {1, 2, true}, {1, 3, true}, {0, 3, true},
        {1, -1, true}, {1, 4, false}, {2, 0, false}, {-1, 0, false}, {0, 4, false},
    };
    SOMClass *animal = AnimalClassData.classObject;
    for (const Row &row : rows) {
        EXPECT_EQ(find("Animal", row.major, row.minor), row.found ? animal : nullptr)
            << "version " << row.major << "." << row.minor;
    }
    EXPECT_EQ(find("Cat"), nullptr);
    SOMClassMgr *mgr = SOMClassMgrObject;
    // somClassFromId takes no version and looks up the name alone.
    EXPECT_EQ(SOM_RESOLVE(SOMClassMgr, somClassFromId, mgr)(mgr, somIdFromString("Animal")), animal);
    EXPECT_EQ(SOM_RESOLVE(SOMClassMgr, somClassFromId, mgr)(mgr, somIdFromString("Cat")), nullptr);
}

TEST_F(Zoo, StaticIdsStandInForInternedOnes) {
    // An id is a pointer to a string pointer, so the address of a static string pointer serves as
    // one without being registered.
    static char *dogName = const_cast<char *>("Dog");
    somId staticId = &dogName;
    somId interned = somIdFromString("Dog");
    EXPECT_EQ(somIdFromString("Dog"), interned);
    EXPECT_STREQ(somStringFromId(interned), "Dog");
    // The pointers differ, so the comparison must go by the text. The next lines make sure that a
    // mere prefix and a null id do not match.
    EXPECT_EQ(somCompareIds(staticId, interned), 1);
    EXPECT_EQ(somCompareIds(staticId, somIdFromString("Do")), 0);
    EXPECT_EQ(somCompareIds(staticId, nullptr), 0);
    SOMClassMgr *mgr = SOMClassMgrObject;
    EXPECT_EQ(SOM_RESOLVE(SOMClassMgr, somFindClass, mgr)(mgr, staticId, 1, 1), DogClassData.classObject);

    static char *speakName = const_cast<char *>("Speak");
    SOMObject *dog = make(DogClassData.classObject);
    // Speak is introduced by Animal, and the dog must answer to it all the same.
    EXPECT_TRUE(SOM_RESOLVE(SOMObject, somRespondsTo, dog)(dog, &speakName));
    EXPECT_FALSE(SOM_RESOLVE(SOMObject, somRespondsTo, dog)(dog, somIdFromString("Purr")));
    somMethodPtr proc = nullptr;
    SOMClass *dogClass = DogClassData.classObject;
    EXPECT_TRUE(SOM_RESOLVE(SOMClass, somFindMethod, dogClass)(dogClass, &speakName, &proc));
    // Lookup by name and by token must end at the same procedure, the one in Dog's table.
    EXPECT_EQ(proc, somResolve(dog, AnimalClassData.Speak));
    release(dog);
}

TEST_F(Zoo, MembershipAcrossTheHierarchyAndMetaclasses) {
    SOMObject *animal = make(AnimalClassData.classObject);
    SOMObject *dog = make(DogClassData.classObject);
    SOMClass *Animal = AnimalClassData.classObject, *Dog = DogClassData.classObject;
    SOMClass *MAnimal = M_AnimalClassData.classObject, *MDog = M_DogClassData.classObject;
    SOMClass *Object = SOMObjectClassData.classObject, *Class = SOMClassClassData.classObject;
    SOMClass *Mgr = SOMClassMgrClassData.classObject;
    struct Row { SOMObject *obj; SOMClass *cls; BOOL isA; BOOL instanceOf; };
    // somIsA climbs the parents of the object's class, while somIsInstanceOf accepts that class
    // alone: a dog is an Animal but not an instance of it. With a class as the object, the climb
    // starts at its metaclass, so Dog is an M_Animal and a SOMClass but not an Animal.
    const Row rows[] = {
        {dog, Dog, TRUE, TRUE},        {dog, Animal, TRUE, FALSE},
        {dog, Object, TRUE, FALSE},    {animal, Dog, FALSE, FALSE},
        {animal, Class, FALSE, FALSE}, {Animal, MAnimal, TRUE, TRUE},
        {Dog, MDog, TRUE, TRUE},       {Dog, MAnimal, TRUE, FALSE},
        {Animal, MDog, FALSE, FALSE},  {Animal, Class, TRUE, FALSE},
        {MAnimal, Class, TRUE, TRUE},  {Class, Class, TRUE, TRUE},
        {Object, Class, TRUE, TRUE},   {Class, Object, TRUE, FALSE},
        {SOMClassMgrObject, Mgr, TRUE, TRUE}, {SOMClassMgrObject, Class, FALSE, FALSE},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &r = rows[i];
        EXPECT_EQ(SOM_RESOLVE(SOMObject, somIsA, r.obj)(r.obj, r.cls), r.isA) << "row " << i;
        EXPECT_EQ(SOM_RESOLVE(SOMObject, somIsInstanceOf, r.obj)(r.obj, r.cls), r.instanceOf) << "row " << i;
    }
    // Descent is asked of the class itself and runs upwards only: Dog descends from Animal, not
    // Animal from Dog.
    EXPECT_TRUE(SOM_RESOLVE(SOMClass, somDescendedFrom, MDog)(MDog, Class));
    EXPECT_FALSE(SOM_RESOLVE(SOMClass, somDescendedFrom, Animal)(Animal, Dog));
    release(dog);
    release(animal);
}

} // namespace
