// registrations_test.cpp: registrations tell the truth.  With no shell
// running, dravlen gets the full check of a running shell (one is started
// for the call), so a class that does not descend from the one it would
// replace is refused and leaves every later status alone; a replacement
// that a start cannot put in force is a notice, not a fault; deregister on
// a running shell makes it forget the class; LIBPATH goes with a forwarded
// command.
#include <signal.h>

#include "../workplace/workplace_fixture.h"
#include "holding.h"
#include "prf.h"
#include "wps/home/shellhome.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class Registrations : public WorkplaceTest {};

TEST_F(Registrations, WithNoShellRunningDravlenGetsTheFullCheck) {
    ASSERT_EQ(wp({"register", "Kivro", "kivro"}).status, 0);
    Outcome refused = dravlen({"WPDesktop", "Kivro", "O"});
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(contains(refused.out, "Error during Replace of Class!")) << refused.out;
    for (int i = 0; i < 2; ++i) {
        Outcome next = wp({"info", "<WP_DESKTOP>"});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(next.err, "");
    }
    EXPECT_EQ(dravlen({"WPFolder", "Kivro", "O"}).status, 1);
    EXPECT_TRUE(contains(wp({"classes"}).out, "WPFolder"));
}

// One that an older program left in the profile.
TEST_F(Registrations, AReplacementNotInForceIsANoticeAndNoFault) {
    ASSERT_EQ(wp({"register", "Kivro", "kivro"}).status, 0);
    {
        auto opened = wps::ShellHome::open(fs::path(home));
        ASSERT_TRUE(opened) << opened.message();
        ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Workplace:Replacements", "WPDesktop", "Kivro"));
    }
    Outcome alone = wp({"info", "<WP_DESKTOP>"});
    EXPECT_EQ(alone.status, 0);
    EXPECT_TRUE(contains(alone.err, "is not in force")) << alone.err;
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    Outcome beside = wp({"create", "WPFolder", "Plans", "<WP_DESKTOP>"});
    EXPECT_EQ(beside.status, 0) << beside.err;
    Outcome ended = holder.end(SIGTERM);
    EXPECT_EQ(ended.status, 0);
    EXPECT_TRUE(contains(ended.err, "is not in force")) << ended.err;
}

TEST_F(Registrations, DeregisterOnARunningShellMakesItForgetTheClass) {
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    ASSERT_EQ(wp({"register", "Kivro", "kivro"}).status, 0);
    Outcome diary = wp({"create", "Kivro", "Diary", "<WP_DESKTOP>"});
    ASSERT_EQ(diary.status, 0) << diary.err;
    EXPECT_EQ(wp({"deregister", "Kivro"}).status, 1);   // an object is of it
    ASSERT_EQ(wp({"delete", "Diary"}).status, 0);
    EXPECT_EQ(wp({"deregister", "Kivro"}).status, 0);
    Outcome other = wp({"create", "Kivro", "Other", "<WP_DESKTOP>"});
    EXPECT_NE(other.status, 0);
    EXPECT_EQ(other.out, "");
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
    EXPECT_FALSE(contains(wp({"classes"}).out, "Kivro"));
    EXPECT_NE(wp({"info", "Other"}).status, 0);
}

// A module found only through the command's LIBPATH; a module loaded so
// stays loaded for the holder's life.
TEST_F(Registrations, LibpathTravelsWithAForwardedCommand) {
    fs::path extra = fs::path(scratch) / "extra";
    fs::create_directories(extra);
    fs::copy_file(bin.parent_path() / "lib" / "kivro.so", extra / "lockable.so");
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    EXPECT_EQ(wp({"register", "Kivro", "lockable"}).status, 1);
    Environment withPath = env;
    withPath["LIBPATH"] = extra.string();
    Outcome o = run({(bin / "workplace").string(), "register", "Kivro", "lockable"}, "", withPath);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(wp({"create", "Kivro", "Diary", "<WP_DESKTOP>"}).status, 0);
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
}

}  // namespace
}  // namespace e2e
