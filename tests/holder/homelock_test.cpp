// homelock_test.cpp: one holder per home, whatever the environment.  The
// home's own lock keeps a command of another runtime directory, or one
// started after the runtime directory was removed under the holder, from
// running beside it: it reaches the holder (which makes its lock file and
// socket again within a second) or waits.  A save never makes an object
// again that is gone from the home; a listener that is not the holder is
// handed nothing, nor is the holder of the home a home was copied from; a
// holder whose home vanished stops and says so.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "../workplace/workplace_fixture.h"
#include "holding.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class HomeLock : public WorkplaceTest {
protected:
    std::string socketPath() const {
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(runtime + "/workplace", ec))
            if (entry.path().extension() == ".sock") return entry.path().string();
        return {};
    }
    std::string firstLineOf(const std::string &text) { return text.substr(0, text.find('\n')); }
};

TEST_F(HomeLock, ARemovedRuntimeDirectoryLetsNoCommandRunBesideTheHolder) {
    prepare();
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    Outcome made = wp({"create", "WPFolder", "Doomed", "<WP_DESKTOP>"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::string doomed = firstLineOf(made.out);
    std::string socket = socketPath();
    ASSERT_FALSE(socket.empty());
    fs::remove_all(runtime + "/workplace");

    Outcome deleted = wp({"delete", doomed});
    EXPECT_TRUE(deleted.status == 0 || deleted.status == 2) << deleted.err;
    // The holder made its socket again.
    EXPECT_TRUE(eventually([&] { return fs::exists(socket); }));
    Outcome ended = holder.end(SIGTERM);
    EXPECT_EQ(ended.status, 0) << ended.err;
    // What the delete said is what the home has, after the holder's last save.
    EXPECT_EQ(wp({"info", doomed}).status, deleted.status == 0 ? 2 : 0);
    EXPECT_EQ(wp({"info", "Letters"}).status, 0);
}

TEST_F(HomeLock, ACommandOfAnotherRuntimeDirectoryReachesTheHolder) {
    prepare();
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    std::string other = scratch + "/other-run";
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    Environment elsewhere = env;
    elsewhere["XDG_RUNTIME_DIR"] = other;
    Outcome made = run({(bin / "workplace").string(), "create", "WPFolder", "Elsewhere", "<WP_DESKTOP>"}, "",
                       elsewhere);
    ASSERT_EQ(made.status, 0) << made.err;
    // The session's own shell made it.
    holder.process().write("info Elsewhere\n");
    EXPECT_TRUE(holder.process().waitForOutput("title:    Elsewhere", 20s)) << holder.process().outSoFar();
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
}

// A home copied while its holder runs (its lock file with it) is a home of
// its own: its commands run on it, not on the holder of the original, and
// an "Always locked" folder open there is locked in the copy.
TEST_F(HomeLock, ACopyOfAHeldHomeIsNotServedByItsHolder) {
    prepare();
    ASSERT_EQ(wp({"setup", "Letters", "CLOSELOCK=YES"}).status, 0);
    lock();
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    holder.process().write(std::string("open Letters\n") + kDefaultPassword + "\n");
    ASSERT_TRUE(holder.process().waitForOutput("Letters (default view):", 20s));
    std::string copy = scratch + "/copy";
    fs::copy(home, copy, fs::copy_options::recursive);
    Environment inCopy = env;
    inCopy["WORKPLACE_HOME"] = copy;
    auto wpIn = [&](std::vector<std::string> args) {
        args.insert(args.begin(), (bin / "workplace").string());
        return run(args, "", inCopy);
    };

    Outcome listed = wpIn({"list", "Letters"});
    EXPECT_EQ(listed.status, 1) << listed.out << listed.err;
    EXPECT_TRUE(contains(listed.err, "locked")) << listed.err;
    ASSERT_EQ(wpIn({"create", "WPFolder", "Only in the copy", "<WP_DESKTOP>"}).status, 0);
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
    EXPECT_EQ(wpIn({"info", "Only in the copy"}).status, 0);
    EXPECT_EQ(wp({"info", "Only in the copy"}).status, 2);
}

// The socket replaced by a listener of the holder's user that is not the
// process the lock names: a command hands it nothing, and the holder makes
// its own socket again.
TEST_F(HomeLock, AListenerThatIsNotTheHolderIsHandedNothing) {
    prepare();
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    std::string socket = socketPath();
    ASSERT_FALSE(socket.empty());
    ASSERT_EQ(::unlink(socket.c_str()), 0);
    int fake = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fake, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fake, 8), 0);

    Outcome o = wp({"info", "Letters"});
    EXPECT_EQ(o.status, 0) << o.err;
    int conn = ::accept(fake, nullptr, nullptr);
    if (conn >= 0) {
        char byte = 0;
        EXPECT_EQ(::read(conn, &byte, 1), 0);   // it hung up without a word
        ::close(conn);
    }
    ::close(fake);
    EXPECT_TRUE(eventually([&] { return wp({"info", "Letters"}).status == 0; }));
    EXPECT_EQ(holder.end(SIGTERM).status, 0);
}

TEST_F(HomeLock, AHolderWhoseHomeVanishedStopsAndSaysSo) {
    prepare();
    Holding holder(Holder::Session, bin, env);
    ASSERT_TRUE(holder.serving());
    // Its shell has started on the home once it has answered a command.
    ASSERT_EQ(wp({"info", "Letters"}).status, 0);
    fs::rename(home, home + ".moved");
    ASSERT_TRUE(holder.process().waitEnded(20s));
    Outcome ended = holder.process().finish();
    EXPECT_EQ(ended.status, 2);
    EXPECT_TRUE(contains(ended.err, "is gone")) << ended.err;
    EXPECT_TRUE(contains(ended.err, home)) << ended.err;
}

}  // namespace
}  // namespace e2e
