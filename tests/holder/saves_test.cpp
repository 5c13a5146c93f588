// saves_test.cpp: every status is the truth of its command.  On a full
// disk or a read-only one, three changes in a row each end with 2 and name
// the cause on the command's own standard error, whether the command runs
// on its own or is handed to a session or the browser desktop; and after a
// kill of the holder the home has every change that a command reported
// done (status 0).  One that ended with 2 may or may not be there: a kept
// save is tried again with the next event.
#include <signal.h>
#include <sys/mount.h>

#include "../smalldisk.h"
#include "../workplace/workplace_fixture.h"
#include "holding.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

enum class Fault { FullDisk, ReadOnly };
enum class Mode { OneShot, Session, Serve };

const char *nameOf(Fault f) { return f == Fault::FullDisk ? "a full disk" : "a read-only disk"; }
const char *nameOf(Mode m) {
    return m == Mode::OneShot ? "one-shot" : m == Mode::Session ? "forwarded to a session" : "forwarded to serve";
}

class Saves : public WorkplaceTest {
protected:
    void SetUp() override {
        WorkplaceTest::SetUp();
        disk = scratch + "/disk";
        if (!testfs::mountSmallDisk(disk, 4 << 20)) GTEST_SKIP() << "no file system of its own can be mounted here";
    }
    void TearDown() override {
        if (!disk.empty()) ::umount2(disk.c_str(), MNT_DETACH);
        WorkplaceTest::TearDown();
    }
    std::string titleOf(const std::string &object) {
        Outcome o = wp({"info", object});
        size_t at = o.out.find("title:    ");
        return at == std::string::npos ? "" : o.out.substr(at + 10, o.out.find('\n', at) - at - 10);
    }

    std::string disk;
};

TEST_F(Saves, EveryFailedSaveEndsItsCommandWith2AndNothingDoneIsLost) {
    std::vector<Mode> modes{Mode::OneShot, Mode::Session};
    for (Holder kind : holderKinds())
        if (kind == Holder::Serve) modes.push_back(Mode::Serve);
    int cell = 0;
    for (Fault fault : {Fault::FullDisk, Fault::ReadOnly}) {
        for (Mode mode : modes) {
            SCOPED_TRACE(std::string(nameOf(fault)) + ", " + nameOf(mode));
            ++cell;
            home = disk + "/home" + std::to_string(cell);
            env["WORKPLACE_HOME"] = home;
            prepare();
            std::string kept = "Kept " + std::to_string(cell);
            ASSERT_EQ(wp({"create", "WPFolder", kept, "<WP_DESKTOP>"}).status, 0);

            std::unique_ptr<Holding> holder;
            auto hold = [&] {
                if (mode == Mode::OneShot) return;
                holder = std::make_unique<Holding>(mode == Mode::Session ? Holder::Session : Holder::Serve, bin, env);
                ASSERT_TRUE(holder->serving());
            };
            fs::path filler;
            if (fault == Fault::FullDisk) {
                hold();   /* a running shell meets the disk as it fills */
                filler = testfs::fillDisk(disk);
            } else {
                ASSERT_TRUE(testfs::makeReadOnly(disk));
                hold();
            }
            const std::string cause = fault == Fault::FullDisk ? "the disk is full" : "cannot be written";
            const std::vector<std::vector<std::string>> changes = {
                {"rename", "<LETTERS>", "Renamed"},
                {"setup", "<LETTERS>", "NOMOVE=YES;"},
                {"create", "WPFolder", "Extra", "<WP_DESKTOP>"},
            };
            for (const auto &change : changes) {
                SCOPED_TRACE(change.front());
                Outcome o = wp(change);
                EXPECT_EQ(o.status, 2) << o.err;
                EXPECT_TRUE(contains(o.err, cause)) << o.err;
            }
            if (fault == Fault::FullDisk) {
                fs::remove(filler);
            } else {
                ASSERT_TRUE(testfs::makeWritable(disk));
            }
            /* Room again: a change that ends with 0 is in the home, even
            ** when the shell is killed right after it.  A shell that opened
            ** a read-only home for reading stays so. */
            std::string after = "After " + std::to_string(cell);
            bool expectAfter = fault == Fault::FullDisk || mode == Mode::OneShot;
            if (expectAfter) {
                EXPECT_EQ(wp({"rename", "<LETTERS>", after}).status, 0);
            }
            if (holder) {
                EXPECT_EQ(holder->end(SIGKILL).status, 128 + SIGKILL);
            }
            EXPECT_EQ(wp({"info", kept}).status, 0);
            std::string title = titleOf("<LETTERS>");
            if (expectAfter) {
                EXPECT_EQ(title, after);
            } else {
                EXPECT_TRUE(title == "Letters" || title == "Renamed") << title;
            }
        }
    }
}

}  // namespace
}  // namespace e2e
