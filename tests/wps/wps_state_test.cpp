/*
** wps_state_test.cpp: saved state with its kinds, WPObject's own saved
** values, waking from them, deferred and immediate saves, and several
** threads creating and saving at once.
*/
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shellfix.h"

namespace {

using StateTest = ShellTest;
using wps::StateKey;
using wps::StateValue;

// Drives an object's state from both ends: values go in through the resolved save methods, and
// what reaches the home is compared as records keyed by class name and number. A requested save
// stays pending until endOfEvent runs it, so tests that count saves first call endOfEvent to clear
// what creation left behind. The dialog flag holds such saves back while it is true. The counters
// in vaultData and home.saveCount show whether a save ran on the object and whether it arrived.
TEST_F(StateTest, SaveAndRestoreKeepTheKind) {
    WPObject *obj = make("WPFolder");
    auto saveString = SOM_RESOLVE(WPObject, wpSaveString, obj);
    auto saveLong = SOM_RESOLVE(WPObject, wpSaveLong, obj);
    auto restoreString = SOM_RESOLVE(WPObject, wpRestoreString, obj);
    auto restoreLong = SOM_RESOLVE(WPObject, wpRestoreLong, obj);
    EXPECT_TRUE(saveString(obj, "Kivro", 1, "sealed"));
    EXPECT_TRUE(saveLong(obj, "Kivro", 2, 7));

    char buffer[16];
    ULONG cb = sizeof buffer;
    EXPECT_TRUE(restoreString(obj, "Kivro", 1, buffer, &cb));
    EXPECT_STREQ(buffer, "sealed");
    // The count passed in is the buffer's size, and the count passed back is the text's with its
    // null: six letters and one more make 7.
    EXPECT_EQ(cb, 7u);
    ULONG value = 0;
    EXPECT_TRUE(restoreLong(obj, "Kivro", 2, &value));
    EXPECT_EQ(value, 7u);

    struct Refused {
        const char *classKey;
        ULONG       key;
        ULONG       size;
    };
    // Each row departs from the working call (Kivro, 1, 16) in one respect. The last offers 6
    // bytes, enough for the letters of "sealed" but not for its null.
    const Refused refused[] = {
        {"Kivro", 2, 16},   /* a ULONG is not a text */
        {"Kivro", 3, 16},   /* absent */
        {"kivro", 1, 16},   /* the class key compares exactly */
        {"Kivro", 1, 6},    /* does not fit: never cut */
    };
    for (const Refused &r : refused) {
        // Refilled for each row, so that a refused call which wrote to the buffer shows at its
        // first byte. The size must come back as it was passed, too.
        std::memset(buffer, '#', sizeof buffer);
        cb = r.size;
        EXPECT_FALSE(restoreString(obj, r.classKey, r.key, buffer, &cb)) << r.classKey << r.key;
        EXPECT_EQ(buffer[0], '#');
        EXPECT_EQ(cb, r.size);
    }
    // 99 was never saved here, so finding it afterwards shows that the refused call left the
    // variable alone.
    value = 99;
    EXPECT_FALSE(restoreLong(obj, "Kivro", 1, &value));   /* a text is not a ULONG */
    EXPECT_EQ(value, 99u);
    cb = 7;
    EXPECT_TRUE(restoreString(obj, "Kivro", 1, buffer, &cb));   /* exact fit */
    // A null buffer is accepted: nothing is copied, the call succeeds, and the count is the size
    // the text needs.
    EXPECT_TRUE(restoreString(obj, "Kivro", 1, nullptr, &cb));
    EXPECT_EQ(cb, 7u);

    /* Saving again replaces value and kind. */
    EXPECT_TRUE(saveLong(obj, "Kivro", 1, 3));
    // One key holds one value of one kind. Once the long 3 is saved under key 1, the text there is
    // gone and reading it as a text is refused.
    EXPECT_FALSE(restoreString(obj, "Kivro", 1, buffer, &cb));
    EXPECT_TRUE(restoreLong(obj, "Kivro", 1, &value));
    EXPECT_EQ(value, 3u);
}

TEST_F(StateTest, SaveHandsTheWholeStateToTheHomeAndWakeRestoresIt) {
    Vault *v = make("Vault", "TITLE=Cellar;OBJECTID=<CELLAR>;NOCOPY=YES");
    Vault_Knock(v, 5);
    // Put in by hand under a class key of its own. A save builds the state afresh, so this entry
    // must be missing from the record compared below.
    SOM_RESOLVE(WPObject, wpSaveString, v)(v, "Stale", 1, "gone at the next save");
    ASSERT_TRUE(shell.saveNow(v));

    ULONG handle = handleOf(v);
    auto saved = home.find(handle);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->className, "Vault");
    EXPECT_EQ(saved->folderHandle, handleOf(shell.desktop()));
    // The record is compared whole, so an extra entry fails the test as surely as a missing one.
    // Vault's key 1 carries the 5 knocks; WPObject's keys 1, 2 and 3 carry title, style and object
    // id.
    const wps::StateRecord expected = {
        {StateKey{"Vault", 1}, StateValue::ofLong(5)},
        {StateKey{"WPObject", 1}, StateValue::ofString("Cellar")},
        {StateKey{"WPObject", 2}, StateValue::ofLong(OBJSTYLE_NOCOPY)},
        {StateKey{"WPObject", 3}, StateValue::ofString("<CELLAR>")},
    };
    EXPECT_EQ(saved->state, expected);

    // The live object has to go first, because wake refuses a handle that is still in use, as the
    // second wake below shows.
    ASSERT_TRUE(shell.destroy(v));
    EXPECT_EQ(shell.byHandle(handle), nullptr);
    EXPECT_EQ(shell.byObjectId("<CELLAR>"), nullptr);
    ASSERT_TRUE(home.find(handle).has_value());   /* out of memory, not deleted */

    size_t saves = home.saveCount();
    Vault *woken = shell.wake("Vault", handle, saved->state);
    ASSERT_NE(woken, nullptr);
    EXPECT_EQ(handleOf(woken), handle);
    EXPECT_EQ(titleOf(woken), "Cellar");
    EXPECT_EQ(styleOf(woken), OBJSTYLE_NOCOPY);
    EXPECT_EQ(vaultData(woken)->knocks, 5u);
    EXPECT_EQ(vaultData(woken)->restores, 1u);
    EXPECT_EQ(shell.byObjectId("<CELLAR>"), woken);
    EXPECT_EQ(shell.wake("Vault", handle, saved->state), nullptr);   /* handle taken */
    // A save that waking had asked for would run here, so the count is compared only after this
    // call.
    shell.endOfEvent();
    EXPECT_EQ(home.saveCount(), saves);   /* waking asks for no save */
}

TEST_F(StateTest, DeferredSavesWaitForTheEndOfTheEventAndForDialogs) {
    Vault *v = make("Vault");
    // Clears the requests left from creation, so that the counts below belong to this test alone.
    shell.endOfEvent();
    ULONG before = vaultData(v)->saves;

    EXPECT_TRUE(shell.requestSave(v));
    EXPECT_TRUE(SOM_RESOLVE(WPObject, wpSaveDeferred, v)(v));
    // The two requests came by different routes, yet the object is pending once.
    EXPECT_EQ(shell.pendingSaves(), 1u);
    EXPECT_EQ(vaultData(v)->saves, before);

    dialog = true;
    // With a dialog open nothing runs, but the request is kept: the later call still finds it and
    // returns 1.
    EXPECT_EQ(shell.endOfEvent(), 0u);
    EXPECT_EQ(vaultData(v)->saves, before);

    dialog = false;
    // Starts at 99 so that the 0 checked below must have come from the call. The immediate join
    // makes reading it here free of a race.
    size_t fromOtherThread = 99;
    std::thread([&] { fromOtherThread = shell.endOfEvent(); }).join();
    EXPECT_EQ(fromOtherThread, 0u);   /* only on the shell's thread */
    EXPECT_EQ(vaultData(v)->saves, before);

    EXPECT_EQ(shell.endOfEvent(), 1u);
    EXPECT_EQ(vaultData(v)->saves, before + 1);   /* two requests, one save */
    EXPECT_EQ(shell.pendingSaves(), 0u);
}

TEST_F(StateTest, ImmediateSaveRunsAtOnce) {
    Vault *v = make("Vault");
    shell.endOfEvent();
    ULONG before = vaultData(v)->saves;
    size_t homeSaves = home.saveCount();
    shell.requestSave(v);
    // The open dialog would hold a deferred save back; the immediate one must run in spite of it.
    dialog = true;
    EXPECT_TRUE(SOM_RESOLVE(WPObject, wpSaveImmediate, v)(v));
    EXPECT_EQ(vaultData(v)->saves, before + 1);
    EXPECT_EQ(home.saveCount(), homeSaves + 1);
    /* The pending request was covered by it. */
    EXPECT_EQ(shell.pendingSaves(), 0u);
    dialog = false;
    EXPECT_EQ(shell.endOfEvent(), 0u);
}

TEST_F(StateTest, ChangesAskForSaves) {
    WPObject *obj = make("WPFolder");
    WPFolder *target = make("WPFolder");
    struct Change {
        const char                     *name;
        std::function<void(WPObject *)> apply;
    };
    // Every row must lead to exactly one save. For the move this means that the moved object alone
    // is saved, not the folder it enters.
    const Change changes[] = {
        {"title", [](WPObject *o) { SOM_RESOLVE(WPObject, wpSetTitle, o)(o, "New"); }},
        {"style", [](WPObject *o) { setStyle(o, OBJSTYLE_NOPRINT); }},
        {"object id", [](WPObject *o) { SOM_RESOLVE(WPObject, wpSetObjectID, o)(o, "<NEW>"); }},
        {"move", [&](WPObject *o) { shell.move(o, target); }},
    };
    for (const Change &c : changes) {
        // Runs what is still pending before each change. Without it the first row would also count
        // the saves asked for when obj and target were created.
        shell.endOfEvent();
        c.apply(obj);
        EXPECT_EQ(shell.endOfEvent(), 1u) << c.name;
    }
    // The last save was caused by the move, yet its record also holds the id set one row earlier:
    // a save carries the whole state, not just the change.
    auto saved = home.find(handleOf(obj));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->folderHandle, handleOf(target));
    EXPECT_EQ(saved->state.at(StateKey{"WPObject", 3}), StateValue::ofString("<NEW>"));
    /* Setting what is already there is no change. */
    setStyle(obj, OBJSTYLE_NOPRINT);
    EXPECT_EQ(shell.endOfEvent(), 0u);
}

TEST_F(StateTest, ShutdownRunsPendingSaves) {
    WPObject *obj = make("WPFolder", "TITLE=Late");
    ULONG handle = handleOf(obj);
    // An open dialog holds deferred saves back at the end of an event; shutdown must write them
    // all the same.
    dialog = true;
    shell.shutdown();
    auto saved = home.find(handle);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->state.at(StateKey{"WPObject", 1}), StateValue::ofString("Late"));
}

TEST_F(StateTest, ThreadsCreateAndSaveAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kEach = 40;
    Vault *shared = make("Vault");
    // Sized before the threads start, so each one appends to a vector of its own and no lock is
    // needed.
    std::vector<std::vector<ULONG>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string setup = "TITLE=t" + std::to_string(t) + "-" + std::to_string(i);
                Vault *v = shell.create("Vault", setup);
                // A failed creation is not reported here; it leaves the thread's vector short of
                // 40, which the size check after the join catches.
                if (v == nullptr) continue;
                Vault_Knock(v, static_cast<ULONG>(i));
                handles[t].push_back(handleOf(v));
                // Even rounds save at once from this thread, while odd ones leave their object to
                // the endOfEvent after the join.
                if (i % 2 == 0) shell.saveNow(v);
                else shell.requestSave(v);
                // All the threads save this one object, so its saves collide with each other and
                // with requests for it.
                shell.saveNow(shared);
                shell.requestSave(shared);
            }
        });
    }
    for (std::thread &th : threads) th.join();
    // Must follow the joins, and must be called on this thread, since endOfEvent does nothing on
    // another. It writes the objects of the odd rounds.
    shell.endOfEvent();

    std::set<ULONG> distinct;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(handles[t].size(), static_cast<size_t>(kEach));
        for (int i = 0; i < kEach; ++i) {
            ULONG handle = handles[t][i];
            distinct.insert(handle);
            auto saved = home.find(handle);
            ASSERT_TRUE(saved.has_value());
            EXPECT_EQ(saved->state.at(StateKey{"Vault", 1}), StateValue::ofLong(i));
            EXPECT_EQ(saved->state.at(StateKey{"WPObject", 1}),
                      StateValue::ofString("t" + std::to_string(t) + "-" + std::to_string(i)));
        }
    }
    // 8 threads with 40 objects each must give 320 different handles; a handle given out twice
    // would make the set smaller.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
    auto sharedSaved = home.find(handleOf(shared));
    ASSERT_TRUE(sharedSaved.has_value());
    // One entry fewer than the four of the Vault saved earlier, which had an object id; this one
    // was made without.
    EXPECT_EQ(sharedSaved->state.size(), 3u);   /* one whole save, never two mixed */
}

} // namespace
