// The profile functions: the user-then-system order of HINI_PROFILE, buffer
// sizes, deletion, texts, name lists, and the home they work on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../store/test_home.h"
#include "lockup.h"
#include "prf.h"
#include "store/current.h"

namespace {

// Runs the Prf calls against profiles held in memory and, in the last test, against a home in a
// temporary directory. queryData() places eight '#' bytes behind the buffer it offers, so its
// callers also check for overruns, and it returns just the bytes the call reported. The profiles
// are state shared by the whole process; the fixture therefore starts them afresh around each
// test, and entries written by one test are not seen by the next.
std::string queryData(HINI hini, PCSZ app, PCSZ key, ULONG size, BOOL *found = nullptr)
{
    std::string buf(size + 8, '#'); // room past the end shows overruns
    ULONG cb = size;
    BOOL ok = PrfQueryProfileData(hini, app, key, buf.data(), &cb);
    if (found != nullptr)
        *found = ok;
    EXPECT_EQ(buf.substr(size), std::string(8, '#')) << "wrote past the buffer";
    return ok ? buf.substr(0, cb) : std::string();
}

class Prf : public ::testing::Test {
protected:
    void SetUp() override { store::useMemoryProfiles(); }
    // gtest runs this even after a failed ASSERT has ended the test early, so half-finished
    // entries do not stay behind.
    void TearDown() override { store::useMemoryProfiles(); }
};

TEST_F(Prf, ProfileReadsUserFirstThenSystemAndWritesToUser)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "App", "Both", "system"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Both", "user"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "App", "SystemOnly", "sys"));

    char buf[32];
    PrfQueryProfileString(HINI_PROFILE, "App", "Both", "", buf, sizeof(buf));
    EXPECT_STREQ(buf, "user");
    PrfQueryProfileString(HINI_PROFILE, "App", "SystemOnly", "", buf, sizeof(buf));
    EXPECT_STREQ(buf, "sys");
    PrfQueryProfileString(HINI_SYSTEMPROFILE, "App", "Both", "", buf, sizeof(buf));
    EXPECT_STREQ(buf, "system");

    // The key exists only in the system profile, yet the write creates a user entry that hides it:
    // "mine" in front, "sys" unchanged behind.
    ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "App", "SystemOnly", "mine"));
    PrfQueryProfileString(HINI_USERPROFILE, "App", "SystemOnly", "", buf, sizeof(buf));
    EXPECT_STREQ(buf, "mine");
    PrfQueryProfileString(HINI_SYSTEMPROFILE, "App", "SystemOnly", "", buf, sizeof(buf));
    EXPECT_STREQ(buf, "sys");

    // Deleting through HINI_PROFILE deletes the user's entry only.
    ASSERT_TRUE(PrfWriteProfileData(HINI_PROFILE, "App", "Both", nullptr, 0));
    // With the user's entry gone, the system's value shows through again.
    PrfQueryProfileString(HINI_PROFILE, "App", "Both", "", buf, sizeof(buf));
    EXPECT_STREQ(buf, "system");

    EXPECT_FALSE(PrfWriteProfileString(HINI(1234), "App", "K", "v"));
    BOOL found = TRUE;
    queryData(HINI(1234), "App", "Both", 8, &found);
    EXPECT_FALSE(found);
}

TEST_F(Prf, DataCopiesWhatFitsAndTellsHowMuch)
{
    const std::string value = "0123456789abcdefghijklmnopqrstuvwxyz!"; // 37 bytes
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", "Key", value.data(), ULONG(value.size())));
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_PROFILE, "App", "Key", &size));
    EXPECT_EQ(size, value.size());

    // A buffer that is too small is no error: of the 37 bytes, a buffer of 32 gets the first 32
    // and the call still succeeds. Even size 0 succeeds, with nothing copied, so success alone
    // does not mean the value is complete.
    struct Case {
        ULONG buffer;
        std::string expected;
    } cases[] = {
        {64, value}, {37, value}, {32, value.substr(0, 32)}, {1, "0"}, {0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buffer);
        BOOL found = FALSE;
        EXPECT_EQ(queryData(HINI_PROFILE, "App", "Key", c.buffer, &found), c.expected);
        EXPECT_TRUE(found);
    }

    BOOL found = TRUE;
    queryData(HINI_PROFILE, "App", "Missing", 32, &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(PrfQueryProfileSize(HINI_PROFILE, "App", "Missing", &size));
    ULONG cb = 4;
    EXPECT_FALSE(PrfQueryProfileData(HINI_PROFILE, "App", "Key", nullptr, &cb));
    // Here &cb merely serves as a valid buffer address; the null count is what gets refused.
    EXPECT_FALSE(PrfQueryProfileData(HINI_PROFILE, "App", "Key", &cb, nullptr));
}

// The desktop lock-up record as the class library reads it: 32 bytes.
TEST_F(Prf, LockupRecordReadWithThirtyTwoBytes)
{
    unsigned char record[40];
    // The bytes run from 1 to 40 and none is zero, so a byte the call did not write stands out in
    // the zeroed buffer.
    for (int i = 0; i < 40; ++i)
        record[i] = static_cast<unsigned char>(i + 1);
    ASSERT_TRUE(PrfWriteProfileData(HINI_SYSTEMPROFILE, LOCKUP_APP, LOCKUP_KEY, record, 20));

    unsigned char got[LOCKUP_RECORD_SIZE] = {};
    ULONG cb = sizeof(got);
    ASSERT_TRUE(PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, got, &cb));
    EXPECT_EQ(cb, 20u);
    EXPECT_EQ(std::memcmp(got, record, 20), 0);
    EXPECT_EQ(got[20], 0); // the rest untouched

    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, record, 40));
    // The count is both input and output. It still holds 20 from the first query, and without this
    // reset the second would copy only 20 bytes of the longer record.
    cb = sizeof(got);
    ASSERT_TRUE(PrfQueryProfileData(HINI_PROFILE, LOCKUP_APP, LOCKUP_KEY, got, &cb));
    EXPECT_EQ(cb, 32u);
    EXPECT_EQ(std::memcmp(got, record, 32), 0);
}

TEST_F(Prf, NullKeyDeletesTheApplicationAndEmptyValuesExist)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Gone", "A", "1"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Gone", "B", "2"));
    // A length of 0 with a non-null pointer stores an empty value; it is the null pointer that
    // deletes.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Kept", "Empty", "", 0));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Gone", nullptr, nullptr, 0));
    // Starting at 99 proves that the later 0 was really written by the call.
    ULONG size = 99;
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Gone", "A", &size));
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Gone", "B", &size));
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Kept", "Empty", &size));
    EXPECT_EQ(size, 0u);
    // A null application is refused when writing, not taken as a request to delete everything.
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, nullptr, "A", "x", 1));
}

TEST_F(Prf, TextsAreTerminatedCutToFitAndDefaulted)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Text", "tulipbed"));
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "App", "Text", &size));
    EXPECT_EQ(size, 9u); // kept with its terminator

    char buf[16];
    EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "App", "Text", "dflt", buf, sizeof(buf)), 9u);
    EXPECT_STREQ(buf, "tulipbed");
    // The result counts the terminator: a buffer of 5 holds "tuli" and its zero, so 5 comes back
    // and the text is still terminated.
    EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "App", "Text", "dflt", buf, 5), 5u);
    EXPECT_STREQ(buf, "tuli");
    EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "App", "None", "dflt", buf, sizeof(buf)), 5u);
    EXPECT_STREQ(buf, "dflt");
    // Without a default the buffer becomes an empty text, but the result is 0, not 1 for the
    // terminator.
    EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "App", "None", nullptr, buf, sizeof(buf)), 0u);
    EXPECT_STREQ(buf, "");

    // A data value without a terminator still comes back as a text.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", "Raw", "abc", 3));
    // Three bytes were stored; the terminator added on reading makes the result 4.
    EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "App", "Raw", nullptr, buf, sizeof(buf)), 4u);
    EXPECT_STREQ(buf, "abc");

    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Text", nullptr));
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "App", "Text", &size));
}

TEST_F(Prf, NullNamesListApplicationsAndKeys)
{
    // The keys are written out of order, and "Beta" with "k1" goes into both profiles, so the
    // lists below must be sorted and must name a duplicate once.
    PrfWriteProfileString(HINI_USERPROFILE, "Beta", "k2", "1");
    PrfWriteProfileString(HINI_USERPROFILE, "Beta", "k1", "1");
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "Alpha", "k", "1");
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "Beta", "k1", "1");

    // Each name ends with a zero and one more zero ends the list: 6 + 5 + 1 = 12 bytes. The
    // explicit length is needed because a plain literal would stop at the first zero.
    EXPECT_EQ(queryData(HINI_PROFILE, nullptr, nullptr, 64), std::string("Alpha\0Beta\0\0", 12));
    EXPECT_EQ(queryData(HINI_USERPROFILE, nullptr, nullptr, 64), std::string("Beta\0\0", 6));
    EXPECT_EQ(queryData(HINI_PROFILE, "Beta", nullptr, 64), std::string("k1\0k2\0\0", 7));
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_PROFILE, "Beta", nullptr, &size));
    EXPECT_EQ(size, 7u);
    BOOL found = TRUE;
    // An unknown application makes the key list fail instead of coming back empty.
    queryData(HINI_PROFILE, "Nobody", nullptr, 64, &found);
    EXPECT_FALSE(found);
}

TEST_F(Prf, WorkOnTheCurrentHomeAndMemoryStartsAfresh)
{
    testhome::TempDir tmp;
    PrfWriteProfileString(HINI_USERPROFILE, "App", "Memory", "m");
    {
        store::HomeDatabase home = testhome::openHome(tmp.path());
        store::setCurrentHome(&home);
        ULONG size = 0;
        EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "App", "Memory", &size));
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Disk", "d"));
        // The current home was set by address, so it is cleared before the block ends and destroys
        // the object.
        store::setCurrentHome(nullptr);
    }
    ULONG size = 0;
    // Leaving the home brings the memory profiles back with their entries; only
    // useMemoryProfiles() below empties them.
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "App", "Memory", &size));
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "App", "Disk", &size));
    store::useMemoryProfiles();
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "App", "Memory", &size));

    // Opening the directory a second time shows that "Disk" was stored there and did not live only
    // in the first object.
    store::HomeDatabase home = testhome::openHome(tmp.path());
    auto disk = home.profiles().query(store::Profile::User, "App", "Disk");
    ASSERT_TRUE(disk && disk->has_value());
    EXPECT_EQ(std::string((*disk)->begin(), (*disk)->end()), std::string("d\0", 2));
}

} // namespace
