/*
** lock_test.cpp: the lock of a home.  One process holds it and shares it
** with every part of itself; another waits for it, at most as long as it
** was told, and is then told who holds it; the lock goes with the process
** that held it, and a holder that lets go leaves no lock file behind.
*/
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "../tempdir.h"
#include "hold/lock.h"

namespace {

using namespace std::chrono_literals;

class HomeLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_ = dir_.path() / "run";
        ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }
    std::filesystem::path home() const { return dir_.path() / "home"; }

    /* In a child: 0 when it took the lock within `wait`, 1 when it was
    ** told who holds it. */
    int childTries(std::chrono::milliseconds wait, const std::string &expectedHolder) {
        pid_t pid = ::fork();
        if (pid == 0) {
            auto lock = hold::lockHome(home(), wait);
            if (lock) ::_exit(0);
            ::_exit(lock.message().find(expectedHolder) != std::string::npos ? 1 : 2);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    testfs::TempDir dir_;
    std::filesystem::path runtime_;
};

TEST_F(HomeLockTest, OneProcessHoldsTheHomeAndSharesItsLock) {
    auto first = hold::lockHome(home());
    ASSERT_TRUE(first) << first.message();
    auto second = hold::lockHome(home());
    ASSERT_TRUE(second) << second.message();
    EXPECT_EQ(first->get(), second->get());
    EXPECT_TRUE(std::filesystem::is_directory(home()));
    EXPECT_EQ(hold::holderOf((*first)->paths()).pid, ::getpid());

    /* Another process waits as long as it was told, then hears who holds it. */
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(childTries(200ms, "process " + std::to_string(::getpid())), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);

    /* Let go: the file goes with it, and the next process takes the home. */
    hold::RuntimePaths place = (*first)->paths();
    first->reset();
    second->reset();
    EXPECT_FALSE(std::filesystem::exists(place.lockFile));
    EXPECT_EQ(childTries(0ms, ""), 0);
}

TEST_F(HomeLockTest, TheLockGoesWithTheProcessThatHeldIt) {
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        auto lock = hold::lockHome(home());
        char c = lock ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);   /* until killed */
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(childTries(50ms, "process " + std::to_string(holder)), 1);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    /* Its lock file is left, but not its lock. */
    auto lock = hold::lockHome(home(), 0ms);
    EXPECT_TRUE(lock && *lock) << (lock ? "" : lock.message());
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST_F(HomeLockTest, ARuntimeDirectoryOpenToOthersIsRefused) {
    std::filesystem::path mine = std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "workplace";
    ASSERT_EQ(::mkdir(mine.c_str(), 0755), 0);
    auto lock = hold::lockHome(home(), 0ms);
    ASSERT_FALSE(lock);
    EXPECT_NE(lock.message().find("is not private"), std::string::npos) << lock.message();
}

} // namespace
