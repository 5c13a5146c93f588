// The class objects of Kivro and M_Kivro: the version check of the NewClass
// functions, building once, the order in which the classes appear, the
// tokens in release order, the exports by ordinal, the entry trace, and
// calls that reach a subclass's override or go by name.
#include "kivro_fixture.h"

#include <cstdio>
#include <regex>

#include "som.h"

namespace {

size_t indexOf(somMToken token) { return size_t(uintptr_t(token)); }

std::string captured;
void capture(const char *text, size_t length) { captured.append(text, length); }
void toStderr(const char *text, size_t length) { fwrite(text, 1, length, stderr); }

}  // namespace

using ClassTest = KivroTest;

TEST_F(ClassTest, GoodVersionsReturnTheClass)
{
    struct { LONG major, minor; } good[] = {{0, 0}, {1, 0}, {1, 1}, {1, -3}};
    for (auto v : good)
        EXPECT_EQ(exports.newClass(v.major, v.minor), kivroClass) << v.major << "." << v.minor;
    EXPECT_EQ(exports.metaNewClass(1, 1), exports.metaClassData->classObject);
}

TEST_F(ClassTest, BadVersionsPrintTheMessageAndReport20079)
{
    struct { LONG major, minor; } bad[] = {{2, 0}, {1, 2}, {-1, 0}};
    for (auto v : bad) {
        EXPECT_EXIT((SOMOutputRoutine = toStderr, exports.newClass(v.major, v.minor)),
                    testing::ExitedWithCode(1),
                    "KivroNewClass: Error, bad version numbers\\.\n(.|\n)*20079")
            << v.major << "." << v.minor;
        EXPECT_EXIT((SOMOutputRoutine = toStderr, exports.metaNewClass(v.major, v.minor)),
                    testing::ExitedWithCode(1),
                    "M_KivroNewClass: Error, bad version numbers\\.\n(.|\n)*20079");
    }
}

TEST_F(ClassTest, SecondCallBuildsNothing)
{
    // With the class manager out of sight, any work would have to restart
    // the object model and fail; a second call must only read the record.
    SOMClassMgr *manager = SOMClassMgrObject;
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
    EXPECT_EQ(indexOf(cd->SetInfo), first + 1);
    EXPECT_EQ(indexOf(cd->LockF), first + 2);
    EXPECT_EQ(indexOf(cd->UnLockF), first + 3);
    EXPECT_EQ(indexOf(cd->AskPassword), first + 4);
    // ... and the fourth word reaches QueryInfo.
    WPObject *f = folder();
    KivroInfo info{};
    info.fLocked = 77;
    auto query = reinterpret_cast<somTD_Kivro_QueryInfo *>(somResolve(f, (&cd->LockF)[3]));
    EXPECT_EQ(query(f, &info), 0u);
    EXPECT_EQ(info.fLocked, 0u);
    EXPECT_NE(exports.cclassData->parentMtab, nullptr);
}

TEST_F(ClassTest, OrdinalsResolveToTheirExports)
{
    const char *names[] = {nullptr, "KivroClassData", "KivroNewClass", "M_KivroNewClass",
                           "KivroCClassData", "M_KivroCClassData", "M_KivroClassData"};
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
    EXPECT_TRUE(KV_CALL(SOMClass, somDescendedFrom, kivroClass)(kivroClass, WPFolderClassData.classObject));
    SOMClass *meta = exports.metaClassData->classObject;
    EXPECT_EQ(SOM_GetClass(kivroClass), meta);
    EXPECT_TRUE(KV_CALL(SOMClass, somDescendedFrom, meta)(meta, M_WPFolderClassData.classObject));
    EXPECT_STREQ(KV_CALL(SOMClass, somGetName, kivroClass)(kivroClass), "Kivro");
    LONG major = 0, minor = 0;
    KV_CALL(SOMClass, somGetVersionNumbers, kivroClass)(kivroClass, &major, &minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 1);
}

TEST_F(ClassTest, TraceNamesTheProcedureOnlyAboveLevelZero)
{
    WPObject *f = folder();
    somTD_SOMOutput *before = SOMOutputRoutine;
    SOMOutputRoutine = capture;
    for (int level : {0, -1}) {
        SOM_TraceLevel = level;
        captured.clear();
        kivro.info(f);
        EXPECT_EQ(captured, "") << level;
    }
    SOM_TraceLevel = 1;
    captured.clear();
    kivro.info(f);
    SOM_TraceLevel = 0;
    SOMOutputRoutine = before;
    EXPECT_TRUE(std::regex_match(captured, std::regex("\"KIVRO\": [0-9]+:\tIn Kivro:kivro_QueryInfo \n")))
        << captured;
}

TEST_F(ClassTest, DispatchByNameReachesQueryInfo)
{
    WPObject *f = folder();
    KivroInfo info{};
    info.fCloseLock = 9;
    somId id = somIdFromString("QueryInfo");
    SOMClass *cls = SOM_GetClass(f);
    somId descriptor = KV_CALL(SOMClass, somGetMethodDescriptor, cls)(cls, id);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(*descriptor, "----");
    EXPECT_EQ(SOMObjectCClassData.somDispatchL(f, id, descriptor, &info), 0u);
    EXPECT_EQ(info.fCloseLock, 0u);
    EXPECT_EQ(std::string(info.szPassword).size(), 97u);

    // The redispatch stub the class registered takes the same way.
    auto rd = reinterpret_cast<somTD_Kivro_QueryInfo *>(KV_CALL(SOMClass, somGetRdStub, cls)(cls, id));
    ASSERT_NE(rd, nullptr);
    KivroInfo again{};
    again.fCommonPwd = 5;
    EXPECT_EQ(rd(f, &again), 0u);
    EXPECT_EQ(again.fCommonPwd, 0u);
}

// ---- A subclass of Kivro built here, overriding LockF -------------------

namespace {

int overrideCalls = 0;
somTD_Kivro_LockF *inheritedLockF = nullptr;

BOOL guardedLockF(WPObject *somSelf)
{
    overrideCalls++;
    return inheritedLockF(somSelf);
}

struct { SOMClass *classObject; } GuardedClassData;
struct { somMethodTabs parentMtab; somDToken instanceDataToken; } GuardedCClassData;
SOMClass *guardedTemp;

void initGuarded(SOMClass *parent, SOMClass *meta)
{
    guardedTemp = KV_CALL(SOMClass, somNew, meta)(meta);
    KV_CALL(SOMClass, somInitClass, guardedTemp)(guardedTemp, "GuardedKivro", parent, 0, 0, 1, 1);
    GuardedCClassData.instanceDataToken = KV_CALL(SOMClass, somGetInstanceToken, guardedTemp)(guardedTemp);
    KV_CALL(SOMClass, somOverrideSMethod, guardedTemp)(guardedTemp, somIdFromString("LockF"),
                                                       reinterpret_cast<somMethodPtr>(guardedLockF));
    GuardedCClassData.parentMtab = KV_CALL(SOMClass, somGetPClsMtab, guardedTemp)(guardedTemp);
    KV_CALL(SOMClass, somSetClassData, guardedTemp)(guardedTemp,
                                                    reinterpret_cast<somClassDataStructure *>(&GuardedClassData));
    KV_CALL(SOMClass, somClassReady, guardedTemp)(guardedTemp);
    GuardedClassData.classObject = guardedTemp;
}

}  // namespace

class SubclassTest : public KivroTest {
protected:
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
    somId descriptor = KV_CALL(SOMClass, somGetMethodDescriptor, cls)(cls, id);
    EXPECT_EQ(SOMObjectCClassData.somDispatchL(f, id, descriptor), ULONG(TRUE));
    EXPECT_EQ(overrideCalls, 1);
    EXPECT_EQ(titleOf(f), "Guarded\n<Private>");

    // And the library's own call from the pop-up menu command.
    kivro.unlock(f);
    EXPECT_TRUE(KV_CALL(WPObject, wpMenuItemSelected, f)(f, NULLHANDLE, 25859));
    EXPECT_EQ(overrideCalls, 2);
    EXPECT_EQ(kivro.info(f).fLocked, 1u);
}

// ---- M_Kivro is published before Kivro -----------------------------------

namespace {

somMethodPtr realClassReady;
struct Seen { bool metaPublished, classPublished; };
std::vector<Seen> readiesOfKivro;
M_KivroClassDataStructure *watchedMeta;
KivroClassDataStructure *watchedClass;

void watchingClassReady(SOMClass *cls)
{
    if (std::string(KV_CALL(SOMClass, somGetName, cls)(cls)) == "Kivro")
        readiesOfKivro.push_back({watchedMeta->classObject != nullptr, watchedClass->classObject != nullptr});
    reinterpret_cast<somTD_SOMClass_somClassReady *>(realClassReady)(cls);
}

}  // namespace

TEST(ClassOrder, MetaclassIsPublishedBeforeTheClass)
{
    wps::Shell shell;
    wps::MemoryStateSink sink;
    wps::ShellConfig config;
    config.sink = &sink;
    ASSERT_TRUE(shell.start(config));

    // Watch the readiness of classes whose metaclass derives from M_WPFolder.
    somMethodTab *folderMeta = WPFolderClassData.classObject->mtab;
    size_t slot = indexOf(SOMClassClassData.somClassReady);
    realClassReady = folderMeta->entries[slot];
    folderMeta->entries[slot] = reinterpret_cast<somMethodPtr>(watchingClassReady);

    KivroExports exports;
    HMODULE hmod = 0;
    CHAR fail[100];
    ASSERT_EQ(DosLoadModule(fail, sizeof(fail), "kivro", &hmod), NO_ERROR);
    ASSERT_TRUE(exports.load());
    watchedMeta = exports.metaClassData;
    watchedClass = exports.classData;
    EXPECT_EQ(exports.classData->classObject, nullptr);
    SOMClass *cls = exports.newClass(1, 1);
    folderMeta->entries[slot] = realClassReady;

    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(readiesOfKivro.size(), 1u);
    EXPECT_TRUE(readiesOfKivro[0].metaPublished);
    EXPECT_FALSE(readiesOfKivro[0].classPublished);
    EXPECT_EQ(exports.classData->classObject, cls);
    shell.shutdown();
}
