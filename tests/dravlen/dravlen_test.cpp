/*
** dravlen_test.cpp: the dravlen command as a process: its arguments,
** flags, beeps (through DOSBEEP_LOG), output and exit status, and the
** effect of what it records on the next shell process on the same home
** (WORKPLACE_HOME), seen through the shellprobe host.
*/
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../tempdir.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    " syntax : Dravlen p1 p2 Flag\n"
    "\n"
    " where : p1=old class name\n"
    "          p2=new class name\n"
    "          Flag=O to Override class\n"
    "                R to Restore old class\n";
const char kError[] = "\nError during Replace of Class!\n";
const char kOneBeep[] = "100 100\n";
const char kTwoBeeps[] = "100 100\n200 200\n";

using testfs::TempDir;

std::string readFile(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
    ::close(fd);
    return text;
}

struct Outcome {
    int         status = -1;
    std::string out;
    std::string err;
    std::string beeps;
};

using Settings = std::vector<std::pair<std::string, std::string>>;

/* Runs the program with the home and the beep log of the test, the
** settings given over them, and no standard input. */
Outcome runProgram(const char *program, const std::vector<std::string> &args, const fs::path &home,
                   const Settings &settings = {}) {
    TempDir scratch;
    fs::path beepLog = scratch.path() / "beeps";
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]), ::close(out[1]), ::close(err[0]), ::close(err[1]);
        int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, 0);
        ::setenv("WORKPLACE_HOME", home.c_str(), 1);
        ::setenv("DOSBEEP_LOG", beepLog.c_str(), 1);
        for (const auto &[name, value] : settings) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char *> argv{const_cast<char *>(program)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    ::close(out[1]), ::close(err[1]);
    Outcome outcome;
    outcome.err = drain(err[0]);
    outcome.out = drain(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.beeps = readFile(beepLog);
    return outcome;
}

Outcome dravlen(const std::vector<std::string> &args, const fs::path &home, const Settings &settings = {}) {
    return runProgram(DRAVLEN_PROGRAM, args, home, settings);
}

Outcome probe(const std::vector<std::string> &args, const fs::path &home) {
    return runProgram(SHELLPROBE_PROGRAM, args, home);
}

/* A home with Kivro registered in it. */
class DravlenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Outcome registered = probe({"register", "Kivro", "kivro"}, home());
        ASSERT_EQ(registered.status, 0) << registered.out << registered.err;
    }
    fs::path home() const { return dir_.path() / "home"; }

private:
    TempDir dir_;
};

TEST(Dravlen, WrongArgumentsPrintTheUsageWithoutBeepOrCall) {
    TempDir dir;
    fs::path home = dir.path() / "home";
    const std::string longName(256, 'K');
    const std::string longest(255, 'K');
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"WPFolder", "Kivro"},
        {"WPFolder", "Kivro", "O", "extra"},
        {longName, "Kivro", "O"},
        {"WPFolder", longName, "R"},
    };
    for (const auto &args : cases) {
        Outcome o = dravlen(args, home);
        SCOPED_TRACE(args.size());
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, kUsage);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.beeps, "");
    }
    EXPECT_FALSE(fs::exists(home));   /* no call reached the home */

    /* 255 characters still fit: the call is made (and refused). */
    Outcome o = dravlen({longest, "Kivro", "O"}, home);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kError);
    EXPECT_EQ(o.beeps, kOneBeep);
}

/* Each row runs against what the rows before it left in the home. */
TEST_F(DravlenTest, FlagsBeepsOutputAndStatus) {
    struct Row {
        const char *oldClass;
        const char *newClass;
        const char *flag;
        int         status;
        const char *out;
        const char *beeps;
    };
    const Row rows[] = {
        {"WPFolder", "Kivro", "R", 0, kError, kTwoBeeps},    /* nothing to restore */
        {"WPFolder", "Kivro", "O", 1, "", kOneBeep},
        {"WPFolder", "Kivro", "r", 1, "", kTwoBeeps},
        {"WPFolder", "Kivro", "o", 1, "", kOneBeep},
        {"WPFolder", "Kivro", "Override", 1, "", kTwoBeeps},  /* only "O" and "o" replace */
        {"WPFolder", "Kivro", "O", 1, "", kOneBeep},
        {"WPFolder", "Kivro", "", 1, "", kTwoBeeps},
        {"WPFolder", "Nothing", "O", 0, kError, kOneBeep},   /* not registered */
        {"Nothing", "Kivro", "o", 0, kError, kOneBeep},
        /* With no shell running, a shell started for the call checks the descent. */
        {"WPDesktop", "Kivro", "O", 0, kError, kOneBeep},
    };
    for (const Row &r : rows) {
        Outcome o = dravlen({r.oldClass, r.newClass, r.flag}, home());
        SCOPED_TRACE(std::string(r.oldClass) + " " + r.newClass + " '" + r.flag + "'");
        EXPECT_EQ(o.status, r.status);
        EXPECT_EQ(o.out, r.out);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.beeps, r.beeps);
    }
}

/* What keeps the platform from carrying the call out as it starts is a
** refused request: the error line alone on standard output, no cause,
** nothing on standard error, status 0; and nothing is recorded. */
TEST_F(DravlenTest, ThePlatformsStartUpErrorsAreARefusedRequest) {
    TempDir dir;
    fs::path file = dir.path() / "file";
    std::ofstream(file) << "not a directory";
    struct Case {
        const char *what;
        Settings settings;
    };
    const Case cases[] = {
        {"an unknown code page", {{"WORKPLACE_CODEPAGE", "999"}}},
        {"an unknown country", {{"WORKPLACE_COUNTRY", "9999"}}},
        {"a home that cannot be made", {{"WORKPLACE_HOME", (file / "home").string()}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *flag : {"O", "R"}) {
            Outcome o = dravlen({"WPFolder", "Kivro", flag}, home(), c.settings);
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.out, kError);
            EXPECT_EQ(o.err, "");
            EXPECT_EQ(o.beeps, std::string(flag) == "O" ? kOneBeep : kTwoBeeps);
        }
    }
    /* Nothing was put in the place of WPFolder: there is nothing to restore. */
    Outcome restore = dravlen({"WPFolder", "Kivro", "R"}, home());
    EXPECT_EQ(restore.status, 0);
    EXPECT_EQ(restore.out, kError);
}

TEST_F(DravlenTest, AReplacementTakesEffectInTheNextShellProcess) {
    ASSERT_EQ(probe({"create", "Plans"}, home()).status, 0);
    const char kPlain[] =
        "Desktop WPDesktop WPFolder kivro=0 desktop=1\n"
        "Plans WPFolder WPObject kivro=0 desktop=0\n";
    Outcome listed = probe({"list"}, home());
    EXPECT_EQ(listed.out, kPlain);

    ASSERT_EQ(dravlen({"WPFolder", "Kivro", "O"}, home()).status, 1);
    listed = probe({"list"}, home());
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out,
              "Desktop WPDesktop Kivro kivro=1 desktop=1\n"
              "Plans Kivro WPFolder kivro=1 desktop=0\n");
    EXPECT_EQ(listed.err, "");
    ASSERT_EQ(probe({"create", "Ideas"}, home()).status, 0);

    ASSERT_EQ(dravlen({"WPFolder", "Kivro", "R"}, home()).status, 1);
    listed = probe({"list"}, home());
    EXPECT_EQ(listed.out, std::string(kPlain) + "Ideas WPFolder WPObject kivro=0 desktop=0\n");

    /* A refused request changes nothing. */
    Outcome refused = dravlen({"WPFolder", "Unregistered", "O"}, home());
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.out, kError);
    EXPECT_EQ(probe({"list"}, home()).out, listed.out);
}

/* A recorded replacement that a start cannot put in force (one an older
** program left) is told once by each start and kept; every object keeps
** its class. */
TEST_F(DravlenTest, AReplacementThatCannotBeHonouredIsToldAndKept) {
    ASSERT_EQ(probe({"create", "Plans"}, home()).status, 0);
    ASSERT_EQ(probe({"record", "WPDesktop", "Kivro"}, home()).status, 0);
    const std::string told = "the replacement of WPDesktop by Kivro is not in force: Kivro does not descend from WPDesktop\n";
    for (int start = 0; start < 2; ++start) {
        Outcome listed = probe({"list"}, home());
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.out, told +
                                  "Desktop WPDesktop WPFolder kivro=0 desktop=1\n"
                                  "Plans WPFolder WPObject kivro=0 desktop=0\n");
    }
    /* Still recorded: it can be undone. */
    EXPECT_EQ(dravlen({"WPDesktop", "Kivro", "R"}, home()).status, 1);
    EXPECT_EQ(probe({"list"}, home()).out,
              "Desktop WPDesktop WPFolder kivro=0 desktop=1\n"
              "Plans WPFolder WPObject kivro=0 desktop=0\n");
}

} // namespace
