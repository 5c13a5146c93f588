// The access record and locking: a new folder's record, whole-record copies,
// the lock and unlock table with its title marker, style and saves, and the
// default verifier shared by folders made on several threads and left to
// the first new folder by a wake.
#include "failing_random.h"
#include "kivro_fixture.h"
#include "somcall.hpp"

#include <cstring>
#include <set>
#include <thread>

namespace {

// The style bits that count as the lock. The tests compare against the whole mask, so a lock that
// sets only some of the bits fails, and so does an unlock that leaves one behind.
constexpr ULONG kLockMask = 0x194E;

}  // namespace

// The two helpers are used in sequence to wake a folder in a fresh session: the first brings its
// handle and state out of the old shell, the second starts the new one that the state is given to.
class AccessTest : public KivroTest {
protected:
    // Saves the folder, keeps its handle and state, destroys it.
    void keepAndDestroy(WPObject *f, ULONG &handle, wps::StateRecord &state)
    {
        // The save comes first because the state is read back from the home, not from the object.
        // Handle and state are both copied out while the folder still exists.
        shell.saveNow(f);
        handle = SOM_RESOLVE(WPObject, wpQueryHandle, f)(f);
        state = home.find(handle)->state;
        ASSERT_TRUE(shell.destroy(f));
    }

    // A new shell session over the same saved states.
    void restartShell()
    {
        // The home and the views belong to the fixture and outlast the shell, so the new session
        // finds what was saved. The class has to be loaded again before a folder can be woken.
        shell.shutdown();
        wps::ShellConfig config;
        config.sink = &home;
        config.views = &views;
        ASSERT_TRUE(shell.start(config));
        ASSERT_NE(shell.loadClass("Kivro", "kivro"), nullptr);
    }
};

TEST_F(AccessTest, NewFolderIsUnlockedWithTheDefaultVerifier)
{
    WPObject *f = folder();
    KivroInfo info = kivro.info(f);
    EXPECT_EQ(std::strlen(info.szPassword), 97u);
    EXPECT_EQ(info.fLocked, 0u);
    EXPECT_EQ(info.fCloseLock, 0u);
    EXPECT_EQ(info.fCommonPwd, 0u);
    EXPECT_EQ(info.ulSavedStyle, styleOf(f));
    // Every folder shares the one verifier of the default password.
    EXPECT_STREQ(kivro.info(folder("Other")).szPassword, info.szPassword);
}

TEST_F(AccessTest, QueryInfoCopiesTheTextOnly)
{
    WPObject *f = folder();
    KivroInfo info;
    // The filler shows which bytes the query writes: 97 characters fill 0 to 96, the terminator is
    // at 97, and 98 and 99 must still be 'x'.
    std::memset(&info, 'x', sizeof(info));
    // Called directly because kivro.info returns a record of its own and leaves no way to fill the
    // buffer beforehand.
    auto query = som::resolve<somTD_Kivro_QueryInfo>(f, exports.classData->QueryInfo);
    EXPECT_EQ(query(f, &info), 0u);
    EXPECT_EQ(info.szPassword[97], '\0');
    EXPECT_EQ(info.szPassword[98], 'x');
    EXPECT_EQ(info.szPassword[99], 'x');
    EXPECT_EQ(info.fLocked, 0u);
}

TEST_F(AccessTest, SetInfoOfAnUnchangedCopyStillAsksForASave)
{
    WPObject *f = folder();
    KivroInfo before = kivro.info(f);
    size_t saves = home.saveCount();
    kivro.setInfo(f, before);
    KivroInfo after = kivro.info(f);
    EXPECT_STREQ(after.szPassword, before.szPassword);
    EXPECT_EQ(after.ulSavedStyle, before.ulSavedStyle);
    // Asked for but not yet written: the count in the home rises only at the end of the event, and
    // by exactly one.
    EXPECT_EQ(shell.pendingSaves(), 1u);
    shell.endOfEvent();
    EXPECT_EQ(home.saveCount(), saves + 1);
}

TEST_F(AccessTest, SetInfoTakesLegacyAndVerifierTextsWhole)
{
    WPObject *f = folder();
    // Both texts are built before the first pass, so the second is the folder's original verifier
    // and not the 19 letters the first pass stores.
    for (std::string text : {std::string(19, 'L'), std::string(kivro.info(f).szPassword)}) {
        KivroInfo info = kivro.info(f);
        std::strcpy(info.szPassword, text.c_str());
        kivro.setInfo(f, info);
        EXPECT_EQ(std::string(kivro.info(f).szPassword), text);
    }
}

TEST_F(AccessTest, LockAndUnlockTable)
{
    struct Case {
        const char *title;
        const char *lockedTitle;
    } cases[] = {
        {"Letters", "Letters\n<Private>"},
        {"My <Private> notes", "My <Private> notes"},   // the marker is there already
        {"<Private>", "<Private>"},
        {"Two\nlines", "Two\nlines\n<Private>"},
    };
    for (const Case &c : cases) {
        WPObject *f = folder(c.title);
        EXPECT_TRUE(kivro.lock(f)) << c.title;
        EXPECT_EQ(titleOf(f), c.lockedTitle);
        EXPECT_EQ(kivro.info(f).fLocked, 1u);
        EXPECT_EQ(styleOf(f) & kLockMask, kLockMask);
        // A second lock reports that it changed nothing and must not append a second marker.
        EXPECT_FALSE(kivro.lock(f));
        EXPECT_EQ(titleOf(f), c.lockedTitle);

        EXPECT_TRUE(kivro.unlock(f));
        // A marker that was in the title before the lock has to survive the unlock: "My <Private>
        // notes" comes back whole, while "Letters\n<Private>" loses its last line.
        EXPECT_EQ(titleOf(f), c.title);
        EXPECT_EQ(kivro.info(f).fLocked, 0u);
        EXPECT_EQ(styleOf(f) & kLockMask, 0u);
        EXPECT_FALSE(kivro.unlock(f));
        EXPECT_EQ(titleOf(f), c.title);
    }
}

TEST_F(AccessTest, TitlesOfAnyLengthComeBackWhole)
{
    // Locked, the title is 310 characters long: 300, the line break and the nine of the marker.
    std::string title(300, 't');
    WPObject *f = folder(title.c_str());
    ASSERT_EQ(titleOf(f), title);
    kivro.lock(f);
    EXPECT_EQ(titleOf(f), title + "\n<Private>");
    kivro.unlock(f);
    EXPECT_EQ(titleOf(f), title);
}

TEST_F(AccessTest, UnlockingRestoresTheStyleFromBeforeTheLock)
{
    WPObject *f = folder();
    SOM_RESOLVE(WPObject, wpSetStyle, f)(f, styleOf(f) | OBJSTYLE_NODELETE);
    ULONG before = styleOf(f);
    kivro.lock(f);
    EXPECT_EQ(kivro.info(f).ulSavedStyle, before);
    SOM_RESOLVE(WPObject, wpSetStyle, f)(f, styleOf(f) | OBJSTYLE_NOTVISIBLE);   // changed while locked
    kivro.unlock(f);
    // Unlocking puts back the whole saved style instead of clearing the lock's bits, so a style
    // change made during the lock is dropped and one made before it is kept.
    EXPECT_EQ(styleOf(f), before);
    EXPECT_TRUE(styleOf(f) & OBJSTYLE_NODELETE);
}

TEST_F(AccessTest, LockingDefersItsSaveAndUnlockingSavesAtOnce)
{
    WPObject *f = folder();
    size_t saves = home.saveCount();
    kivro.lock(f);
    EXPECT_EQ(home.saveCount(), saves);
    EXPECT_GE(shell.pendingSaves(), 1u);
    shell.endOfEvent();
    EXPECT_EQ(saved(f, 2)->number, 1u);

    saves = home.saveCount();
    kivro.unlock(f);
    // No endOfEvent comes between, so the unlock itself must have written the record.
    EXPECT_EQ(home.saveCount(), saves + 1);
    EXPECT_EQ(saved(f, 2)->number, 0u);
}

TEST_F(AccessTest, FoldersMadeOnManyThreadsShareOneDefaultVerifier)
{
    std::vector<WPObject *> made(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector already at full size, so the results
    // need no mutex; they are read after the joins.
    for (size_t i = 0; i < made.size(); i++)
        threads.emplace_back([&, i] { made[i] = shell.create("Kivro", "TITLE=T" + std::to_string(i) + ";"); });
    for (auto &t : threads)
        t.join();
    std::set<std::string> verifiers;
    for (WPObject *f : made) {
        ASSERT_NE(f, nullptr);
        verifiers.insert(kivro.info(f).szPassword);
    }
    EXPECT_EQ(verifiers.size(), 1u);
}

TEST_F(AccessTest, WithoutAVerifierNoFolderIsMadeAndAWokenOneKeepsItsText)
{
    WPObject *kept = folder("Kept");
    std::string keptText = kivro.info(kept).szPassword;
    ULONG handle = 0;
    wps::StateRecord state;
    // An ASSERT inside a helper only leaves the helper; this wrapper makes its failure end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(keepAndDestroy(kept, handle, state));

    // A new shell session: the default verifier is made at its first use.
    ASSERT_NO_FATAL_FAILURE(restartShell());

    {
        // In force until the end of the block. It needs the fresh session, since the old one
        // already had a default verifier from making "Kept".
        FailingRandom broken;
        size_t objects = shell.objectCount();
        EXPECT_EQ(shell.create("Kivro", "TITLE=Refused;"), nullptr);
        EXPECT_EQ(shell.create("Kivro"), nullptr);
        // A refused create leaves no half-made object behind.
        EXPECT_EQ(shell.objectCount(), objects);

        WPObject *woken = shell.wake("Kivro", handle, state);
        ASSERT_NE(woken, nullptr);
        EXPECT_EQ(std::string(kivro.info(woken).szPassword), keptText);
        EXPECT_TRUE(shell.setup(woken, "CLOSELOCK=YES;"));
    }
    // The earlier failure is not remembered: the next create tries again and gets its verifier.
    WPObject *made = shell.create("Kivro", "TITLE=Made;");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::strlen(kivro.info(made).szPassword), 97u);
}

TEST_F(AccessTest, WakingFoldersLeavesTheDefaultVerifierToTheFirstNewFolder)
{
    WPObject *kept = folder("Kept");
    ULONG handle = 0;
    wps::StateRecord state;
    ASSERT_NO_FATAL_FAILURE(keepAndDestroy(kept, handle, state));

    // A new session wakes the folder, then the setting changes: the wake
    // made no verifier of the default, so the first new folder takes the
    // setting as it is now.
    ASSERT_NO_FATAL_FAILURE(restartShell());
    ASSERT_NE(shell.wake("Kivro", handle, state), nullptr);
    // Written after the wake on purpose: had the wake made the default verifier, the new folder
    // would still carry the old password.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Kivro", "DefaultPassword", "wintergreen"));

    WPObject *made = shell.create("Kivro", "TITLE=Made;");
    ASSERT_NE(made, nullptr);
    // The keys are queued before the call that reads them.
    person->type("wintergreen").press(pm::Key::Enter).press(pm::Key::Enter);
    EXPECT_TRUE(kivro.ask(made));
    person->type("tulipbed").press(pm::Key::Enter).press(pm::Key::Enter);
    EXPECT_FALSE(kivro.ask(made));
    // Null data removes the key, so the changed default does not outlive the test.
    PrfWriteProfileData(HINI_USERPROFILE, "Kivro", "DefaultPassword", nullptr, 0);
}
