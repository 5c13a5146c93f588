// DosBeep: the log lines, whole lines from concurrent beepers, refusals, and
// a standard output that is no terminal never receiving the bell.  Beeps
// run in a child process without a controlling terminal, so that no test
// rings the bell of whoever runs it or waits out a beep.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "basedos.h"
#include "scoped_env.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DosBeepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/dosbeep-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs body in a child that has no controlling terminal and whose
    // standard output is a file; the child's status is body's result.
    // Returns what the child wrote to standard output.
    std::string runDetached(const std::function<int()> &body)
    {
        fs::path out = dir_ / "stdout";
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            if (!std::freopen(out.c_str(), "w", stdout))
                _exit(99);
            int rc = body();
            std::fflush(stdout);
            _exit(rc);
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return readFile(out);
    }

    fs::path dir_;
};

TEST_F(DosBeepTest, AppendsOneLinePerBeepInOrder)
{
    fs::path log = dir_ / "beeps.log";
    std::ofstream(log) << "100 100\n";
    ScopedEnv env("DOSBEEP_LOG", log.string());
    std::string out = runDetached([] {
        return DosBeep(100, 100) == NO_ERROR && DosBeep(200, 200) == NO_ERROR ? 0 : 1;
    });
    EXPECT_EQ(readFile(log), "100 100\n100 100\n200 200\n");
    EXPECT_EQ(out, "") << "the bell went to an output that is no terminal";
}

TEST_F(DosBeepTest, ConcurrentBeepersWriteWholeLines)
{
    fs::path log = dir_ / "beeps.log";
    ScopedEnv env("DOSBEEP_LOG", log.string());
    constexpr int kThreads = 8, kBeeps = 50;
    runDetached([] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kBeeps; ++i)
                    DosBeep(1000 + t, 1000000 + i);
            });
        for (auto &th : threads)
            th.join();
        return 0;
    });

    std::istringstream lines(readFile(log));
    const std::regex shape("(100[0-7]) (10000[0-4][0-9])");
    std::map<std::string, int> perFrequency;
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << "torn line: " << line;
        ++perFrequency[m[1]];
    }
    EXPECT_EQ(count, kThreads * kBeeps);
    for (const auto &[frequency, n] : perFrequency)
        EXPECT_EQ(n, kBeeps) << frequency;
}

TEST_F(DosBeepTest, SoundsWithoutALog)
{
    ScopedEnv env("DOSBEEP_LOG", (dir_ / "missing" / "beeps.log").string());
    std::string out = runDetached([] { return DosBeep(440, 10) == NO_ERROR ? 0 : 1; });
    EXPECT_EQ(out, "");
    ScopedEnv none("DOSBEEP_LOG", std::nullopt);
    runDetached([] { return DosBeep(440, 10) == NO_ERROR ? 0 : 1; });
}

TEST_F(DosBeepTest, RefusesFrequenciesTheSpeakerCannotSound)
{
    fs::path log = dir_ / "beeps.log";
    ScopedEnv env("DOSBEEP_LOG", log.string());
    EXPECT_EQ(DosBeep(36, 10), (APIRET)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosBeep(32768, 10), (APIRET)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(fs::exists(log));
}

} // namespace
