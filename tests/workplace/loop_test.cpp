// loop_test.cpp: the browser desktop's event loop hands over the page's
// messages from another thread, runs the watched descriptor's call between
// events only (never while a modal dialog waits), and ends on SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

#include "loop.h"

namespace {

using workplace::EventLoop;

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(fds), 0); }
    void TearDown() override {
        close(fds[0]);
        close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

TEST_F(LoopTest, TheWatchedDescriptorIsServedBetweenEventsOnly) {
    EventLoop loop;
    int served = 0;
    loop.watch(fds[0], [&] {
        char c;
        ASSERT_EQ(read(fds[0], &c, 1), 1);
        ++served;
    });
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    std::thread page([&loop] { loop.post(R"({"t":"input"})"); });
    page.join();
    std::string message;
    // Inside a dialog the page's message comes; the script waits.
    ASSERT_EQ(loop.waitModal(message), EventLoop::Woken::Message);
    EXPECT_EQ(message, R"({"t":"input"})");
    EXPECT_EQ(served, 0);
    EXPECT_EQ(loop.waitEvent(message, 1000), EventLoop::Woken::Watched);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(loop.waitEvent(message, 10), EventLoop::Woken::Timeout);
}

TEST_F(LoopTest, SigtermEndsTheWaitsInsideADialogToo) {
    EventLoop loop;
    std::thread sender([] { kill(getpid(), SIGTERM); });
    sender.join();
    std::string message;
    EXPECT_EQ(loop.waitModal(message), EventLoop::Woken::Stop);
    EXPECT_EQ(loop.waitEvent(message), EventLoop::Woken::Stop);
}

}  // namespace
