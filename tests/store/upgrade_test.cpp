// Object databases of schema version 1, which kept every saved value in a
// row of its own, are brought up to date when the home opens them: nothing
// of what they held is lost, and one that cannot be read is left alone.
#include <gtest/gtest.h>

#include <string>

#include "../sqlrows.h"
#include "test_home.h"

namespace {

namespace fs = std::filesystem;
using store::StateKey;
using store::StateValue;
using testhome::TempDir;

// The version-1 tables, as that version made them (kind 0: a text, 1: a ULONG).
const char kVersion1[] =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA application_id=1464879183;"
    "PRAGMA user_version=1;"
    "CREATE TABLE meta(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
    "INSERT INTO meta(name, value) VALUES('next_handle', 50);"
    "CREATE TABLE object(handle INTEGER PRIMARY KEY, class TEXT NOT NULL, folder INTEGER NOT NULL,"
    "  title TEXT NOT NULL, style INTEGER NOT NULL, object_id TEXT NOT NULL);"
    "CREATE TABLE state(handle INTEGER NOT NULL, class_key TEXT NOT NULL, key INTEGER NOT NULL,"
    "  kind INTEGER NOT NULL, value NOT NULL, PRIMARY KEY(handle, class_key, key)) WITHOUT ROWID;"
    "INSERT INTO object VALUES(1, 'WPDesktop', 0, 'Desktop', 0, '<WP_DESKTOP>');"
    "INSERT INTO object VALUES(7, 'Kivro', 1, 'Letters', 16, '');"
    "INSERT INTO object VALUES(8, 'WPFolder', 7, 'Empty', 0, '');";

// An empty answer becomes -1, which no test here expects, so the comparison fails plainly instead
// of std::stoll throwing on an empty string.
std::int64_t userVersion(const fs::path &file)
{
    std::string row = sqlRows(file, "PRAGMA user_version");
    return row.empty() ? -1 : std::stoll(row);
}

TEST(Upgrade, Version1HomeKeepsEveryObjectValueAndHandle)
{
    TempDir tmp;
    fs::path file = tmp.path() / "objects.db";
    // Values inserted out of key order, of both kinds, with bytes the class
    // keys and texts may hold; one row of an object that is gone.
    sqlRows(file, std::string(kVersion1) +
                     "INSERT INTO state VALUES(7, 'WPObject', 1, 0, 'Letters');"
                     "INSERT INTO state VALUES(7, 'Kivro', 5, 1, 4294967295);"
                     "INSERT INTO state VALUES(7, 'Kivro', 1, 0, 'salt:digest');"
                     "INSERT INTO state VALUES(7, 'Kivro', 2, 0, '12');"
                     "INSERT INTO state VALUES(7, 'K\xC3\xA4sten', 1, 1, 3);"
                     "INSERT INTO state VALUES(1, 'WPObject', 2, 1, 0);"
                     "INSERT INTO state VALUES(99, 'Gone', 1, 0, 'x');");
    {
        // The inner scope destroys this home before the file is read and opened again below, so
        // the later checks see what reached the disk.
        store::HomeDatabase home = testhome::openHome(tmp.path());
        auto all = home.objects().loadObjects();
        ASSERT_TRUE(all) << all.message();
        // Handles 1, 7 and 8. The state row of handle 99 has no object row and must not bring a
        // fourth object to life.
        ASSERT_EQ(all->size(), 3u);
        // The five rows of handle 7, by class key and then key. The text '12' must stay a text and
        // not turn into a number, and 4294967295 is the largest value 32 bits hold.
        const store::SavedState expected{
            {{"Kivro", 1}, StateValue::ofString("salt:digest")},
            {{"Kivro", 2}, StateValue::ofString("12")},
            {{"Kivro", 5}, StateValue::ofLong(0xFFFFFFFFu)},
            {{"K\xC3\xA4sten", 1}, StateValue::ofLong(3)},
            {{"WPObject", 1}, StateValue::ofString("Letters")},
        };
        // The indexes rely on objects coming in handle order: 0 is handle 1, 1 is handle 7, 2 is
        // handle 8.
        EXPECT_EQ((*all)[1].handle, 7u);
        EXPECT_EQ((*all)[1].title, "Letters");
        EXPECT_EQ((*all)[1].style, 16u);
        EXPECT_EQ((*all)[1].state, expected);
        // A stored number 0 is a value and must not be taken for a missing one.
        EXPECT_EQ((*all)[0].state, (store::SavedState{{{"WPObject", 2}, StateValue::ofLong(0)}}));
        EXPECT_TRUE((*all)[2].state.empty());
        store::ObjectRecord fresh = testhome::sampleObject(0, 1);
        auto handle = home.objects().createObject(fresh);
        ASSERT_TRUE(handle) << handle.message();
        // The handle comes from next_handle in the old meta table. Counting on from the highest
        // object, 8, would give 9 and could reuse the handle of a deleted object.
        EXPECT_EQ(*handle, 50u);
        // Overwrites an upgraded object that had no values: generation 2 gives it texts such as
        // "2:1" under keys 1, 3 and 5 and the number 2 under keys 2 and 4.
        ASSERT_TRUE(home.objects().saveObject(testhome::sampleObject(8, 2)));
    }
    EXPECT_EQ(userVersion(file), 4);
    store::HomeDatabase again = testhome::openHome(tmp.path());
    auto eight = again.objects().loadObject(8);
    // The outer result says the load worked, the inner optional that the object exists; hence the
    // double dereference below.
    ASSERT_TRUE(eight && eight->has_value());
    EXPECT_EQ(**eight, testhome::sampleObject(8, 2));
    // The version-1 tables include none for open views, so an empty list without an error shows
    // that the upgrade made one.
    auto open = again.objects().openViews();
    ASSERT_TRUE(open) << open.message();
    EXPECT_TRUE(open->empty());
}

// Version 2 had no record of open views: it gains an empty one.
TEST(Upgrade, Version2HomeGainsTheRecordOfOpenViews)
{
    TempDir tmp;
    {
        store::HomeDatabase made = testhome::openHome(tmp.path());
        ASSERT_TRUE(made.objects().saveObject(testhome::sampleObject(7, 1)));
    }
    // Turns a current home back into an older one by removing what later versions added. The home
    // above is already closed, so the next open finds version 2.
    sqlRows(tmp.path() / "objects.db",
            "DROP TABLE open_view; ALTER TABLE object DROP COLUMN content; PRAGMA user_version=2;");
    store::HomeDatabase home = testhome::openHome(tmp.path());
    EXPECT_EQ(userVersion(tmp.path() / "objects.db"), 4);
    ASSERT_TRUE(home.objects().recordOpenView(7));
    auto open = home.objects().openViews();
    ASSERT_TRUE(open) << open.message();
    EXPECT_EQ(*open, std::vector<store::ObjectHandle>{7});
    auto seven = home.objects().loadObject(7);
    ASSERT_TRUE(seven && seven->has_value());
    EXPECT_EQ(**seven, testhome::sampleObject(7, 1));
}

// Version 3 held no data files: every row gains an empty content name,
// and a data file saved after names its content file.
TEST(Upgrade, Version3HomeGainsTheContentColumn)
{
    TempDir tmp;
    {
        store::HomeDatabase made = testhome::openHome(tmp.path());
        ASSERT_TRUE(made.objects().saveObject(testhome::sampleObject(7, 1)));
    }
    // Only the content column goes; the open_view table stays, as version 3 already had it.
    sqlRows(tmp.path() / "objects.db", "ALTER TABLE object DROP COLUMN content; PRAGMA user_version=3;");
    store::HomeDatabase home = testhome::openHome(tmp.path());
    EXPECT_EQ(userVersion(tmp.path() / "objects.db"), 4);
    auto seven = home.objects().loadObject(7);
    ASSERT_TRUE(seven && seven->has_value());
    EXPECT_EQ(**seven, testhome::sampleObject(7, 1));
    store::ObjectRecord file = testhome::sampleObject(8, 1);
    file.content = std::string(32, 'a');
    ASSERT_TRUE(home.objects().saveObject(file));
    auto named = home.objects().contentFiles();
    ASSERT_TRUE(named) << named.message();
    // Object 7 has an empty content name, which must not appear in the set beside the name of
    // object 8.
    EXPECT_EQ(*named, std::set<std::string>{std::string(32, 'a')});
}

TEST(Upgrade, UnreadableVersion1HomeIsLeftAsItWas)
{
    TempDir tmp;
    fs::path file = tmp.path() / "objects.db";
    // Kind 7 is neither text (0) nor ULONG (1), which makes the row unreadable. The checkpoint
    // moves the write-ahead log into the main file, so the bytes read next hold the whole
    // database.
    sqlRows(file, std::string(kVersion1) + "INSERT INTO state VALUES(7, 'Kivro', 1, 7, 'secret text');"
                                          "PRAGMA wal_checkpoint(TRUNCATE);");
    std::string before = testhome::readFile(file);
    // The second attempt shows that the first failure left nothing behind that would let the home
    // open or change the message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto home = store::HomeDatabase::open(tmp.path());
        ASSERT_FALSE(home);
        EXPECT_NE(home.message().find(file.string()), std::string::npos) << home.message();
        EXPECT_NE(home.message().find("damaged"), std::string::npos) << home.message();
        // The message may name the file but must not quote the saved value, 'secret text'.
        EXPECT_EQ(home.message().find("secret"), std::string::npos) << home.message();
    }
    EXPECT_EQ(testhome::readFile(file), before);
    // Read through SQLite, this would also show a version change that was committed to the
    // write-ahead log alone, which the byte comparison cannot see.
    EXPECT_EQ(userVersion(file), 1);
}

} // namespace
