// The class objects of Kivro and M_Kivro: the version check of the NewClass
// functions, building once, the order in which the classes appear, the
// tokens in release order, the exports by ordinal, the entry trace, and
// calls that reach a subclass's override or go by name.
#include "kivro_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>

#include "som.h"
#include "somcall.hpp"

namespace {

// The tokens tested here serve as plain indexes into a method table's entries. As numbers they can
// be compared for neighbouring positions, and they can address the entry that a test wants to
// swap.
size_t indexOf(somMToken token) { return size_t(uintptr_t(token)); }

// Output may arrive in several pieces, so capture appends. Each test clears the text just before
// the call it wants to look at.
std::string captured;
void capture(const char *text, size_t length) { captured.append(text, length); }
// A death test matches its pattern against the child's stderr, so the messages have to be sent
// there to be seen at all.
void toStderr(const char *text, size_t length) { fwrite(text, 1, length, stderr); }

}  // namespace

using ClassTest = KivroTest;

TEST_F(ClassTest, GoodVersionsReturnTheClass)
{
    // 0.0 and the class's own 1.1 pass, and so does any lower minor under major 1 that is tried
    // here: -3 shows that the minor number is compared as a signed upper bound.
    struct { LONG major, minor; } good[] = {{0, 0}, {1, 0}, {1, 1}, {1, -3}};
    for (auto v : good)
        EXPECT_EQ(exports.newClass(v.major, v.minor), kivroClass) << v.major << "." << v.minor;
    EXPECT_EQ(exports.metaNewClass(1, 1), exports.metaClassData->classObject);
}

TEST_F(ClassTest, BadVersionsPrintTheMessageAndReport20079)
{
    // One case for each way to miss: a major above 1, a minor above 1 under the right major, and a
    // negative major, which must not pass as "lower than 1".
    struct { LONG major, minor; } bad[] = {{2, 0}, {1, 2}, {-1, 0}};
    // Each message starts its line, so the one of KivroNewClass is not
    // found inside the one of M_KivroNewClass.
    for (auto v : bad) {
        // The comma expression runs in the death test's child, so the changed output routine never
        // reaches this process. The pattern wants the message first and the code 20079 somewhere
        // after it; (.|\n)* lets other lines stand between them.
        EXPECT_EXIT((SOMOutputRoutine = toStderr, exports.newClass(v.major, v.minor)),
                    testing::ExitedWithCode(1),
                    "(^|\n)KivroNewClass: Error, bad version numbers\\.\n(.|\n)*20079")
            << v.major << "." << v.minor;
        EXPECT_EXIT((SOMOutputRoutine = toStderr, exports.metaNewClass(v.major, v.minor)),
                    testing::ExitedWithCode(1),
                    "(^|\n)M_KivroNewClass: Error, bad version numbers\\.\n(.|\n)*20079");
    }
}

TEST_F(ClassTest, SecondCallBuildsNothing)
{
    // With the class manager out of sight, any work would have to restart
    // the object model and fail; a second call must only read the record.
    SOMClassMgr *manager = SOMClassMgrObject;
    // The manager is put back before the result is checked, so TearDown finds it again even when
    // the expectation fails.
    SOMClassMgrObject = nullptr;
    SOMClass *again = exports.newClass(1, 1);
    SOMClassMgrObject = manager;
    EXPECT_EQ(again, kivroClass);
}

TEST_F(ClassTest, TokensStandInReleaseOrder)
{
    KivroClassDataStructure *cd = exports.classData;
    // Added in definition order: QueryInfo, SetInfo, LockF, UnLockF, AskPassword.
    size_t first = indexOf(cd->QueryInfo);
    // Four consecutive indexes after QueryInfo: with QueryInfo at n, AskPassword must be n + 4. A
    // method added in the middle would shift the later ones and break this.
    EXPECT_EQ(indexOf(cd->SetInfo), first + 1);
    EXPECT_EQ(indexOf(cd->LockF), first + 2);
    EXPECT_EQ(indexOf(cd->UnLockF), first + 3);
    EXPECT_EQ(indexOf(cd->AskPassword), first + 4);
    // ... and the fourth word reaches QueryInfo.
    WPObject *f = folder();
    KivroInfo info{};
    info.fLocked = 77;
    // The token is fetched by position, three words after LockF, and not by field name, so
    // reordering the members of the record is noticed even if the header is changed along with it.
    // The 77 put into fLocked beforehand proves that the call really wrote the 0 of an unlocked
    // folder.
    auto query = som::resolve<somTD_Kivro_QueryInfo>(f, (&cd->LockF)[3]);
    EXPECT_EQ(query(f, &info), 0u);
    EXPECT_EQ(info.fLocked, 0u);
    EXPECT_NE(exports.cclassData->parentMtab, nullptr);
}

TEST_F(ClassTest, OrdinalsResolveToTheirExports)
{
    const char *names[] = {nullptr, "KivroClassData", "KivroNewClass", "M_KivroNewClass",
                           "KivroCClassData", "M_KivroCClassData", "M_KivroClassData"};
    // Ordinals start at 1, which is why names[0] is an unused null. Ordinal 0 in the second query
    // tells DosQueryProcAddr to look up the name instead. KivroExports::load relies on this same
    // numbering when it casts each address to its record or function type.
    for (ULONG ordinal = 1; ordinal <= 6; ordinal++) {
        PFN byOrdinal = nullptr, byName = nullptr;
        ASSERT_EQ(DosQueryProcAddr(exports.hmod, ordinal, nullptr, &byOrdinal), NO_ERROR);
        ASSERT_EQ(DosQueryProcAddr(exports.hmod, 0, names[ordinal], &byName), NO_ERROR);
        EXPECT_EQ(byOrdinal, byName) << names[ordinal];
    }
    CHAR description[64];
    ASSERT_EQ(DosQueryModuleDescription(exports.hmod, sizeof(description), description), NO_ERROR);
    EXPECT_STREQ(description, "Kivro Class Library");
}

TEST_F(ClassTest, ClassesDescendFromTheShellsFolder)
{
    // Descent is checked on two levels: the class against WPFolder, and the class of the class
    // object, its metaclass, against M_WPFolder.
    EXPECT_TRUE(SOM_RESOLVE(SOMClass, somDescendedFrom, kivroClass)(kivroClass, WPFolderClassData.classObject));
    SOMClass *meta = exports.metaClassData->classObject;
    EXPECT_EQ(SOM_GetClass(kivroClass), meta);
    EXPECT_TRUE(SOM_RESOLVE(SOMClass, somDescendedFrom, meta)(meta, M_WPFolderClassData.classObject));
    EXPECT_STREQ(SOM_RESOLVE(SOMClass, somGetName, kivroClass)(kivroClass), "Kivro");
    // Both start at 0, a value the class must not report, so the 1 and 1 below can only come from
    // the call.
    LONG major = 0, minor = 0;
    SOM_RESOLVE(SOMClass, somGetVersionNumbers, kivroClass)(kivroClass, &major, &minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 1);
}

TEST_F(ClassTest, TraceNamesTheProcedureOnlyAboveLevelZero)
{
    WPObject *f = folder();
    somTD_SOMOutput *before = SOMOutputRoutine;
    SOMOutputRoutine = capture;
    // Zero and a negative level must both stay silent, so the trace has to test for "greater than
    // zero" and not for "not zero".
    for (int level : {0, -1}) {
        SOM_TraceLevel = level;
        captured.clear();
        kivro.info(f);
        EXPECT_EQ(captured, "") << level;
    }
    SOM_TraceLevel = 1;
    captured.clear();
    kivro.info(f);
    // Level and routine are restored before the check, so a mismatch leaves no tracing behind for
    // TearDown or later tests.
    SOM_TraceLevel = 0;
    SOMOutputRoutine = before;
    // regex_match has to cover the whole captured text, so one QueryInfo call prints exactly one
    // line. The digits after the module name are left open because they may change with the
    // source.
    EXPECT_TRUE(std::regex_match(captured, std::regex("\"KIVRO\": [0-9]+:\tIn Kivro:kivro_QueryInfo \n")))
        << captured;
}

TEST_F(ClassTest, EveryProcedureTracesItsClassAndName)
{
    WPObject *f = folder();
    WPObject *shut = folder("Shut");
    // This folder is locked before tracing starts, so that the drag-over case further down runs
    // against a locked one while f stays free for the others.
    kivro.lock(shut);
    // Read before the table runs, so that the SetInfo case writes back the folder's own values and
    // leaves it as it was for the cases after it.
    KivroInfo copy = kivro.info(f);
    USEITEM other{USAGE_MEMORY, nullptr};
    // The calls are stored as lambdas and run later, one by one and in table order. Order counts:
    // the case that locks f is followed by the one that unlocks it, and the Escape is pressed
    // before the password is asked for, so that the prompt finds its answer waiting.
    struct Case {
        const char *cls, *proc;
        std::function<void()> call;
    } cases[] = {
        {"Kivro", "kivro_QueryInfo", [&] { kivro.info(f); }},
        {"Kivro", "kivro_SetInfo", [&] { kivro.setInfo(f, copy); }},
        {"Kivro", "kivro_LockF", [&] { kivro.lock(f); }},
        {"Kivro", "kivro_UnLockF", [&] { kivro.unlock(f); }},
        {"Kivro", "kivro_AskPassword", [&] { person->press(pm::Key::Escape); kivro.ask(f); }},
        {"Kivro", "kivro_wpInitData", [&] { shell.create("Kivro", "TITLE=New"); }},
        {"Kivro", "kivro_wpModifyPopupMenu", [&] { SOM_RESOLVE(WPObject, wpModifyPopupMenu, f)(f, 1234, NULLHANDLE, 7); }},
        {"Kivro", "kivro_wpMenuItemSelected", [&] { SOM_RESOLVE(WPObject, wpMenuItemSelected, f)(f, NULLHANDLE, 9999); }},
        {"Kivro", "kivro_wpOpen", [&] { shell.open(f); }},
        {"Kivro", "kivro_wpDeleteFromObjUseList", [&] { SOM_RESOLVE(WPObject, wpDeleteFromObjUseList, f)(f, &other); }},
        {"Kivro", "kivro_wpDragOver", [&] { SOM_RESOLVE(WPObject, wpDragOver, shut)(shut, NULLHANDLE, nullptr); }},
        {"Kivro", "kivro_wpSetup", [&] { shell.setup(f, "UNKNOWNKEY=1;"); }},
        {"Kivro", "kivro_wpAddSettingsPages", [&] { SOM_RESOLVE(WPObject, wpAddSettingsPages, f)(f, 4321); }},
        {"Kivro", "kivro_wpSaveState", [&] { shell.saveNow(f); }},
        {"Kivro", "kivro_wpRestoreState", [&] { SOM_RESOLVE(WPObject, wpRestoreState, f)(f, 0); }},
        {"M_Kivro", "kivrocls_wpclsQueryTitle", [&] { SOM_RESOLVE(M_WPObject, wpclsQueryTitle, kivroClass)(kivroClass); }},
        {"M_Kivro", "kivrocls_wpclsQueryIcon", [&] { SOM_RESOLVE(M_WPObject, wpclsQueryIcon, kivroClass)(kivroClass); }},
        {"M_Kivro", "kivrocls_wpclsQueryIconData",
         [&] { SOM_RESOLVE(M_WPObject, wpclsQueryIconData, kivroClass)(kivroClass, nullptr); }},
        // A second initialisation and its undoing: the module reference it
        // takes is given back.
        {"M_Kivro", "kivrocls_wpclsInitData", [&] { SOM_RESOLVE(M_WPObject, wpclsInitData, kivroClass)(kivroClass); }},
        {"M_Kivro", "kivrocls_wpclsUnInitData", [&] { SOM_RESOLVE(M_WPObject, wpclsUnInitData, kivroClass)(kivroClass); }},
    };
    somTD_SOMOutput *before = SOMOutputRoutine;
    SOMOutputRoutine = capture;
    for (const Case &c : cases) {
        captured.clear();
        // Tracing is on only around the call itself, which keeps output from the set-up and from
        // the checks out of the captured text.
        SOM_TraceLevel = 1;
        c.call();
        SOM_TraceLevel = 0;
        // A procedure may call others that trace too, so only the first line is compared; it
        // belongs to the procedure entered first. With no newline at all, find returns npos, npos
        // + 1 wraps to 0, and the empty string fails the match.
        std::string first = captured.substr(0, captured.find('\n') + 1);
        std::regex expected(std::string("\"KIVRO\": [0-9]+:\tIn ") + c.cls + ":" + c.proc + " \n");
        EXPECT_TRUE(std::regex_match(first, expected)) << c.proc << ": " << first;
    }
    SOMOutputRoutine = before;
}

TEST_F(ClassTest, DispatchByNameReachesQueryInfo)
{
    WPObject *f = folder();
    KivroInfo info{};
    // A value that QueryInfo has to overwrite; if the dispatch never reached the method, the 9
    // would still be there.
    info.fCloseLock = 9;
    somId id = somIdFromString("QueryInfo");
    SOMClass *cls = SOM_GetClass(f);
    somId descriptor = SOM_RESOLVE(SOMClass, somGetMethodDescriptor, cls)(cls, id);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(*descriptor, "----");
    // The arguments after the descriptor are handed on to the method found by its name, so &info
    // arrives as the parameter of QueryInfo, and its return value comes back as a ULONG.
    EXPECT_EQ(SOMObjectCClassData.somDispatchL(f, id, descriptor, &info), 0u);
    EXPECT_EQ(info.fCloseLock, 0u);
    // The string ends at the first zero byte, so this says that QueryInfo delivers 97 characters
    // other than zero, followed by a terminator.
    EXPECT_EQ(std::string(info.szPassword).size(), 97u);

    // The redispatch stub the class registered takes the same way.
    auto rd = reinterpret_cast<somTD_Kivro_QueryInfo *>(SOM_RESOLVE(SOMClass, somGetRdStub, cls)(cls, id));
    ASSERT_NE(rd, nullptr);
    KivroInfo again{};
    again.fCommonPwd = 5;
    // The stub is called with the signature of the method itself, without id or descriptor, and
    // still has to end up in QueryInfo: the 5 becomes 0.
    EXPECT_EQ(rd(f, &again), 0u);
    EXPECT_EQ(again.fCommonPwd, 0u);
}

// ---- A subclass of Kivro built here, overriding LockF -------------------

namespace {

int overrideCalls = 0;
// Filled in by SubclassTest::SetUp once the subclass exists; guardedLockF must not be called
// before that.
somTD_Kivro_LockF *inheritedLockF = nullptr;

// Counts the call and then passes it on to Kivro's own LockF. The folder is therefore really
// locked, and the tests can check both the path taken and the effect.
BOOL guardedLockF(WPObject *somSelf)
{
    overrideCalls++;
    return inheritedLockF(somSelf);
}

// The subclass adds no methods, so its record needs nothing beyond the class object, which
// somSetClassData expects as the first word.
struct { SOMClass *classObject; } GuardedClassData;
struct { somMethodTabs parentMtab; somDToken instanceDataToken; } GuardedCClassData;
SOMClass *guardedTemp;

// Builds the subclass in the order SOM needs: the class object from its metaclass, then name and
// parent, then the override, and somClassReady last. The two zeros mean no instance data and no
// new methods. The class object is published in GuardedClassData only after the class is ready.
void initGuarded(SOMClass *parent, SOMClass *meta)
{
    guardedTemp = SOM_RESOLVE(SOMClass, somNew, meta)(meta);
    SOM_RESOLVE(SOMClass, somInitClass, guardedTemp)(guardedTemp, "GuardedKivro", parent, 0, 0, 1, 1);
    GuardedCClassData.instanceDataToken = SOM_RESOLVE(SOMClass, somGetInstanceToken, guardedTemp)(guardedTemp);
    SOM_RESOLVE(SOMClass, somOverrideSMethod, guardedTemp)(guardedTemp, somIdFromString("LockF"),
                                                           reinterpret_cast<somMethodPtr>(guardedLockF));
    GuardedCClassData.parentMtab = SOM_RESOLVE(SOMClass, somGetPClsMtab, guardedTemp)(guardedTemp);
    SOM_RESOLVE(SOMClass, somSetClassData, guardedTemp)(guardedTemp,
                                                        reinterpret_cast<somClassDataStructure *>(&GuardedClassData));
    SOM_RESOLVE(SOMClass, somClassReady, guardedTemp)(guardedTemp);
    GuardedClassData.classObject = guardedTemp;
}

}  // namespace

class SubclassTest : public KivroTest {
protected:
    // The base set-up must run first, since it supplies the parent class and the records used
    // here. The parent's LockF is resolved from the table that initGuarded stored, and registering
    // the class is what lets the test create an object of it by name.
    void SetUp() override
    {
        KivroTest::SetUp();
        somConstructClass(initGuarded, kivroClass, SOM_GetClass(kivroClass), &guardedTemp);
        ASSERT_NE(GuardedClassData.classObject, nullptr);
        // The override chains to Kivro's own LockF.
        inheritedLockF = reinterpret_cast<somTD_Kivro_LockF *>(
            somParentResolve(GuardedCClassData.parentMtab, exports.classData->LockF));
        ASSERT_NE(shell.registerClass(GuardedClassData.classObject), nullptr);
        overrideCalls = 0;
    }
};

TEST_F(SubclassTest, LibraryCallsOfLockFReachTheOverride)
{
    WPObject *f = shell.create("GuardedKivro", "TITLE=Guarded;");
    ASSERT_NE(f, nullptr);

    // Through the apply stub, which calls through the frame's helper.
    somId id = somIdFromString("LockF");
    SOMClass *cls = SOM_GetClass(f);
    somId descriptor = SOM_RESOLVE(SOMClass, somGetMethodDescriptor, cls)(cls, id);
    EXPECT_EQ(SOMObjectCClassData.somDispatchL(f, id, descriptor), ULONG(TRUE));
    EXPECT_EQ(overrideCalls, 1);
    // The second line of the title comes from the inherited LockF, which shows that the override
    // was reached and that its call to the parent had its effect.
    EXPECT_EQ(titleOf(f), "Guarded\n<Private>");

    // And the library's own call from the pop-up menu command.
    kivro.unlock(f);
    // The folder was unlocked just before, so the lock seen afterwards can only come from this
    // command. The count going from 1 to 2 shows that the library calls LockF through the object's
    // method table and not its own function directly.
    EXPECT_TRUE(SOM_RESOLVE(WPObject, wpMenuItemSelected, f)(f, NULLHANDLE, 25859));
    EXPECT_EQ(overrideCalls, 2);
    EXPECT_EQ(kivro.info(f).fLocked, 1u);
}

// ---- M_Kivro is published before Kivro -----------------------------------

namespace {

somMethodPtr realClassReady;
// A snapshot of which of the two class objects were already visible at the moment Kivro became
// ready.
struct Seen { bool metaPublished, classPublished; };
std::vector<Seen> readiesOfKivro;
M_KivroClassDataStructure *watchedMeta;
KivroClassDataStructure *watchedClass;

// Stands in for somClassReady. The snapshot is taken before the real method runs, and only for the
// class named Kivro, because other classes built through the same table also pass here. Every call
// is passed on, or the class would never be completed.
void watchingClassReady(SOMClass *cls)
{
    if (std::string(SOM_RESOLVE(SOMClass, somGetName, cls)(cls)) == "Kivro")
        readiesOfKivro.push_back({watchedMeta->classObject != nullptr, watchedClass->classObject != nullptr});
    reinterpret_cast<somTD_SOMClass_somClassReady *>(realClassReady)(cls);
}

// The classes are built once per process: this runs in a fresh one.
int metaclassPublishedFirst()
{
    wps::Shell shell;
    wps::MemoryStateSink sink;
    wps::ShellConfig config;
    config.sink = &sink;
    if (!shell.start(config))
        return 10;

    // Watch the readiness of classes whose metaclass derives from M_WPFolder.
    somMethodTab *folderMeta = WPFolderClassData.classObject->mtab;
    size_t slot = indexOf(SOMClassClassData.somClassReady);
    realClassReady = folderMeta->entries[slot];
    // The watcher has to be in place before newClass runs: M_Kivro inherits this entry from the
    // shell's metaclass when it is built.
    folderMeta->entries[slot] = reinterpret_cast<somMethodPtr>(watchingClassReady);

    KivroExports exports;
    if (!exports.load())
        return 11;
    watchedMeta = exports.metaClassData;
    watchedClass = exports.classData;
    if (exports.classData->classObject != nullptr)
        return 12;   // built before: not a fresh process
    SOMClass *cls = exports.newClass(1, 1);
    folderMeta->entries[slot] = realClassReady;

    // Exactly one readiness is expected; none would mean that the watcher was bypassed, two that
    // the class was built twice.
    if (cls == nullptr || readiesOfKivro.size() != 1)
        return 13;
    // The wanted snapshot is {true, false}: M_Kivro already published, Kivro not yet.
    if (!readiesOfKivro[0].metaPublished || readiesOfKivro[0].classPublished)
        return 14;
    if (exports.classData->classObject != cls)
        return 15;
    shell.shutdown();
    return 0;
}

}  // namespace

TEST(ClassOrder, MetaclassIsPublishedBeforeTheClass)
{
    // In this style the test program is started anew for the child. A plain fork would inherit the
    // classes an earlier test had built, and the function would stop with 12.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(metaclassPublishedFirst()), testing::ExitedWithCode(0), "");
}

// ---- Set-up failures of the NewClass functions ---------------------------

namespace {

// The class that the class manager's stand-in does not find.
const char *hiddenClass;
somMethodPtr realFindClass;

// Answers "not found" for one class name and leaves every other search to the real method, so a
// single piece goes missing while the rest of the build proceeds. It is installed only when
// hiddenClass is set, as strcmp needs a string.
SOMClass *hidingFindClass(SOMClassMgr *mgr, somId id, LONG major, LONG minor)
{
    if (std::strcmp(*id, hiddenClass) == 0)
        return nullptr;
    return reinterpret_cast<somTD_SOMClassMgr_somFindClass *>(realFindClass)(mgr, id, major, minor);
}

// Prints the error in the form the test's pattern looks for and ends the process at once. _Exit
// skips destructors and exit handlers, which would otherwise run over a half-built object model.
// Code 1 marks the expected end; buildWithout uses 10, 11 and 0 for the others.
void exitWithTheCode(int code, const char *file, int line)
{
    std::fprintf(stderr, "error %d in %s at %d\n", code, file, line);
    std::_Exit(1);
}

// In a fresh process: the shell's classes are there, Kivro's are not.  A
// null hidden class: the object model started once and lost its manager.
void buildWithout(bool meta, const char *hidden)
{
    wps::Shell shell;
    wps::MemoryStateSink sink;
    wps::ShellConfig config;
    config.sink = &sink;
    if (!shell.start(config))
        std::_Exit(10);
    KivroExports exports;
    if (!exports.load() || exports.classData->classObject != nullptr)
        std::_Exit(11);
    // Handler and hidden class are set only after the shell has started and the module is loaded,
    // so that the start itself runs undisturbed and only the NewClass call can meet the gap.
    SOMError = exitWithTheCode;
    hiddenClass = hidden;
    if (hidden == nullptr) {
        SOMClassMgrObject = nullptr;
    } else {
        somMethodTab *mtab = SOMClassMgrObject->mtab;
        size_t slot = indexOf(SOMClassMgrClassData.somFindClass);
        realFindClass = mtab->entries[slot];
        mtab->entries[slot] = reinterpret_cast<somMethodPtr>(hidingFindClass);
    }
    if (meta)
        exports.metaNewClass(1, 1);
    else
        exports.newClass(1, 1);
    // Reached only if the build reported no error. The test expects exit code 1, so this 0 makes
    // it fail.
    std::_Exit(0);
}

}  // namespace

TEST(ClassSetUp, EachMissingPieceIsReportedWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A missing manager and a missing parent give the same code from both functions. The last row
    // applies to KivroNewClass alone: WPFolder is found there, and the search for the metaclass
    // M_Kivro is the one that fails.
    struct Case { bool meta; const char *hidden; const char *code; } cases[] = {
        {false, nullptr, "20149"},
        {true, nullptr, "20149"},
        {false, "WPFolder", "20219"},
        {true, "M_WPFolder", "20219"},
        {false, "M_Kivro", "20229"},
    };
    for (const Case &c : cases)
        EXPECT_EXIT(buildWithout(c.meta, c.hidden), testing::ExitedWithCode(1),
                    std::string("error ") + c.code + " in KIVRO at ")
            << (c.meta ? "M_KivroNewClass" : "KivroNewClass") << " without "
            << (c.hidden != nullptr ? c.hidden : "its class manager");
}
