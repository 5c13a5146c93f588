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
#include <optional>
#include <string>

#include "../tempdir.h"
#include "hold/homelock.h"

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

/* A variable of the environment set (or removed, with nullptr) for one
** scope, and put back as it was. */
class EnvSetting {
public:
    EnvSetting(const char *name, const char *value) : name_(name) {
        if (const char *was = std::getenv(name)) was_ = was;
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~EnvSetting() { was_ ? ::setenv(name_, was_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char *name_;
    std::optional<std::string> was_;
};

/* Without a runtime directory of the session: the user's cache, made
** owner-only with its missing parents; never the temporary directory,
** where another account may have made workplace-UID first (a directory
** open to all, a link to its own), and never through a link. */
TEST_F(HomeLockTest, WithoutXdgRuntimeDirTheLockLivesInTheUsersCache) {
    namespace fs = std::filesystem;
    testfs::TempDir scratch;
    const fs::path tmp = scratch.path() / "tmp", user = scratch.path() / "user", theirs = scratch.path() / "theirs";
    for (const fs::path &dir : {tmp, user, theirs}) ASSERT_TRUE(fs::create_directory(dir));
    const fs::path shared = tmp / ("workplace-" + std::to_string(::geteuid()));
    EnvSetting noSession("XDG_RUNTIME_DIR", nullptr), temp("TMPDIR", tmp.c_str()), userHome("HOME", user.c_str());
    struct Case {
        const char *what;
        std::optional<fs::path> cache;   /* XDG_CACHE_HOME */
        fs::path expected;
        void (*trap)(const fs::path &shared, const fs::path &theirs);
    };
    const Case cases[] = {
        {"a directory open to all made first", {}, user / ".cache" / "workplace-run",
         [](const fs::path &at, const fs::path &) {
             ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
             ASSERT_EQ(::chmod(at.c_str(), 0777), 0);
         }},
        {"a link made first", scratch.path() / "cache" / "deep", scratch.path() / "cache" / "deep" / "workplace-run",
         [](const fs::path &at, const fs::path &to) { fs::create_directory_symlink(to, at); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(shared, ec);
        c.trap(shared, theirs);
        EnvSetting cache("XDG_CACHE_HOME", c.cache ? c.cache->c_str() : nullptr);
        auto lock = hold::lockHome(home(), 0ms);
        ASSERT_TRUE(lock && *lock) << (lock ? "" : lock.message());
        EXPECT_EQ((*lock)->paths().lockFile.parent_path(), c.expected);
        struct stat st{};
        ASSERT_EQ(::lstat(c.expected.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(c.expected.parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0077, 0u) << "the cache made for it is the user's alone";
        EXPECT_TRUE(fs::is_empty(theirs));
    }
    /* A link in the place of the user's own runtime directory is refused,
    ** and nothing is put where it leads. */
    fs::remove_all(user / ".cache" / "workplace-run");
    fs::create_directory_symlink(theirs, user / ".cache" / "workplace-run");
    ::chmod(theirs.c_str(), 0700);
    auto refused = hold::lockHome(home(), 0ms);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("is not private"), std::string::npos) << refused.message();
    EXPECT_TRUE(fs::is_empty(theirs));
}

} // namespace
