// Objects and their saved state: round trips, replacement as a whole,
// deletion, handles that are never reused, and saves from many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "../sqlrows.h"
#include "test_home.h"

namespace {

using store::ObjectRecord;
using store::StateKey;
using store::StateValue;
using testhome::sampleObject;
using testhome::TempDir;

// A record whose state covers the awkward cases: both value kinds, an empty text, the largest
// number, zero, and two class keys. The tests call it again for a fresh copy to compare with, so
// it must return equal records on each call.
ObjectRecord folderWithState()
{
    ObjectRecord o;
    o.handle = 42;
    o.className = "Kivro";
    o.folder = 3;
    o.title = "Letters\n<Private>";
    // The top bit is set, so a style that came back sign-extended or clamped to a signed 32-bit
    // range would fail the comparison.
    o.style = 0x80000010u;
    o.objectId = "<KIVRO_LETTERS>";
    o.state = {
        {{"Kivro", 1}, StateValue::ofString(std::string("0123456789abcdef0123456789abcdef:") + std::string(64, 'e'))},
        {{"Kivro", 2}, StateValue::ofLong(1)},
        {{"Kivro", 3}, StateValue::ofLong(0xFFFFFFFFu)},
        {{"Kivro", 4}, StateValue::ofString("12")}, // a text that looks like a number stays a text
        {{"Kivro", 5}, StateValue::ofLong(0)},
        {{"WPObject", 1}, StateValue::ofString("")},
        {{"WPObject", 2}, StateValue::ofString(std::string("\xE4\x81\xFF", 3))},
    };
    return o;
}

TEST(Objects, RoundTripKeepsEveryFieldAndEachValueItsKind)
{
    TempDir tmp;
    // Saved second but with the lower handle, which is how the test sees that loading orders by
    // handle and not by time of saving.
    ObjectRecord bare = sampleObject(7, 1, 0);
    {
        store::HomeDatabase home = testhome::openHome(tmp.path());
        ASSERT_TRUE(home.objects().saveObject(folderWithState()));
        ASSERT_TRUE(home.objects().saveObject(bare));
    }
    // The first home has gone out of scope by here, so what is loaded now comes from the files and
    // not from anything the writing home held in memory.
    store::HomeDatabase home = testhome::openHome(tmp.path());
    auto all = home.objects().loadObjects();
    ASSERT_TRUE(all) << all.message();
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0], bare);
    EXPECT_EQ((*all)[1], folderWithState());
    // Looks at one value by its key: text "12" must not have turned into the number 12 on its way
    // through the database.
    EXPECT_EQ((*all)[1].state.at(StateKey{"Kivro", 4}), StateValue::ofString("12"));
}

// Sets the two ways of writing an existing row against each other: updateObject writes the fields
// and leaves the stored state alone, while saveObject puts the record's state in place of the old
// one.
TEST(Objects, SaveReplacesTheWholeStateAndUpdateKeepsIt)
{
    store::HomeDatabase home = *store::HomeDatabase::openInMemory();
    ASSERT_TRUE(home.objects().saveObject(folderWithState()));

    ObjectRecord renamed = folderWithState();
    renamed.title = "Letters";
    // The update is handed an empty state on purpose. If it wrote the state as well, the seven
    // stored values would be gone at the next load.
    renamed.state.clear();
    ASSERT_TRUE(home.objects().updateObject(renamed));
    auto kept = home.objects().loadObject(42);
    ASSERT_TRUE(kept && kept->has_value());
    EXPECT_EQ((*kept)->title, "Letters");
    EXPECT_EQ((*kept)->state, folderWithState().state);

    ObjectRecord fewer = folderWithState();
    // The same key twice: the later entry wins, so the state to save is just {Kivro, 2} = 5. The
    // other six values of the stored state must vanish with the save.
    fewer.state = {{{"Kivro", 2}, StateValue::ofLong(0)}, {{"Kivro", 2}, StateValue::ofLong(5)}};
    ASSERT_TRUE(home.objects().saveObject(fewer));
    auto replaced = home.objects().loadObject(42);
    ASSERT_TRUE(replaced && replaced->has_value());
    EXPECT_EQ((*replaced)->state, (store::SavedState{{{"Kivro", 2}, StateValue::ofLong(5)}}));

    ObjectRecord absent = sampleObject(99, 1);
    // An update needs an existing row and does not create one, and a save needs a real handle: 0
    // marks a record that has none yet.
    EXPECT_FALSE(home.objects().updateObject(absent));
    EXPECT_FALSE(home.objects().saveObject(sampleObject(0, 1)));
}

TEST(Objects, DeleteRemovesTheObjectAndItsState)
{
    store::HomeDatabase home = *store::HomeDatabase::openInMemory();
    ASSERT_TRUE(home.objects().saveObject(folderWithState()));
    ASSERT_TRUE(home.objects().saveObject(sampleObject(43, 1)));
    ASSERT_TRUE(home.objects().deleteObject(42));
    ASSERT_TRUE(home.objects().deleteObject(42)); // already gone: no error

    // Loading a missing object is no error. The outer result succeeds and the optional inside it
    // is empty, so both levels have to be checked.
    auto gone = home.objects().loadObject(42);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->has_value());
    // The same row again, without state: nothing of the old state is left.
    ObjectRecord row = folderWithState();
    row.state.clear();
    ASSERT_TRUE(home.objects().saveObject(row));
    auto back = home.objects().loadObject(42);
    ASSERT_TRUE(back && back->has_value());
    EXPECT_TRUE((*back)->state.empty());
    auto other = home.objects().loadObject(43);
    ASSERT_TRUE(other && other->has_value());
    EXPECT_EQ(**other, sampleObject(43, 1));
}

TEST(Objects, HandlesAreNeverHandedOutTwiceAcrossReopen)
{
    TempDir tmp;
    std::set<store::ObjectHandle> seen;
    // Holds the most recent handle; after the loop that is the highest one given out so far, and
    // the object to delete.
    store::ObjectHandle saved = 0;
    {
        store::HomeDatabase home = testhome::openHome(tmp.path());
        for (int i = 0; i < 15; ++i) {
            ObjectRecord o = sampleObject(0, 1);
            auto h = home.objects().createObject(o);
            ASSERT_TRUE(h) << h.message();
            EXPECT_NE(*h, 0u);
            EXPECT_TRUE(seen.insert(*h).second);
            saved = *h;
        }
        // The last one's handle stays taken after it is deleted.
        ASSERT_TRUE(home.objects().deleteObject(saved));
        ObjectRecord after = sampleObject(0, 1);
        auto h = home.objects().createObject(after);
        ASSERT_TRUE(h) << h.message();
        // With the highest row deleted, a handle worked out from the rows still there would come
        // out as the deleted one again. Only a counter kept apart from the rows passes this.
        EXPECT_GT(*h, saved);
        seen.insert(*h);
        // A handle saved from elsewhere moves the counter past it.
        ASSERT_TRUE(home.objects().saveObject(sampleObject(1000, 1)));
    }
    store::HomeDatabase home = testhome::openHome(tmp.path());
    ObjectRecord o = sampleObject(0, 1);
    auto next = home.objects().createObject(o);
    ASSERT_TRUE(next) << next.message();
    // The counter must have been stored with the home: after the reopen it still stands past 1000,
    // the handle that was saved without createObject.
    EXPECT_GT(*next, 1000u);
    EXPECT_EQ(seen.count(*next), 0u);
}

TEST(Objects, ManyThreadsSavingAtOnceLoseNothing)
{
    TempDir tmp;
    store::HomeDatabase home = testhome::openHome(tmp.path());
    constexpr int kThreads = 8, kEach = 100;
    std::vector<std::thread> threads;
    // Workers only count their failures; the checks are made on the main thread once all of them
    // have been joined.
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // The thread's number becomes the object's style, which lets the final loop
                // rebuild the expected record from a loaded row alone.
                ObjectRecord o = sampleObject(0, std::uint32_t(t));
                auto h = home.objects().createObject(o);
                // Each object is written twice, created and then saved under its new handle, so
                // creations and replacements from different threads interleave on the one shared
                // home.
                if (!h || !home.objects().saveObject(sampleObject(*h, std::uint32_t(t))))
                    ++failures;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    auto all = home.objects().loadObjects();
    ASSERT_TRUE(all);
    // 8 threads with 100 objects each make 800 rows; two threads given the same handle would leave
    // fewer.
    ASSERT_EQ(all->size(), std::size_t(kThreads * kEach));
    for (const ObjectRecord &o : *all)
        EXPECT_EQ(o, sampleObject(o.handle, o.style));
}

// A record with handle 0, for createObject to number, and a title by which the test can recognise
// its row later.
ObjectRecord unsaved(const std::string &title)
{
    ObjectRecord o = sampleObject(0, 1);
    o.title = title;
    return o;
}

} // namespace

TEST(Objects, TwoProcessesCreatingAtOnceNeverShareAHandle)
{
    TempDir tmp;
    // Creates the home before the fork, so the children do not race to set it up. The returned
    // object is a temporary and is gone at the end of this statement, so no open home is carried
    // into the children.
    testhome::openHome(tmp.path());
    constexpr int kEach = 200;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        pid_t pid = ::fork();
        if (pid == 0) {
            auto home = store::HomeDatabase::open(tmp.path());
            // If the home did not open, the loop is skipped and the child exits with 2; a failed
            // creation exits with 1. _exit runs no destructors, so a child does not destroy its
            // copy of tmp while the others still use the directory.
            for (int i = 0; home && i < kEach; ++i) {
                ObjectRecord o = unsaved("p" + std::to_string(p) + " " + std::to_string(i));
                if (!home->objects().createObject(o))
                    ::_exit(1);
            }
            ::_exit(home ? 0 : 2);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    store::HomeDatabase home = testhome::openHome(tmp.path());
    auto all = home.objects().loadObjects();
    ASSERT_TRUE(all) << all.message();
    std::set<std::string> titles;
    for (const ObjectRecord &o : *all)
        titles.insert(o.title);
    EXPECT_EQ(all->size(), std::size_t(2 * kEach));
    // Titles run from "p0 0" to "p1 199", all different. 400 rows with 400 titles show that
    // neither process wrote over a row of the other.
    EXPECT_EQ(titles.size(), std::size_t(2 * kEach));
}

TEST(Objects, CreationTakesTheNextHandleAndNeverOverwritesARow)
{
    TempDir tmp;
    {
        store::HomeDatabase home = testhome::openHome(tmp.path());
        ObjectRecord first = unsaved("first");
        // The second argument is the lowest handle allowed, not the one demanded: the same 0x30001
        // passed again below yields 0x30002.
        auto h = home.objects().createObject(first, 0x30001);
        ASSERT_TRUE(h) << h.message();
        EXPECT_EQ(*h, 0x30001u);
        // createObject also writes the new handle into the caller's record.
        EXPECT_EQ(first.handle, *h);
        ObjectRecord second = unsaved("second");
        ASSERT_TRUE(home.objects().createObject(second, 0x30001));
        EXPECT_EQ(second.handle, 0x30002u);
    }
    // A counter put back onto a row's handle is refused, the row kept.
    rawSql(tmp.path(), "UPDATE meta SET value=196609 WHERE name='next_handle'");
    store::HomeDatabase home = testhome::openHome(tmp.path());
    ObjectRecord third = unsaved("third");
    // 196609 is 0x30001, the handle of "first". Creation has to insert and fail on the taken
    // handle; a replacing write would silently destroy that row.
    auto refused = home.objects().createObject(third, 0x30001);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("is damaged"), std::string::npos) << refused.message();
    auto kept = home.objects().loadObject(0x30001);
    ASSERT_TRUE(kept && kept->has_value());
    EXPECT_EQ((*kept)->title, "first");
    auto all = home.objects().loadObjects();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);
}

// Objects made together land in one transaction, each in the new handle of
// the folder it was made in; when one cannot land, none does.
TEST(Objects, ObjectsMadeTogetherLandWholeOrNotAtAll)
{
    TempDir tmp;
    store::HomeDatabase home = testhome::openHome(tmp.path());
    ObjectRecord outside = unsaved("outside");
    ASSERT_TRUE(home.objects().createObject(outside, 0x30001));
    // A copy (made as 0xFFFF0000) holding a folder that holds one more;
    // the copy itself goes into an existing folder.
    std::vector<ObjectRecord> tree{unsaved("copy"), unsaved("inner"), unsaved("innermost")};
    // Provisional handles that only link the records to each other. createObjects swaps them for
    // real ones, in the folder fields too: 0xFFFF0000 becomes 0x30002, so "inner" ends up in
    // folder 196610. A folder outside the batch, like that of "copy", stays as given.
    tree[0].handle = 0xFFFF0000;
    tree[0].folder = outside.handle;
    tree[1].handle = 0xFFFF0001;
    tree[1].folder = 0xFFFF0000;
    tree[2].handle = 0xFFFF0002;
    tree[2].folder = 0xFFFF0001;
    auto made = home.objects().createObjects(tree, 0x30001);
    ASSERT_TRUE(made) << made.message();
    EXPECT_EQ(*made, (std::vector<store::ObjectHandle>{0x30002, 0x30003, 0x30004}));
    EXPECT_EQ(rawSql(tmp.path(), "SELECT handle, folder, title FROM object ORDER BY handle"),
              "196609|1|outside|\n196610|196609|copy|\n196611|196610|inner|\n196612|196611|innermost|\n");
    // The caller's records are renumbered as well, not just the rows.
    EXPECT_EQ(tree[2].folder, 0x30003u);

    // The counter put back onto the last one's handle: the first two would fit.
    rawSql(tmp.path(), "UPDATE meta SET value=196610 WHERE name='next_handle'");
    // Frees 196610 and 196611 but leaves "innermost" at 196612, so "a" and "b" would find room and
    // "c" collides. The refusal must then undo the first two.
    rawSql(tmp.path(), "DELETE FROM object WHERE handle IN (196610, 196611)");
    std::vector<ObjectRecord> again{unsaved("a"), unsaved("b"), unsaved("c")};
    auto refused = home.objects().createObjects(again, 0x30001);
    ASSERT_FALSE(refused);
    // After a refusal the caller's records still have no handle, so they do not pass for saved
    // ones.
    EXPECT_EQ(again[0].handle, 0u);
    EXPECT_EQ(rawSql(tmp.path(), "SELECT title FROM object ORDER BY handle"), "outside|\ninnermost|\n");
}

TEST(Objects, CreationPastTheLastHandleIsRefused)
{
    TempDir tmp;
    testhome::openHome(tmp.path());
    rawSql(tmp.path(), "UPDATE meta SET value=4294967296 WHERE name='next_handle'");
    // The counter now stands at 2^32, one past the largest 32-bit handle. Opening still works; it
    // is the creation that must refuse rather than wrap round to 0.
    store::HomeDatabase home = testhome::openHome(tmp.path());
    ObjectRecord last = unsaved("last");
    auto refused = home.objects().createObject(last);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("no more object handles"), std::string::npos) << refused.message();
    auto all = home.objects().loadObjects();
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->empty());
}

TEST(Objects, DeletingATreeIsAllOrNothing)
{
    TempDir tmp;
    store::HomeDatabase home = testhome::openHome(tmp.path());
    // 10 holds 11 and 12; 12 holds 13.
    for (auto [handle, folder] : {std::pair{10u, 1u}, {11u, 10u}, {12u, 10u}, {13u, 12u}}) {
        ObjectRecord o = sampleObject(handle, 1);
        o.folder = folder;
        ASSERT_TRUE(home.objects().saveObject(o));
    }
    // Deleting 12 without 13 would leave 13 in a folder that no longer exists. The whole call is
    // refused, its message names 13, and all four rows stay.
    std::vector<store::ObjectHandle> withoutInnermost{10, 11, 12};
    base::Status partial = home.objects().deleteObjects(withoutInnermost);
    ASSERT_FALSE(partial);
    EXPECT_NE(partial.message().find("13"), std::string::npos) << partial.message();
    auto all = home.objects().loadObjects();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 4u);

    std::vector<store::ObjectHandle> whole{10, 11, 12, 13};
    ASSERT_TRUE(home.objects().deleteObjects(whole));
    all = home.objects().loadObjects();
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->empty());
}

TEST(Objects, AnUnreadableStateLeavesTheOtherObjectsLoadableAndItsRowAsItIs)
{
    TempDir tmp;
    {
        store::HomeDatabase home = testhome::openHome(tmp.path());
        for (store::ObjectHandle h : {5u, 6u, 7u})
            ASSERT_TRUE(home.objects().saveObject(sampleObject(h, 1)));
    }
    rawSql(tmp.path(), "UPDATE object SET state=x'FFFF0001' WHERE handle=6");
    // Read after the damage and before the home is opened, so the comparison at the end covers the
    // opening and both loads: none of them may repair or rewrite the file.
    std::string before = testhome::readFile(tmp.path() / "objects.db");
    store::HomeDatabase home = testhome::openHome(tmp.path());
    EXPECT_FALSE(home.objects().loadObjects()); // a plain load still refuses
    std::vector<store::UnreadableObject> unreadable;
    // Given a list, the load skips the damaged object and reports it there instead of failing as a
    // whole.
    auto loaded = home.objects().loadObjects(&unreadable);
    ASSERT_TRUE(loaded) << loaded.message();
    ASSERT_EQ(loaded->size(), 2u);
    EXPECT_EQ((*loaded)[0], sampleObject(5, 1));
    EXPECT_EQ((*loaded)[1], sampleObject(7, 1));
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].handle, 6u);
    // The title is still reported because only the state column was damaged.
    EXPECT_EQ(unreadable[0].title, "gen 1");
    EXPECT_EQ(testhome::readFile(tmp.path() / "objects.db"), before);
}
