// held_test.cpp: a session or desktop started while another holds the
// home waits for no one.  Beside a desktop, serve asks it for a new
// address, prints it as its own would be (a page is admitted with it) and
// ends with 0, with --no-address printing none, and so does the start
// script; a session says what holds the home and how to reach it and ends
// with 2; a desktop does not start beside a session.  Each answers at
// once, well within the 30 s a command waits, and the holder serves on.
// A single command that holds the home is still waited for.
#include <signal.h>

#include <chrono>
#include <regex>
#include <thread>

#include "../workplace/workplace_fixture.h"
#include "holding.h"
#ifdef WORKPLACE_WEB
#include "page.h"
#endif

namespace e2e {
namespace {

using namespace std::chrono_literals;

class Held : public WorkplaceTest {
protected:
    void SetUp() override {
        WorkplaceTest::SetUp();
        // No browser is started by a desktop of these tests.
        env["DISPLAY"] = "";
        env["WAYLAND_DISPLAY"] = "";
    }
    std::vector<std::string> argv(const std::vector<std::string> &args) const {
        std::vector<std::string> all{(bin / "workplace").string()};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
};

TEST_F(Held, ASessionOrDesktopFindingTheHomeHeldAnswersAtOnce) {
    prepare();
    const std::string script = std::string(WP_SOURCE_DIR) + "/scripts/start-workplace";
    struct Case {
        Holder holder;
        std::vector<std::string> started;   // with the program's path first, or the script's
        int status;
        bool address;   // prints a new address of the running desktop
        const char *told;   // on standard error, after "process PID"
        bool desktop = true;   // needs the browser desktop (else a session runs alone)
    };
    const std::string program = (bin / "workplace").string();
    const std::vector<Case> cases = {
        {Holder::Serve, {program, "serve"}, 0, true, " holds the home already: this is a new address of it"},
        {Holder::Serve, {program, "serve", "--no-address"}, 0, false,
         " holds the home already; workplace address --open opens it in the browser"},
        {Holder::Serve, {program, "serve", "--open"}, 0, true, " holds the home already"},
        {Holder::Serve, {script}, 0, true, " holds the home already"},
        {Holder::Serve, {program}, 2, false, " (workplace serve), so no session starts beside it"},
        {Holder::Serve, {script, "--text"}, 2, false, "workplace address prints an address that opens it"},
        {Holder::Session, {program}, 2, false, ", so no second session starts beside it", false},
        {Holder::Session, {script, "--text"}, 2, false, ", so no second session starts beside it", false},
        {Holder::Session, {program, "serve"}, 2, false, ", so no desktop starts beside it: end the session (quit)"},
        {Holder::Session, {program, "serve", "--no-address"}, 2, false, ", so no desktop starts beside it"},
    };
    Environment scripted = env;
    scripted["WORKPLACE_BUILD_DIR"] = buildDir;
    for (const Case &c : cases) {
#ifndef WORKPLACE_WEB
        if (c.desktop) continue;
#endif
        std::string started;
        for (const std::string &word : c.started) started += " " + word.substr(word.rfind('/') + 1);
        SCOPED_TRACE(std::string(nameOf(c.holder)) + " holds; started:" + started);
        Holding holder(c.holder, bin, env);
        ASSERT_TRUE(holder.serving());
        auto start = std::chrono::steady_clock::now();
        Outcome o = run(c.started, "", c.started[0] == script ? scripted : env);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        EXPECT_EQ(o.status, c.status) << o.err;
        const char *role = c.holder == Holder::Serve ? "the desktop of process " : "the session of process ";
        EXPECT_TRUE(contains(o.err, role + std::to_string(holder.pid()))) << o.err;
        EXPECT_TRUE(contains(o.err, c.told)) << o.err;
        std::smatch address;
        static const std::regex kAddress("Open the desktop at http://127\\.0\\.0\\.1:([0-9]+)/\\?token=([0-9a-f]+)\n");
        EXPECT_EQ(std::regex_search(o.out, address, kAddress), c.address) << o.out;
        if (c.address && !address.empty()) {
            EXPECT_EQ(std::stoi(address[1]), holder.port());
            EXPECT_NE(address[2], holder.token());
#ifdef WORKPLACE_WEB
            Page page(holder.port(), address[2]);
            EXPECT_TRUE(page.connected());
#endif
        }
        if (!c.address && c.started[0] == program) {
            EXPECT_EQ(o.out, "");
        }
        EXPECT_EQ(wp({"info", "Letters"}).status, 0);   // it serves on
        Outcome ended = holder.end(SIGTERM);
        EXPECT_EQ(ended.status, 0) << ended.err;
    }
}

// A single command at its password prompt holds the home: a session
// started then waits for it and starts once it has ended.
TEST_F(Held, ASessionWaitsForASingleCommandThatHoldsTheHome) {
    prepare();
    lock();
    Process first(argv({"open", "Letters"}), env);
    ASSERT_TRUE(first.waitForOutput("Password", 20s));
    Process session(argv({}), env);
    // Between its tries at the home's lock it pauses: it found the home held.
    ASSERT_TRUE(eventually([&] { return testwait::sleeping(session.pid()); }));
    first.write(std::string(kDefaultPassword) + "\n");
    EXPECT_EQ(first.finish().status, 0);
    session.write("info Letters\nquit\n");
    Outcome o = session.finish();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(contains(o.out, "objectid: <LETTERS>")) << o.out;
}

}  // namespace
}  // namespace e2e
