// A home on a disk that is full or read-only, as the kernel gives them: it
// opens for looking, every read works, every write is refused with its
// cause named, and nothing of the home changes.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "../smalldisk.h"
#include "test_home.h"

namespace {

namespace fs = std::filesystem;
using store::ObjectRecord;
using testhome::TempDir;

bool has(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

// Every file of the home with its size and a digest of its bytes.  The
// shared index files are left out: they hold nothing of the home, and a
// failed write may leave them made but empty.
std::map<std::string, std::string> filesOf(const fs::path &dir)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(dir)) {
        std::string bytes = testhome::readFile(entry.path());
        if (entry.path().string().ends_with("-shm"))
            continue;
        if (entry.path().string().ends_with("-wal") && bytes.empty())
            continue;
        files[entry.path().filename().string()] =
            std::to_string(bytes.size()) + "/" + std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
}

class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk = tmp.path() / "disk";
        if (!testfs::mountSmallDisk(disk, 2 << 20))
            GTEST_SKIP() << "no file system of its own can be mounted here";
        home = disk / "home";
        store::HomeDatabase made = testhome::openHome(home);
        for (store::ObjectHandle h : {3u, 4u, 5u})
            ASSERT_TRUE(made.objects().saveObject(testhome::sampleObject(h, 1)));
    }
    void TearDown() override
    {
        if (!disk.empty())
            ::umount2(disk.c_str(), MNT_DETACH);
    }

    // Looking works; a new object and a save are refused with the cause.
    void expectOnlyLooking(const char *cause)
    {
        auto opened = store::HomeDatabase::open(home);
        ASSERT_TRUE(opened) << opened.message();
        EXPECT_TRUE(has(opened->whyNotWritable(), cause)) << opened->whyNotWritable();
        auto all = opened->objects().loadObjects();
        ASSERT_TRUE(all) << all.message();
        EXPECT_EQ(all->size(), 3u);
        EXPECT_TRUE(opened->profiles().query(store::Profile::User, "App", "Key"));
        ObjectRecord fresh = testhome::sampleObject(0, 2);
        auto created = opened->objects().createObject(fresh);
        ASSERT_FALSE(created);
        EXPECT_TRUE(has(created.message(), cause)) << created.message();
        base::Status saved = opened->objects().saveObject(testhome::sampleObject(3, 2));
        ASSERT_FALSE(saved);
        EXPECT_TRUE(has(saved.message(), cause)) << saved.message();
    }

    TempDir tmp;
    fs::path disk, home;
};

TEST_F(SmallDisk, AFullDiskOpensForLookingAndNamesTheCause)
{
    fs::path filler = testfs::fillDisk(disk);
    auto before = filesOf(home);
    expectOnlyLooking("the disk is full");
    EXPECT_EQ(filesOf(home), before);

    // Opened while the disk was full, the home writes again once there is
    // room, within the same run.
    store::HomeDatabase open = testhome::openHome(home);
    ObjectRecord fresh = testhome::sampleObject(0, 2);
    EXPECT_FALSE(open.objects().createObject(fresh));
    fs::remove(filler);
    auto created = open.objects().createObject(fresh);
    ASSERT_TRUE(created) << created.message();
    const std::uint8_t value[] = {1, 2, 3};
    EXPECT_TRUE(open.profiles().write(store::Profile::User, "App", "Key", value));
    EXPECT_EQ(open.whyNotWritable(), "");
    auto back = open.objects().loadObject(*created);
    ASSERT_TRUE(back && back->has_value());
    EXPECT_EQ((*back)->title, fresh.title);
}

TEST_F(SmallDisk, ADiskThatFillsWhileOpenNamesTheCauseAndKeepsTheRows)
{
    store::HomeDatabase open = testhome::openHome(home);
    testfs::fillDisk(disk);
    // Saves large enough that the log must grow.
    std::vector<ObjectRecord> many;
    for (store::ObjectHandle h = 3; h < 400; ++h)
        many.push_back(testhome::sampleObject(h, 7, 40));
    base::Status s = open.objects().saveObjects(many);
    ASSERT_FALSE(s);
    EXPECT_TRUE(has(s.message(), "the disk is full")) << s.message();
    EXPECT_FALSE(has(s.message(), "disk I/O error")) << s.message();
    auto all = open.objects().loadObjects();
    ASSERT_TRUE(all) << all.message();
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0], testhome::sampleObject(3, 1));
}

TEST_F(SmallDisk, AReadOnlyDiskOpensForLookingAndChangesNothing)
{
    auto before = filesOf(home);
    ASSERT_TRUE(testfs::makeReadOnly(disk));
    expectOnlyLooking("cannot be written");
    EXPECT_EQ(filesOf(home), before);
    ASSERT_TRUE(testfs::makeWritable(disk));
    store::HomeDatabase again = testhome::openHome(home);
    EXPECT_EQ(again.whyNotWritable(), "");
    EXPECT_TRUE(again.objects().saveObject(testhome::sampleObject(3, 2)));
}

} // namespace
