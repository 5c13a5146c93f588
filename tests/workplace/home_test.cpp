// The home under faults, as a user meets them: a full disk and a read-only
// disk (a file system of the test's own, filled up or made read-only; a
// wrong password typed there, which writes nothing), a
// row whose saved state cannot be read, a class still in use, and a folder
// that cannot be deleted whole.  Looking always works; what must write
// ends with status 2 and the cause; nothing is reported as done that was
// not done, and nothing is changed in part.
#include "workplace_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <map>

#include <sqlite3.h>

#include "../smalldisk.h"
#include "../sqlrows.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

size_t occurrences(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class HomeFaults : public WorkplaceTest {
protected:
    // The home on a small disk of its own.
    void onSmallDisk() {
        disk = scratch + "/disk";
        if (!testfs::mountSmallDisk(disk, 4 << 20)) GTEST_SKIP() << "no file system of its own can be mounted here";
        home = disk + "/home";
        env["WORKPLACE_HOME"] = home;
    }
    void TearDown() override {
        if (!disk.empty()) ::umount2(disk.c_str(), MNT_DETACH);
        WorkplaceTest::TearDown();
    }

    // The commands that write nothing, each done as on a sound home.
    void lookingWorks() {
        for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
                 {"info", "Letters"}, {"classes"}, {"menu", "Letters"}, {"open", "Letters"}}) {
            Outcome o = wp(args);
            EXPECT_EQ(o.status, 0) << args.front() << ": " << o.err;
            EXPECT_EQ(o.err, "") << args.front();
        }
        EXPECT_TRUE(contains(wp({"open", "Letters"}).out, "Letters (default view):"));
    }

    // What must write ends with 2 and the cause, and prints no handle.
    void writingIsRefused(const std::string &cause) {
        Outcome made = wp({"create", "WPFolder", "More", "<WP_DESKTOP>"});
        EXPECT_EQ(made.status, 2);
        EXPECT_EQ(made.out, "");
        EXPECT_TRUE(contains(made.err, cause)) << made.err;
        Outcome renamed = wp({"rename", "Letters", "Other"});
        EXPECT_EQ(renamed.status, 2);
        EXPECT_TRUE(contains(renamed.err, cause)) << renamed.err;
        EXPECT_TRUE(contains(renamed.err, "not saved: ")) << renamed.err;
        Outcome deleted = wp({"delete", "Letters"});
        EXPECT_EQ(deleted.status, 2);
        EXPECT_TRUE(contains(deleted.err, cause)) << deleted.err;
    }

    std::string disk;
};

TEST_F(HomeFaults, AFullDiskStillOpensForLookingAndRefusesWritesWithTheCause) {
    onSmallDisk();
    prepare();
    std::string before = info();
    fs::path filler = testfs::fillDisk(disk);
    lookingWorks();
    writingIsRefused("the disk is full");

    // A session: the deferred save that fails is kept and tried again, and
    // at the end what could not be saved is named, with status 2.
    Outcome session = wp({}, "rename Letters Renamed\ninfo Renamed\nquit\n");
    EXPECT_EQ(session.status, 2);
    EXPECT_TRUE(contains(session.err, "the disk is full")) << session.err;
    EXPECT_TRUE(contains(session.err, "not saved: ")) << session.err;
    EXPECT_TRUE(contains(session.err, "\"Renamed\"")) << session.err;
    EXPECT_FALSE(contains(session.err, "disk I/O error")) << session.err;

    // Room again while a session runs: what it could not save is written
    // with its next save, and nothing is left to name at the end.
    Process open({(bin / "workplace").string()}, env);
    open.write("rename Letters Kept\ninfo Kept\n");
    ASSERT_TRUE(open.waitForOutput("title:    Kept", std::chrono::seconds(20)));
    fs::remove(filler);
    open.write("menu Kept \"~Lock access\"\nquit\n");
    Outcome later = open.finish();
    EXPECT_TRUE(contains(later.err, "the disk is full")) << later.err;
    EXPECT_TRUE(contains(later.err, "saves again")) << later.err;
    EXPECT_FALSE(contains(later.err, "not saved: ")) << later.err;
    EXPECT_TRUE(locked("Kept"));
    ASSERT_EQ(openWith(kDefaultPassword, "Kept").status, 0);
    ASSERT_EQ(wp({"rename", "Kept", "Letters"}).status, 0);
    EXPECT_EQ(info(), before);
    Outcome made = wp({"create", "WPFolder", "More", "<WP_DESKTOP>"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(wp({"info", trimmed(made.out)}).status, 0);
}

TEST_F(HomeFaults, AReadOnlyDiskStillOpensForLookingAndRefusesWritesWithTheCause) {
    onSmallDisk();
    prepare();
    std::string before = info();
    auto files = filesBelow(home);
    ASSERT_TRUE(testfs::makeReadOnly(disk));
    lookingWorks();
    writingIsRefused("cannot be written");
    ASSERT_TRUE(testfs::makeWritable(disk));
    EXPECT_EQ(info(), before);
    for (const auto &[name, bytes] : filesBelow(home)) {
        if (name.ends_with("-shm") || name.ends_with("-wal")) continue;
        EXPECT_TRUE(files.contains(name) && files[name] == bytes) << name;
    }
}

// A wrong password writes nothing: the prompt's save holds what the home
// holds, so it ends as anywhere else, with 1; the right one must save the
// unlock, which cannot be done.
TEST_F(HomeFaults, APasswordTypedOnAReadOnlyDiskEndsAsWhatItWouldWrite) {
    onSmallDisk();
    prepare();
    lock();
    ASSERT_TRUE(testfs::makeReadOnly(disk));
    Outcome wrong = openWith(kWrongPassword);
    EXPECT_EQ(wrong.status, 1) << wrong.err;
    EXPECT_FALSE(contains(wrong.err, "could not save")) << wrong.err;
    EXPECT_FALSE(contains(wrong.err, "not saved")) << wrong.err;
    Outcome right = openWith(kDefaultPassword);
    EXPECT_EQ(right.status, 2);
    EXPECT_TRUE(contains(right.err, "cannot be written")) << right.err;
    ASSERT_TRUE(testfs::makeWritable(disk));
    EXPECT_TRUE(locked());
}

// The modes of the home's directory ("") and of each regular file in it.
std::map<std::string, mode_t> modesIn(const std::string &dir) {
    std::map<std::string, mode_t> modes;
    struct stat st{};
    if (::stat(dir.c_str(), &st) == 0) modes[""] = st.st_mode & 07777;
    for (const auto &entry : fs::directory_iterator(dir))
        if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            modes[entry.path().filename().string()] = st.st_mode & 07777;
    return modes;
}

// As a copy or an older program leaves a home: a 0755 directory of 0644 files.
void openToOthers(const std::string &dir) {
    for (const auto &[name, mode] : modesIn(dir))
        ASSERT_EQ(::chmod((name.empty() ? dir : dir + "/" + name).c_str(), name.empty() ? 0755 : 0644), 0) << name;
}

TEST_F(HomeFaults, AHomeOpenToOthersIsMadePrivateByTheFirstCommandWhichSaysSoOnce) {
    prepare();
    openToOthers(home);
    // A link in the home is not followed: what it names is not the home's.
    const std::string outside = scratch + "/outside";
    std::ofstream(outside) << "someone else's";
    ASSERT_EQ(::chmod(outside.c_str(), 0644), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (home + "/link").c_str()), 0);
    Outcome first = wp({"info", "Letters"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(occurrences(first.err, "now private"), 1u) << first.err;
    auto modes = modesIn(home);
    ASSERT_TRUE(modes.contains("objects.db") && modes.contains("profiles.db"));
    for (const auto &[name, mode] : modes) EXPECT_EQ(mode, name.empty() ? 0700u : 0600u) << name;
    EXPECT_EQ(modesIn(scratch)["outside"], 0644u);
    Outcome next = wp({"info", "Letters"});
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.err, "");
}

TEST_F(HomeFaults, AHomeOpenToOthersOnAReadOnlyDiskOpensForLookingWithAWarning) {
    onSmallDisk();
    prepare();
    openToOthers(home);
    auto before = modesIn(home);
    ASSERT_TRUE(testfs::makeReadOnly(disk));
    Outcome o = wp({"info", "Letters"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(contains(o.out, "title:    Letters")) << o.out;
    EXPECT_TRUE(contains(o.err, "other accounts may read it")) << o.err;
    EXPECT_TRUE(contains(o.err, "read-only")) << o.err;
    EXPECT_EQ(modesIn(home), before);
}

TEST_F(HomeFaults, AnUnreadableRowLeavesTheOtherObjectsWorkingAndIsKept) {
    prepare();
    Outcome box = wp({"create", "WPFolder", "Box", "<WP_DESKTOP>"});
    ASSERT_EQ(box.status, 0) << box.err;
    std::string boxHandle = trimmed(box.out);
    Outcome inner = wp({"create", "WPFolder", "Inner", boxHandle});
    ASSERT_EQ(inner.status, 0) << inner.err;
    rawSql(home, "UPDATE object SET state=x'FFFF0001' WHERE handle=" + boxHandle);
    const std::string rows = "SELECT handle, class, folder, title, style, object_id, hex(state) FROM object "
                             "WHERE handle IN (" + boxHandle + "," + trimmed(inner.out) + ")";
    const std::string before = rawSql(home, rows);

    Outcome looked = wp({"info", "Letters"});
    EXPECT_EQ(looked.status, 0);
    EXPECT_EQ(occurrences(looked.err, "object " + boxHandle + " "), 1u) << looked.err;
    EXPECT_TRUE(contains(looked.err, "damaged")) << looked.err;
    lock();
    EXPECT_TRUE(locked());
    EXPECT_EQ(wp({"info", boxHandle}).status, 2);   // not in this run
    EXPECT_EQ(rawSql(home, rows), before);
}

TEST_F(HomeFaults, DeregisteringAClassInUseIsRefused) {
    prepare();
    Outcome made = wp({"create", "Kivro", "Diary", "<WP_DESKTOP>"});
    ASSERT_EQ(made.status, 0) << made.err;
    Outcome refused = wp({"deregister", "Kivro"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.err, "1 object")) << refused.err;
    EXPECT_TRUE(contains(wp({"classes"}).out, "Kivro\tkivro"));
    EXPECT_EQ(wp({"info", "Diary"}).status, 0);
    EXPECT_EQ(wp({"info", "Letters"}).status, 0);
}

TEST_F(HomeFaults, AFolderHoldingALockedFolderIsNotDeletedInPart) {
    prepare();
    std::string plain = trimmed(wp({"create", "WPFolder", "Plain", "<LETTERS>"}).out);
    std::string inner = trimmed(wp({"create", "WPFolder", "Secret", "<LETTERS>"}).out);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(inner.empty());
    lock(inner);
    Outcome refused = wp({"delete", "Letters"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.err, "Letters cannot be deleted")) << refused.err;
    EXPECT_TRUE(contains(refused.err, "Secret")) << refused.err;
    for (const std::string &object : {std::string("Letters"), plain, inner})
        EXPECT_EQ(wp({"info", object}).status, 0) << object;
    EXPECT_TRUE(contains(wp({"open", "Letters"}).out, "Plain"));
}

}  // namespace
}  // namespace e2e
