// endings_test.cpp: no ending of a running shell leaves a folder open.  A
// session or the browser desktop with an "Always locked" folder's view
// open, ended by SIGTERM, SIGHUP or SIGINT (its views close, the folder
// locks itself) or killed (the next start closes the view the home
// recorded as open): the next open asks for the password.  A desktop that
// was locked up when its shell ended comes up locked up.
#include <signal.h>

#include <cstring>

#include "../workplace/workplace_fixture.h"
#include "holding.h"
#ifdef WORKPLACE_WEB
#include "page.h"
#endif

namespace e2e {
namespace {

using namespace std::chrono_literals;

class Endings : public WorkplaceTest {
protected:
    // Opens Letters on the holder's own front end, the password typed there.
    void openThere(Holding &holder) {
        if (holder.kind() == Holder::Session) {
            holder.process().write(std::string("open Letters\n") + kDefaultPassword + "\n");
            ASSERT_TRUE(holder.process().waitForOutput("Letters (default view):", 20s));
            return;
        }
#ifdef WORKPLACE_WEB
        Page page(holder.port(), holder.token());
        ASSERT_TRUE(page.connected());
        auto letters = page.handleOf("Letters");
        ASSERT_TRUE(letters);
        ASSERT_TRUE(page.open(*letters, kDefaultPassword));
#endif
    }
    // The next open, with nothing typed, asks for the password and opens
    // nothing.
    void nextOpenAsks() {
        Outcome o = wp({"open", "Letters"});
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_TRUE(contains(o.out, "Password")) << o.out;
    }
};

TEST_F(Endings, NoEndingLeavesAnAlwaysLockedFolderOpen) {
    prepare();
    ASSERT_EQ(wp({"setup", "Letters", "CLOSELOCK=YES;"}).status, 0);
    lock();
    for (Holder kind : holderKinds()) {
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGKILL}) {
            SCOPED_TRACE(std::string(nameOf(kind)) + ", " + strsignal(sig));
            Holding holder(kind, bin, env);
            ASSERT_TRUE(holder.serving());
            openThere(holder);
            EXPECT_FALSE(locked());   // open there, and so unlocked
            Outcome ended = holder.end(sig);
            EXPECT_EQ(ended.status, sig == SIGKILL ? 128 + SIGKILL : 0) << ended.err;
            nextOpenAsks();
            EXPECT_TRUE(locked());
        }
    }
}

// The lock-up password is asked for at the start of the next session or
// desktop after a shell that was locked up ended; one-shot commands run
// as they always do.
TEST_F(Endings, ADesktopLockedUpWhenItsShellEndedComesUpLockedUp) {
    prepare();
    ASSERT_EQ(wp({"lockup"}, std::string(kLockupPassword) + "\n" + kLockupPassword + "\n").status, 0);
    {
        Holding holder(Holder::Session, bin, env);
        ASSERT_TRUE(holder.serving());
        holder.process().write("menu <WP_DESKTOP> \"Lockup ~now\"\n");
        ASSERT_TRUE(holder.process().waitForOutput("== Desktop locked", 20s)) << holder.process().outSoFar();
        EXPECT_EQ(holder.end(SIGKILL).status, 128 + SIGKILL);
    }
    EXPECT_EQ(wp({"info", "Letters"}).status, 0);
    for (Holder kind : holderKinds()) {
        SCOPED_TRACE(nameOf(kind));
        Holding holder(kind, bin, env);
        ASSERT_TRUE(holder.serving());
        if (kind == Holder::Session) {
            ASSERT_TRUE(holder.process().waitForOutput("== Desktop locked", 20s)) << holder.process().outSoFar();
            EXPECT_EQ(holder.end(SIGTERM).status, 0);
            continue;
        }
#ifdef WORKPLACE_WEB
        Page page(holder.port(), holder.token());
        ASSERT_TRUE(page.connected());
        auto lockup = page.next([](const nlohmann::json &m) { return m.value("t", "") == "dialog"; });
        ASSERT_TRUE(lockup);
        EXPECT_TRUE(lockup->dump().find("Desktop locked") != std::string::npos) << lockup->dump();
        EXPECT_EQ(holder.end(SIGTERM).status, 0);
#endif
    }
    // The password ends it, and the next start is not locked up.
    {
        Holding holder(Holder::Session, bin, env);
        ASSERT_TRUE(holder.serving());
        ASSERT_TRUE(holder.process().waitForOutput("== Desktop locked", 20s));
        holder.process().write(std::string(kLockupPassword) + "\n");
        holder.process().write("info Letters\nquit\n");
        Outcome o = holder.process().finish();
        EXPECT_EQ(o.status, 0) << o.err;
    }
    Holding after(Holder::Session, bin, env);
    ASSERT_TRUE(after.serving());
    EXPECT_FALSE(contains(after.process().outSoFar(), "== Desktop locked"));
    EXPECT_EQ(after.end(SIGTERM).status, 0);
}

// A lock-up that a forwarded command began stays on the desktop when the
// command's client dies in it.
TEST_F(Endings, ALockupBegunByACommandStaysWhenItsClientDies) {
    prepare();
    ASSERT_EQ(wp({"lockup"}, std::string(kLockupPassword) + "\n" + kLockupPassword + "\n").status, 0);
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    std::vector<std::string> argv{(bin / "workplace").string(), "menu", "<WP_DESKTOP>", "Lockup ~now"};
    Process client(argv, env);
    ASSERT_TRUE(client.waitForOutput("== Desktop locked", 20s)) << client.outSoFar();
    EXPECT_FALSE(contains(holder.process().outSoFar(), "== Desktop locked"));
    ::kill(client.pid(), SIGKILL);
    client.finish();
    EXPECT_TRUE(holder.process().waitForOutput("== Desktop locked", 20s)) << holder.process().outSoFar();
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
}

}  // namespace
}  // namespace e2e
