// browser_test.cpp: the browser that the desktop starts (serve --open,
// workplace address --open) gets the standard descriptors alone, never a
// socket or file of the desktop's: once the desktop has ended, its port is
// free for the next one though the browser runs on.  The browser is a
// stand-in on PATH that records its process and stays.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <set>

#include "../workplace/workplace_fixture.h"
#include "holding.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class Browser : public WorkplaceTest {
protected:
    void SetUp() override {
        WorkplaceTest::SetUp();
        std::string dir = scratch + "/browser";
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        std::string opener = dir + "/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\necho $$ >> \"$WP_BROWSERS\"\nexec sleep 120\n";   // not a wait: it stays
        ASSERT_EQ(::chmod(opener.c_str(), 0700), 0);
        browsers = scratch + "/browsers";
        env["DISPLAY"] = ":0";
        env["WAYLAND_DISPLAY"] = "";
        env["PATH"] = dir + ":" + std::getenv("PATH");
        env["WP_BROWSERS"] = browsers;
    }
    void TearDown() override {
        for (pid_t pid : started()) ::kill(pid, SIGKILL);
        WorkplaceTest::TearDown();
    }
    std::vector<pid_t> started() const {
        std::vector<pid_t> pids;
        std::ifstream in(browsers);
        for (pid_t pid; in >> pid;) pids.push_back(pid);
        return pids;
    }
    static std::string commandOf(pid_t pid) {
        std::string name;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
        return name;
    }
    static std::set<int> descriptors(pid_t pid) {
        std::set<int> fds;
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
            fds.insert(std::stoi(entry.path().filename().string()));
        return fds;
    }
    std::string browsers;
};

TEST_F(Browser, TheBrowserStartedHoldsNoDescriptorOfTheDesktop) {
#ifndef WORKPLACE_WEB
    GTEST_SKIP() << "built without the browser desktop";
#endif
    prepare();
    const std::string said = "Open the desktop at http://127.0.0.1:";
    Process desktop({(bin / "workplace").string(), "serve", "--open"}, env);
    ASSERT_TRUE(desktop.waitForOutput(said, 20s)) << desktop.outSoFar();
    ASSERT_TRUE(desktop.waitForOutput("/", 5s));
    const std::string &out = desktop.outSoFar();
    size_t at = out.find(said) + said.size();
    std::string port = out.substr(at, out.find('/', at) - at);
    ASSERT_TRUE(eventually([&] { return started().size() == 1; })) << "serve --open started no browser";
    Outcome asked = wp({"address", "--open"});
    ASSERT_EQ(asked.status, 0) << asked.err;
    ASSERT_TRUE(eventually([&] { return started().size() == 2; })) << "workplace address --open started none";
    const std::set<int> standard{0, 1, 2};
    for (pid_t pid : started()) {
        // Once the stand-in is its sleep, it holds what the desktop gave it.
        ASSERT_TRUE(eventually([&] { return commandOf(pid) == "sleep"; })) << commandOf(pid);
        std::set<int> held = descriptors(pid);
        std::string where;
        for (int fd : held) where += " " + std::to_string(fd) + "->" + descriptorOf(pid, fd);
        EXPECT_EQ(held, standard) << "the browser holds" << where;
    }
    ::kill(desktop.pid(), SIGTERM);
    ASSERT_TRUE(desktop.waitEnded(30s));
    EXPECT_EQ(desktop.finish().status, 0);
    // The browsers run on; the port is free for the next desktop.
    for (pid_t pid : started()) EXPECT_EQ(::kill(pid, 0), 0);
    Environment quiet = env;
    quiet["DISPLAY"] = "";
    Process next({(bin / "workplace").string(), "serve", "--port", port}, quiet);
    EXPECT_TRUE(next.waitForOutput(said + port + "/", 20s)) << next.outSoFar();
    ::kill(next.pid(), SIGTERM);
    ASSERT_TRUE(next.waitEnded(30s));
    Outcome ended = next.finish();
    EXPECT_EQ(ended.status, 0) << ended.err;
}

}  // namespace
}  // namespace e2e
