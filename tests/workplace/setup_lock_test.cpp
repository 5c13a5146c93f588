// setup_lock_test.cpp: setup strings against the lock, end to end.  A
// locked folder keeps its title and its lock whatever a setup string says,
// a style keyword given while it is locked holds once it is unlocked, and
// the desktop takes none of Kivro's keywords, so it cannot be made to lock
// itself.
#include "workplace_fixture.h"

namespace e2e {
namespace {

using SetupLock = WorkplaceTest;

TEST_F(SetupLock, ASetupStringNeitherRenamesNorFreesALockedFolder) {
    prepare();
    lock();
    Outcome set = wp({"setup", "<LETTERS>", "TITLE=Renamed;NODELETE=NO;"});
    EXPECT_EQ(set.status, 0) << set.err;
    std::string shown = info("<LETTERS>");
    EXPECT_TRUE(contains(shown, "Letters\\n<Private>")) << shown;
    EXPECT_FALSE(contains(shown, "Renamed")) << shown;
    Outcome removed = wp({"delete", "<LETTERS>"});
    EXPECT_EQ(removed.status, 1) << removed.out;
    EXPECT_TRUE(contains(removed.err, "its style forbids it")) << removed.err;
    EXPECT_TRUE(locked("<LETTERS>"));

    // Not deletable from now on: it holds once the folder is unlocked.
    EXPECT_EQ(wp({"setup", "<LETTERS>", "NODELETE=YES;"}).status, 0);
    EXPECT_EQ(openWith(kDefaultPassword, "<LETTERS>").status, 0);
    EXPECT_FALSE(locked("<LETTERS>"));
    EXPECT_EQ(wp({"delete", "<LETTERS>"}).status, 1);
    EXPECT_EQ(wp({"setup", "<LETTERS>", "NODELETE=NO;"}).status, 0);
    Outcome gone = wp({"delete", "<LETTERS>"});
    EXPECT_EQ(gone.status, 0) << gone.err;
}

TEST_F(SetupLock, TheDesktopCannotBeMadeToLockItself) {
    prepare();
    Outcome set = wp({"setup", "<WP_DESKTOP>", "CLOSELOCK=YES;COMMONPWD=YES;"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_FALSE(contains(info("<WP_DESKTOP>"), "\"4\":1"));

    // Each run ends by closing its views: an "Always locked" desktop would
    // lock itself here, with no command and no page to unlock it.
    for (int run = 0; run < 2; run++) {
        Outcome opened = wp({"open", "<WP_DESKTOP>"});
        EXPECT_EQ(opened.status, 0) << opened.err;
        EXPECT_FALSE(contains(opened.out, "Folder access")) << opened.out;
        EXPECT_FALSE(locked("<WP_DESKTOP>"));
    }
}

}  // namespace
}  // namespace e2e
