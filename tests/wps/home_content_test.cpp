/*
** home_content_test.cpp: data files on a home.  New contents are one
** save: on a full disk the old contents stay, in memory and in the home,
** and the new file goes; a start takes away the content files that no
** row names (what a kill left); a data file comes back from the home
** without a byte of its contents read.
*/
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "../smalldisk.h"
#include "home_fix.h"
#include "wps/classes/procs.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> filesIn(const fs::path &dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename().string());
    return names;
}

store::Stored storeText(const store::ContentFiles &files, const std::string &text) {
    auto draft = files.draft();
    EXPECT_TRUE(draft) << draft.message();
    if (!draft) return {};
    EXPECT_EQ(::write(draft->fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    store::Stored stored{draft->name(), text.size(), store::kTypeText};
    EXPECT_TRUE(draft->keep());
    return stored;
}

class HomeContent : public ::testing::Test {
protected:
    void SetUp() override {
        home = scratch.path() / "home";
        ::setenv("WORKPLACE_HOME", home.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("WORKPLACE_HOME"); }

    testhome::TempDir scratch;
    fs::path home;
};

/* New contents on a full disk: they are not stored, the old contents
** stay, now and after the next start; a change that is stored is one
** save, after which the old file goes. */
TEST_F(HomeContent, NewContentsThatCannotBeSavedLeaveTheOldOnes) {
    if (!testfs::mountSmallDisk(home, 4u << 20)) GTEST_SKIP() << "no mount namespace here";
    ULONG handle = 0;
    std::string oldName;
    {
        HomeRun run(home);
        ASSERT_TRUE(run.started()) << run.allMessages();
        store::ContentFiles files(home);
        store::Stored first = storeText(files, "the old letter\n");
        oldName = first.name;
        WPObject *file = run.shell.createDataFile(run.shell.desktop(), "Letter", first);
        ASSERT_NE(file, nullptr) << run.allMessages();
        handle = SOM_RESOLVE(WPObject, wpQueryHandle, file)(file);
        ASSERT_EQ(run.stored(handle)->content, oldName);

        fs::path filler = testfs::fillDisk(home);
        auto draft = files.draft();
        ASSERT_TRUE(draft);
        std::string big(1u << 20, 'x');
        EXPECT_LT(::write(draft->fd(), big.data(), big.size()), static_cast<ssize_t>(big.size()));
        draft = store::Draft{};
        fs::remove(filler);

        EXPECT_EQ(run.shell.dataFile(file)->content, oldName);
        EXPECT_EQ(filesIn(home / "content"), std::vector<std::string>{oldName});
    }
    HomeRun again(home);
    ASSERT_TRUE(again.started()) << again.allMessages();
    WPObject *file = again.shell.byHandle(handle);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(again.shell.dataFile(file)->content, oldName);
    EXPECT_EQ(readAll(store::ContentFiles(home).pathOf(oldName)), "the old letter\n");
    EXPECT_EQ(filesIn(home / "content"), std::vector<std::string>{oldName});

    store::ContentFiles files(home);
    store::Stored second = storeText(files, "the new letter\n");
    std::string why;
    ASSERT_TRUE(wps::replaceContents(file, second, why)) << why;
    EXPECT_EQ(again.stored(handle)->content, second.name);
    EXPECT_EQ(filesIn(home / "content"), std::vector<std::string>{second.name});
}

TEST_F(HomeContent, AStartSweepsWhatNoRowNamesAndReadsNoContents) {
    ULONG handle = 0;
    std::string name;
    {
        HomeRun run(home);
        ASSERT_TRUE(run.started()) << run.allMessages();
        store::Stored stored = storeText(store::ContentFiles(home), "kept\n");
        name = stored.name;
        WPObject *file = run.shell.createDataFile(run.shell.desktop(), "Kept", stored);
        ASSERT_NE(file, nullptr) << run.allMessages();
        handle = SOM_RESOLVE(WPObject, wpQueryHandle, file)(file);
        // What a kill leaves: a draft, a whole file whose row never came.
        std::ofstream(home / "content" / ".0123456789abcdef0123456789abcdef.part") << "half";
        storeText(store::ContentFiles(home), "orphan\n");
        ASSERT_EQ(filesIn(home / "content").size(), 3u);
    }
    // Unreadable contents do not stop a start: none is read.
    fs::permissions(home / "content" / name, fs::perms::none);
    HomeRun again(home);
    ASSERT_TRUE(again.started()) << again.allMessages();
    EXPECT_EQ(filesIn(home / "content"), std::vector<std::string>{name});
    WPObject *file = again.shell.byHandle(handle);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(again.shell.dataFile(file)->size, 5u);
    fs::permissions(home / "content" / name, fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
