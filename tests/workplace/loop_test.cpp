// loop_test.cpp: the host's event loop hands over the page's messages from
// another thread, says how much waits and when it has drained, runs a
// watched descriptor's call between events only or inside modal loops too,
// as its watch says, ends a watch with its owner, never polls a descriptor
// closed under its watch again, leaves a watch alone a while after a call
// that failed, tells of the session's input between events, and ends on
// SIGTERM and SIGHUP.
#include <gtest/gtest.h>

#include <chrono>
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

TEST_F(LoopTest, AWatchIsServedWhereItsWatchSays) {
    EventLoop loop;
    int between = 0, always = 0;
    int other[2];
    ASSERT_EQ(pipe(other), 0);
    auto reader = [](int fd, int &count) {
        return [fd, &count] {
            char c;
            ASSERT_EQ(read(fd, &c, 1), 1);
            ++count;
        };
    };
    EventLoop::Watch betweenOnly = loop.watch(fds[0], EventLoop::When::BetweenEvents, reader(fds[0], between));
    EventLoop::Watch alsoModal = loop.watch(other[0], EventLoop::When::AlsoInModal, reader(other[0], always));
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    ASSERT_EQ(write(other[1], "x", 1), 1);
    std::string message;
    // Inside a dialog only the watch made for modal loops is served.
    EXPECT_EQ(loop.waitModal(message, 1000), EventLoop::Woken::Watched);
    EXPECT_EQ(always, 1);
    EXPECT_EQ(between, 0);
    std::thread page([&loop] { loop.post(R"({"t":"input"})"); });
    page.join();
    ASSERT_EQ(loop.waitModal(message), EventLoop::Woken::Message);
    EXPECT_EQ(message, R"({"t":"input"})");
    EXPECT_EQ(between, 0);
    EXPECT_EQ(loop.waitEvent(message, 1000), EventLoop::Woken::Watched);
    EXPECT_EQ(between, 1);
    // A watch that went is not served.
    alsoModal.reset();
    ASSERT_EQ(write(other[1], "y", 1), 1);
    EXPECT_EQ(loop.waitEvent(message, 10), EventLoop::Woken::Timeout);
    EXPECT_EQ(always, 1);
    close(other[0]);
    close(other[1]);
}

TEST_F(LoopTest, ADescriptorClosedUnderItsWatchIsToldOnceAndNeverPolledAgain) {
    EventLoop loop;
    int readable = 0, invalid = 0;
    int lost = dup(fds[0]);
    ASSERT_GE(lost, 0);
    EventLoop::Watch watch = loop.watch(lost, EventLoop::When::AlsoInModal, [&] { ++readable; }, [&] { ++invalid; });
    ASSERT_EQ(close(lost), 0);   // its owner's descriptor goes from under the watch
    std::string message;
    EXPECT_EQ(loop.waitEvent(message, 1000), EventLoop::Woken::Watched);
    EXPECT_EQ(invalid, 1);
    // No spin: the next waits time out with nothing called.
    EXPECT_EQ(loop.waitEvent(message, 20), EventLoop::Woken::Timeout);
    EXPECT_EQ(loop.waitModal(message, 20), EventLoop::Woken::Timeout);
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(readable, 0);
}

TEST_F(LoopTest, WhatWaitsIsCountedAndItsDrainingReported) {
    EventLoop loop;
    int drained = 0;
    loop.onDrained(10, [&] { ++drained; });
    EXPECT_EQ(loop.post(std::string(8, 'a')), 8u);
    std::string message;
    ASSERT_EQ(loop.waitEvent(message, 1000), EventLoop::Woken::Message);
    EXPECT_EQ(drained, 0) << "never above the mark";
    EXPECT_EQ(loop.post(std::string(8, 'b')), 8u);
    EXPECT_EQ(loop.post(std::string(8, 'c')), 16u);
    EXPECT_EQ(loop.post(std::string(8, 'd')), 24u);
    ASSERT_EQ(loop.waitModal(message), EventLoop::Woken::Message);   // 16 wait
    EXPECT_EQ(drained, 0);
    ASSERT_EQ(loop.waitEvent(message, 1000), EventLoop::Woken::Message);   // 8 wait
    EXPECT_EQ(drained, 1);
    ASSERT_EQ(loop.waitEvent(message, 1000), EventLoop::Woken::Message);
    EXPECT_EQ(message, std::string(8, 'd'));
    EXPECT_EQ(drained, 1) << "once for each time it went above";
}

TEST_F(LoopTest, ACallThatFailedIsNotRetriedAtOnce) {
    EventLoop loop;
    int calls = 0;
    EventLoop::Watch watch;
    watch = loop.watch(fds[0], EventLoop::When::BetweenEvents, [&] {
        ++calls;
        watch.backOff();   // the descriptor stays readable: taking failed
    });
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    std::string message;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) loop.waitEvent(message, 50);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 10);   // each pause twice the one before
}

TEST_F(LoopTest, TheSessionsInputIsAnEventBetweenEventsOnly) {
    EventLoop loop;
    loop.watchInput(fds[0]);
    ASSERT_EQ(write(fds[1], "info\n", 5), 5);
    std::thread page([&loop] { loop.post(R"({"t":"input"})"); });
    page.join();
    std::string message;
    ASSERT_EQ(loop.waitModal(message), EventLoop::Woken::Message);
    EXPECT_EQ(loop.waitEvent(message, 1000), EventLoop::Woken::Input);
}

TEST_F(LoopTest, SigtermEndsTheWaitsInsideADialogToo) {
    EventLoop loop;
    std::thread sender([] { kill(getpid(), SIGTERM); });
    sender.join();
    std::string message;
    EXPECT_EQ(loop.waitModal(message), EventLoop::Woken::Stop);
    EXPECT_EQ(loop.waitEvent(message), EventLoop::Woken::Stop);
}

TEST_F(LoopTest, SighupEndsTheLoop) {
    EventLoop loop;
    std::thread sender([] { kill(getpid(), SIGHUP); });
    sender.join();
    std::string message;
    EXPECT_EQ(loop.waitEvent(message), EventLoop::Woken::Stop);
}

}  // namespace
