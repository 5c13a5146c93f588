/*
** som_services_test.cpp: the object model's services around classes: the
** error routine and the errors it is given, dispatch by name through a
** method's stubs, formatted output, starting up and building on threads.
*/
#include "zoo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks how the object model reports faults, dispatches by name, prints, starts up and builds
// classes. The fixture starts the environment, builds Dog (and with it Animal and both
// metaclasses), empties the shared record and points SOMError at recordError, so a fault adds an
// entry to reported and the call returns to the test. TearDown puts somDefaultError back, because
// the death tests at the end rely on that routine printing its message and ending the process.
struct Reported { int code; std::string file; int line; };
std::vector<Reported> reported;

void recordError(int code, const char *file, int line) {
    reported.push_back({code, file != nullptr ? file : "", line});
}

/* Errors are recorded instead of ending the process. */
class Services : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment and Dog are made before the recording routine goes in, so a fault while
        // building them still goes to whatever routine was set before and is not mistaken for a
        // result of the test.
        ASSERT_NE(somEnvironmentNew(), nullptr);
        ASSERT_NE(DogNewClass(1, 1), nullptr);
        // The record is a global that outlives the fixture object, so entries left by an earlier
        // test must go before the next one counts them.
        reported.clear();
        SOMError = recordError;
    }
    void TearDown() override { SOMError = somDefaultError; }

    // somNew is resolved through the table of cls itself, so a metaclass override runs too: for
    // Animal this reaches the counting somNew of M_Animal.
    static SOMObject *make(SOMClass *cls) { return SOM_RESOLVE(SOMClass, somNew, cls)(cls); }
    static void release(SOMObject *obj) { SOM_RESOLVE(SOMObject, somFree, obj)(obj); }

    /* A plain class of SOMClass, initialised and perhaps ready. */
    static SOMClass *plainClass(const char *name, LONG maxStatic, bool ready) {
        // The class is named, has 8 bytes of instance data, version 1.0 and room for maxStatic new
        // methods. With ready false the caller can still add methods or provoke a fault, and must
        // call somClassReady itself before making objects.
        SOMClass *meta = SOMClassClassData.classObject;
        SOMClass *cls = SOM_RESOLVE(SOMClass, somNew, meta)(meta);
        SOM_RESOLVE(SOMClass, somInitClass, cls)(cls, name, nullptr, 8, maxStatic, 1, 0);
        if (ready) SOM_RESOLVE(SOMClass, somClassReady, cls)(cls);
        return cls;
    }
};

// Serves as a method body without arguments or data, so a result of 42 shows that the resolved
// pointer led here.
ULONG answer(SOMObject *) { return 42; }
somMethodPtr answerPtr() { return reinterpret_cast<somMethodPtr>(answer); }

TEST_F(Services, FaultsReachTheErrorRoutineWithTheirCode) {
    struct Row { const char *what; std::function<void()> fault; int code; };
    const Row rows[] = {
        {"token 0", [] { EXPECT_EQ(somResolve(SOMClassMgrObject, nullptr), nullptr); },
         SOMERROR_BadToken},
        {"token past the table",
         [] { EXPECT_EQ(somResolve(SOMClassMgrObject, reinterpret_cast<somMToken>(4096)), nullptr); },
         SOMERROR_BadToken},
        {"subclass token in the parent's table",
         [] { EXPECT_EQ(somParentResolve(DogCClassData.parentMtab, DogClassData.Fetch), nullptr); },
         SOMERROR_BadToken},
        {"resolve on null", [] { somResolve(nullptr, SOMObjectClassData.somInit); },
         SOMERROR_NullObject},
        {"method past the class's maximum",
         [] {
             // The maximum is 1, so "One" fits and yields a token, while "Two" goes past it. The
             // check between the two calls pins the single report on the second.
             SOMClass *cls = plainClass("ErrMax", 1, false);
             EXPECT_NE(SOM_RESOLVE(SOMClass, somAddStaticMethod, cls)(cls, somIdFromString("One"), nullptr,
                                                                      answerPtr(), nullptr, nullptr),
                       nullptr);
             EXPECT_EQ(reported.size(), 0u);
             SOM_RESOLVE(SOMClass, somAddStaticMethod, cls)(cls, somIdFromString("Two"), nullptr,
                                                            answerPtr(), nullptr, nullptr);
         },
         SOMERROR_TooManyMethods},
        {"override of an unknown method",
         [] {
             // No class here introduces a method named "Purr", so the override finds no slot to
             // replace.
             SOMClass *cls = plainClass("ErrOverride", 0, false);
             SOM_RESOLVE(SOMClass, somOverrideSMethod, cls)(cls, somIdFromString("Purr"), answerPtr());
         },
         SOMERROR_MethodNotFound},
        {"object of a class not ready",
         [] {
             SOMClass *cls = plainClass("ErrNotReady", 0, false);
             EXPECT_EQ(make(cls), nullptr);
         },
         SOMERROR_ClassNotReady},
        {"class initialised twice",
         [] {
             // plainClass has already run somInitClass once, which makes the call below the second
             // one.
             SOMClass *cls = plainClass("ErrTwice", 0, false);
             SOM_RESOLVE(SOMClass, somInitClass, cls)(cls, "ErrTwice", nullptr, 0, 0, 1, 0);
         },
         SOMERROR_BadClassInit},
        {"dispatch of an unknown method",
         [] {
             // An unknown name gives 0 besides the report. Freeing the dog inside the row means
             // that making and freeing it must not report anything either, as the loop accepts
             // exactly one entry.
             SOMObject *dog = make(DogClassData.classObject);
             EXPECT_EQ(SOMObjectCClassData.somDispatchL(dog, somIdFromString("Purr"), nullptr), 0u);
             release(dog);
         },
         SOMERROR_MethodNotFound},
    };
    // The record is emptied before each fault, so the count belongs to that row alone. The size is
    // asserted, not merely expected, because reported[0] must exist before it is read.
    for (const Row &row : rows) {
        reported.clear();
        row.fault();
        ASSERT_EQ(reported.size(), 1u) << row.what;
        EXPECT_EQ(reported[0].code, row.code) << row.what;
    }
}

/* A call that cannot be resolved is reported once and never made: the
** caller gets a value-initialised result, not a jump through null. */
TEST_F(Services, TheCallHelperMakesNoCallItCannotResolve) {
    SOMObject *dog = make(DogClassData.classObject);
    auto badToken = reinterpret_cast<somMToken>(4096);
    // Here call returns true when the result is the value-initialised one: a null class, a zero
    // ULONG, or a helper that tests as empty.
    struct Row { const char *what; std::function<bool()> call; int code; };
    const Row rows[] = {
        {"null object", [] { return SOM_CALL(SOMObject, somGetClass, static_cast<SOMObject *>(nullptr)) == nullptr; },
         SOMERROR_NullObject},
        {"bad token", [&] { return som::resolve<somTD_Animal_Speak>(dog, badToken)(dog) == 0; },
         SOMERROR_BadToken},
        {"nothing resolved, nothing to test", [&] { return !som::resolve<somTD_Dog_Fetch>(dog, nullptr); },
         SOMERROR_BadToken},
    };
    for (const Row &row : rows) {
        reported.clear();
        EXPECT_TRUE(row.call()) << row.what;
        ASSERT_EQ(reported.size(), 1u) << row.what;
        EXPECT_EQ(reported[0].code, row.code) << row.what;
    }
    // The counterpart: with a live object and a good token the same helper makes the call and adds
    // nothing to the record.
    reported.clear();
    EXPECT_EQ(SOM_CALL(SOMObject, somGetClass, dog), DogClassData.classObject);
    EXPECT_TRUE(reported.empty());
    release(dog);
}

TEST_F(Services, TestClsReportsTheCallersPlace) {
    SOMObject *animal = make(AnimalClassData.classObject);
    EXPECT_EQ(somTestCls(animal, AnimalClassData.classObject, "caller.c", 11), animal);
    EXPECT_TRUE(reported.empty());
    /* The routine came back, so the object is handed back anyway. */
    EXPECT_EQ(somTestCls(animal, DogClassData.classObject, "caller.c", 12), animal);
    // A null object is reported as well and comes back as null. Of the three somTestCls calls the
    // matching one leaves no entry, hence two reports below.
    EXPECT_EQ(somTestCls(nullptr, DogClassData.classObject, "other.c", 13), nullptr);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].code, SOMERROR_NotAnInstance);
    EXPECT_EQ(reported[0].file, "caller.c");
    EXPECT_EQ(reported[0].line, 12);
    EXPECT_EQ(reported[1].code, SOMERROR_NullObject);
    EXPECT_EQ(reported[1].line, 13);
    release(animal);
}

TEST_F(Services, DispatchByNameGoesThroughTheRegisteredStubs) {
    SOMObject *dog = make(DogClassData.classObject);
    SOMClass *dogClass = DogClassData.classObject;
    somId addLegs = somIdFromString("AddLegs"), speak = somIdFromString("Speak");
    EXPECT_STREQ(somStringFromId(SOM_RESOLVE(SOMClass, somGetMethodDescriptor, dogClass)(dogClass, addLegs)),
                 "----");
    // AddLegs was introduced by Animal, yet it is looked up in Dog's class: descriptor and stubs
    // must be found for inherited methods too. An unknown name gives a null stub and, as the empty
    // record at the end shows, no report.
    EXPECT_EQ(SOM_RESOLVE(SOMClass, somGetRdStub, dogClass)(dogClass, addLegs),
              reinterpret_cast<somMethodPtr>(Animal_AddLegsRedispatch));
    EXPECT_NE(SOM_RESOLVE(SOMClass, somGetApplyStub, dogClass)(dogClass, addLegs), nullptr);
    EXPECT_EQ(SOM_RESOLVE(SOMClass, somGetRdStub, dogClass)(dogClass, somIdFromString("Purr")), nullptr);

    /* The redispatch stub carries the argument through to the method. */
    EXPECT_EQ(Animal_AddLegsRedispatch(dog, 3), 7u);
    // The dog started with 4 legs and gained 3, so Animal's Speak gives 100 + 7 = 107 and Dog's
    // override adds 1000.
    EXPECT_EQ(Animal_Speak(dog), 1107u);
    /* Dispatch reaches the subclass's override, as resolution does. */
    auto *speakStub = reinterpret_cast<somTD_Animal_Speak *>(
        SOM_RESOLVE(SOMClass, somGetRdStub, dogClass)(dogClass, speak));
    ASSERT_NE(speakStub, nullptr);
    EXPECT_EQ(speakStub(dog), 1107u);
    // The descriptor may be null here because the apply stub of Speak ignores it and reads no
    // arguments.
    EXPECT_EQ(SOMObjectCClassData.somDispatchL(dog, speak, nullptr), 1107u);
    EXPECT_TRUE(reported.empty());
    release(dog);
}

std::string printed;
int printCalls;
// Appends by length, so the text need not end in a zero byte, and counts the calls so that a test
// can tell one piece from several.
void collect(const char *text, size_t length) {
    printed.append(text, length);
    printCalls++;
}

TEST_F(Services, PrintfFormatsOntoTheOutputRoutine) {
    // The routine is a global of the object model. It is saved and put back before the last part,
    // which checks that the original one writes to standard output.
    somTD_SOMOutput *saved = SOMOutputRoutine;
    SOMOutputRoutine = collect;
    printed.clear();
    printCalls = 0;
    int n = somPrintf("\"%s\": %d:\tIn %s:%s \n", "KIVRO", 42, "Kivro", "kivro_QueryInfo");
    EXPECT_EQ(printed, "\"KIVRO\": 42:\tIn Kivro:kivro_QueryInfo \n");
    EXPECT_EQ(n, static_cast<int>(printed.size()));
    /* Text longer than any small buffer arrives whole, in one piece. */
    std::string longText(3000, 'x');
    printed.clear();
    printCalls = 0;
    // The count returned is the 3000 letters plus the two angle brackets, 3002.
    EXPECT_EQ(somPrintf("<%s>", longText.c_str()), 3002);
    EXPECT_EQ(printed, "<" + longText + ">");
    EXPECT_EQ(printCalls, 1);
    SOMOutputRoutine = saved;

    ::testing::internal::CaptureStdout();
    somPrintf("level %d\n", -2);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "level -2\n");
}

SOMClass *constructTemp;
bool tempWasZero;
SOMClass *seenParent, *seenMeta;
// Plays the part of a class-initialisation routine: it notes what it was given and whether the
// temp word was null on entry, then leaves a class in that word as buildClass in zoo.cpp does.
void recordingInit(SOMClass *parent, SOMClass *meta) {
    tempWasZero = constructTemp == nullptr;
    seenParent = parent;
    seenMeta = meta;
    constructTemp = SOMClassMgrClassData.classObject;
}

TEST_F(Services, ConstructClassHandsBackWhatTheRoutineLeft) {
    // The word starts out non-null, so tempWasZero can become true only if somConstructClass
    // clears it before calling the routine. The routine then leaves a different class, which shows
    // that the result is read afterwards.
    constructTemp = SOMObjectClassData.classObject;
    SOMClass *parent = AnimalClassData.classObject, *meta = M_AnimalClassData.classObject;
    EXPECT_EQ(somConstructClass(recordingInit, parent, meta, &constructTemp),
              SOMClassMgrClassData.classObject);
    EXPECT_TRUE(tempWasZero);
    EXPECT_EQ(seenParent, parent);
    EXPECT_EQ(seenMeta, meta);
}

/* Classes built and used on several threads at once. */
TEST_F(Services, ClassesAndObjectsOnManyThreads) {
    constexpr int kThreads = 8;
    // Each thread writes just its own element of built and tokens, so these need no lock; wrong is
    // shared by the threads and is therefore atomic.
    std::vector<SOMClass *> built(kThreads);
    std::vector<somMToken> tokens(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value since the loop changes it while threads run. The rest is captured
        // by reference and outlives the threads because they are joined below.
        threads.emplace_back([&, t] {
            std::string name = "Worker" + std::to_string(t);
            // Left unready so that the one method can be added first; objects may be made only
            // after somClassReady.
            SOMClass *cls = plainClass(name.c_str(), 1, false);
            tokens[t] = SOM_RESOLVE(SOMClass, somAddStaticMethod, cls)(
                cls, somIdFromString("Answer"), somIdFromString("----"), answerPtr(), nullptr, nullptr);
            SOM_RESOLVE(SOMClass, somClassReady, cls)(cls);
            built[t] = cls;
            for (int i = 0; i < 200; ++i) {
                SOMObject *obj = make(cls);
                auto *proc = reinterpret_cast<decltype(&answer)>(somResolve(obj, tokens[t]));
                if (proc(obj) != 42) wrong++;
                release(obj);
                SOMObject *animal = make(AnimalClassData.classObject);
                // A fresh animal has 4 legs, so Speak gives 100 + 4. Making Animals on every
                // thread also exercises one class shared by them, beside the class each thread
                // builds.
                if (Animal_Speak(animal) != 104) wrong++;
                release(animal);
            }
        });
    }
    // The results may be read only after the joins, when no thread writes to them any more.
    for (std::thread &th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(reported.empty());
    SOMClassMgr *mgr = SOMClassMgrObject;
    for (int t = 0; t < kThreads; ++t) {
        std::string name = "Worker" + std::to_string(t);
        // Looks each class up by name as version 1.0, the numbers plainClass gave it, and expects
        // the very object its thread built.
        EXPECT_EQ(SOM_RESOLVE(SOMClassMgr, somFindClass, mgr)(mgr, somIdFromString(name.c_str()), 1, 0),
                  built[t]);
    }
}

TEST(Startup, IsIdempotentAcrossThreads) {
    std::vector<SOMClassMgr *> seen(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // i is copied so that each thread fills its own slot. Whichever call comes first, they
        // must all return the one manager that SOMClassMgrObject holds.
        threads.emplace_back([&seen, i] { seen[i] = somEnvironmentNew(); });
    }
    for (std::thread &th : threads) th.join();
    ASSERT_NE(seen[0], nullptr);
    for (SOMClassMgr *mgr : seen) EXPECT_EQ(mgr, seen[0]);
    EXPECT_EQ(SOMClassMgrObject, seen[0]);
    EXPECT_NE(SOMObjectCClassData.somDispatchL, nullptr);
    EXPECT_EQ(SOM_GetClass(SOMClassMgrObject), SOMClassMgrClassData.classObject);
}

/* ---- The default error routine --------------------------------------- */

TEST(DefaultError, NonFatalCodesArePrintedAndReturn) {
    ::testing::internal::CaptureStderr();
    // For this code the routine prints and returns, so the test goes on; 20079 in the next test
    // ends the process with status 1.
    somDefaultError(20402, "x.c", 5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SOM error 20402 in x.c, line 5\n");
}

// EXPECT_EXIT runs the statement in a child process, so the exit does not end the test program.
// The anchors in the pattern demand that the message is the whole of standard error.
TEST(DefaultErrorDeathTest, FatalCodesEndTheProcess) {
    EXPECT_EXIT(somDefaultError(20079, "kivro.c", 9), ::testing::ExitedWithCode(1),
                "^SOM error 20079 in kivro\\.c, line 9\n$");
}

TEST(DefaultErrorDeathTest, FailedTestClsNamesTheCaller) {
    // There is no fixture here, so the classes are built by the test itself and SOMError is left
    // alone.
    ASSERT_NE(DogNewClass(1, 1), nullptr);
    SOMClass *animalClass = AnimalClassData.classObject;
    SOMObject *animal = SOM_RESOLVE(SOMClass, somNew, animalClass)(animalClass);
    EXPECT_EXIT(somTestCls(animal, DogClassData.classObject, "caller.c", 321),
                ::testing::ExitedWithCode(1), "SOM error 20429 in caller\\.c, line 321");
    // Dog_Fetch passes its own file and line to somTestCls, so the message names zoo.cpp. The line
    // is matched as any number, which lets that file be edited freely.
    EXPECT_EXIT(Dog_Fetch(animal), ::testing::ExitedWithCode(1),
                "SOM error 20429 in .*zoo\\.cpp, line [0-9]+");
    // Both exits happened in child processes, so the animal still exists in this one and is freed
    // here.
    SOM_RESOLVE(SOMObject, somFree, animal)(animal);
}

} // namespace
