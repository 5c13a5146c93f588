// Objects and their saved state: round trips, replacement as a whole,
// deletion, handles that are never reused, and saves from many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "test_home.h"

namespace {

using store::ObjectRecord;
using store::StateKey;
using store::StateValue;
using testhome::sampleObject;
using testhome::TempDir;

ObjectRecord folderWithState()
{
    ObjectRecord o;
    o.handle = 42;
    o.className = "Kivro";
    o.folder = 3;
    o.title = "Letters\n<Private>";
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
    ObjectRecord bare = sampleObject(7, 1, 0);
    {
        store::Home home = testhome::openHome(tmp.path());
        ASSERT_TRUE(home.objects().saveObject(folderWithState()));
        ASSERT_TRUE(home.objects().saveObject(bare));
    }
    store::Home home = testhome::openHome(tmp.path());
    auto all = home.objects().loadObjects();
    ASSERT_TRUE(all) << all.message();
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0], bare);
    EXPECT_EQ((*all)[1], folderWithState());
    EXPECT_EQ((*all)[1].state.at(StateKey{"Kivro", 4}), StateValue::ofString("12"));
}

TEST(Objects, SaveReplacesTheWholeStateAndUpdateKeepsIt)
{
    store::Home home = *store::Home::openInMemory();
    ASSERT_TRUE(home.objects().saveObject(folderWithState()));

    ObjectRecord renamed = folderWithState();
    renamed.title = "Letters";
    renamed.state.clear();
    ASSERT_TRUE(home.objects().updateObject(renamed));
    auto kept = home.objects().loadObject(42);
    ASSERT_TRUE(kept && kept->has_value());
    EXPECT_EQ((*kept)->title, "Letters");
    EXPECT_EQ((*kept)->state, folderWithState().state);

    ObjectRecord fewer = folderWithState();
    fewer.state = {{{"Kivro", 2}, StateValue::ofLong(0)}, {{"Kivro", 2}, StateValue::ofLong(5)}};
    ASSERT_TRUE(home.objects().saveObject(fewer));
    auto replaced = home.objects().loadObject(42);
    ASSERT_TRUE(replaced && replaced->has_value());
    EXPECT_EQ((*replaced)->state, (store::SavedState{{{"Kivro", 2}, StateValue::ofLong(5)}}));

    ObjectRecord absent = sampleObject(99, 1);
    EXPECT_FALSE(home.objects().updateObject(absent));
    EXPECT_FALSE(home.objects().saveObject(sampleObject(0, 1)));
}

TEST(Objects, DeleteRemovesTheObjectAndItsState)
{
    store::Home home = *store::Home::openInMemory();
    ASSERT_TRUE(home.objects().saveObject(folderWithState()));
    ASSERT_TRUE(home.objects().saveObject(sampleObject(43, 1)));
    ASSERT_TRUE(home.objects().deleteObject(42));
    ASSERT_TRUE(home.objects().deleteObject(42)); // already gone: no error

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
    store::ObjectHandle saved = 0;
    {
        store::Home home = testhome::openHome(tmp.path());
        for (int i = 0; i < 5; ++i) {
            auto h = home.objects().allocateHandle();
            ASSERT_TRUE(h) << h.message();
            EXPECT_NE(*h, 0u);
            EXPECT_TRUE(seen.insert(*h).second);
        }
        auto range = home.objects().allocateHandles(10);
        ASSERT_TRUE(range);
        for (store::ObjectHandle h = *range; h < *range + 10; ++h)
            EXPECT_TRUE(seen.insert(h).second);
        saved = *range + 9;
        ASSERT_TRUE(home.objects().saveObject(sampleObject(saved, 1)));
        ASSERT_TRUE(home.objects().deleteObject(saved));
        // A handle saved from elsewhere moves the counter past it.
        ASSERT_TRUE(home.objects().saveObject(sampleObject(1000, 1)));
        EXPECT_FALSE(home.objects().allocateHandles(0));
    }
    store::Home home = testhome::openHome(tmp.path());
    auto next = home.objects().allocateHandle();
    ASSERT_TRUE(next);
    EXPECT_GT(*next, 1000u);
    EXPECT_EQ(seen.count(*next), 0u);
}

TEST(Objects, ManyThreadsSavingAtOnceLoseNothing)
{
    TempDir tmp;
    store::Home home = testhome::openHome(tmp.path());
    constexpr int kThreads = 8, kEach = 100;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto h = home.objects().allocateHandle();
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
    ASSERT_EQ(all->size(), std::size_t(kThreads * kEach));
    for (const ObjectRecord &o : *all)
        EXPECT_EQ(o, sampleObject(o.handle, o.style));
}

} // namespace
