/*
** kill_test.cpp: a shell process killed at random points while it saves.
** A child shell on the home saves round after round (sixteen folders
** renamed and restyled in one end of event, four Kivro folders locked with
** them or unlocked at once before them) until the test kills it (SIGKILL)
** after a random time; then a new child starts on the same home.  Over
** 1,000 saves (each one transaction of the home) every start finds every
** object whole: a folder's title and
** style come from one save, the folders of one end of event from the same
** one, a Kivro folder's lock, title and style agree, and no round that the
** killed shell had finished is lost.  Some kills land in the start itself.
*/
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "faults_fix.h"
#include "wpshell.h"

namespace {

using namespace faults;

constexpr int kFolders = 16;
constexpr int kSafes = 4;
constexpr int32_t kSaves = 1000;

/* The saves of a round: its end of event, and before it the four unlocks
** of an even round, each saved at once. */
int32_t savesOfRound(int32_t round) { return round % 2 == 0 ? 1 + kSafes : 1; }

/* A round's number, modulo 256, in the style bits. */
constexpr ULONG kStyleBits[] = {OBJSTYLE_NOMOVE,  OBJSTYLE_NOLINK,     OBJSTYLE_NOCOPY, OBJSTYLE_NOPRINT,
                                OBJSTYLE_NODRAG, OBJSTYLE_NOSETTINGS, OBJSTYLE_NODROP, OBJSTYLE_NODELETE};
constexpr const char *kStyleKeywords[] = {"NOMOVE", "NOLINK", "NOCOPY", "NOPRINT",
                                          "NODRAG", "NOSETTINGS", "NODROP", "NODELETE"};
constexpr ULONG kRoundMask = OBJSTYLE_NOMOVE | OBJSTYLE_NOLINK | OBJSTYLE_NOCOPY | OBJSTYLE_NOPRINT |
                             OBJSTYLE_NODRAG | OBJSTYLE_NOSETTINGS | OBJSTYLE_NODROP | OBJSTYLE_NODELETE;

ULONG styleOfRound(int32_t round) {
    ULONG style = 0;
    for (int b = 0; b < 8; ++b)
        if (round & (1 << b)) style |= kStyleBits[b];
    return style;
}

std::string setupOfRound(int32_t round, int i) {
    std::string s = "TITLE=round " + std::to_string(round) + " folder " + std::to_string(i);
    for (int b = 0; b < 8; ++b) s += std::string(";") + kStyleKeywords[b] + ((round & (1 << b)) ? "=YES" : "=NO");
    return s;
}

/* Why a start did not find everything whole; 0 when it did. */
enum Verdict : int32_t {
    kWhole = 0, kNotStarted, kWrongCount, kTornFolder, kTornRound, kTornSafe, kLockedAfterEvenRound,
};

bool isSafe(WPObject *obj) { return isA(obj, kivroRecord()->classObject); }

/* The round the home's folders come from, or a verdict. */
Verdict check(wps::Shell &shell, int32_t &round) {
    std::vector<WPObject *> all = shell.contents(shell.desktop());
    if (all.size() != size_t(kFolders + kSafes)) return kWrongCount;
    round = -1;
    std::vector<bool> seen(kFolders, false);
    std::vector<WPObject *> safes;
    for (WPObject *obj : all) {
        if (isSafe(obj)) {
            safes.push_back(obj);
            continue;
        }
        int r = -1, i = -1;
        std::string title = titleOf(obj);
        if (std::sscanf(title.c_str(), "round %d folder %d", &r, &i) != 2 || i < 0 || i >= kFolders || seen[i])
            return kTornFolder;
        seen[i] = true;
        if (setupOfRound(r, i).rfind("TITLE=" + title + ";", 0) != 0 || (styleOf(obj) & kRoundMask) != styleOfRound(r))
            return kTornFolder;
        if (round != -1 && r != round) return kTornRound;
        round = r;
    }
    if (safes.size() != size_t(kSafes)) return kWrongCount;
    for (WPObject *safe : safes) {
        Info i = info(safe);
        std::string title = titleOf(safe);
        bool marked = title.size() > 10 && title.compare(title.size() - 10, 10, "\n<Private>") == 0;
        bool styled = (styleOf(safe) & kLockStyle) == kLockStyle;
        if (i.fLocked > 1 || marked != (i.fLocked == 1) || styled != (i.fLocked == 1)) return kTornSafe;
        /* Round r's unlocks are saved before its end of event. */
        if (round % 2 == 0 && i.fLocked == 1) return kLockedAfterEvenRound;
    }
    return kWhole;
}

void say(int fd, int32_t value) {
    if (::write(fd, &value, sizeof value) != sizeof value) ::_exit(30);
}

/* The child: start, tell what it found, then save rounds until killed. */
[[noreturn]] void shellChild(const std::filesystem::path &dir, int fd) {
    HomeRun run(dir);
    int32_t round = -1;
    Verdict verdict = run.started() ? check(run.shell, round) : kNotStarted;
    say(fd, verdict);
    say(fd, round);
    if (verdict != kWhole) ::_exit(1);
    std::vector<WPObject *> folders(kFolders), safes;
    for (WPObject *obj : run.shell.contents(run.shell.desktop())) {
        if (isSafe(obj)) {
            safes.push_back(obj);
        } else {
            int r = 0, i = 0;
            std::sscanf(titleOf(obj).c_str(), "round %d folder %d", &r, &i);
            folders[i] = obj;
        }
    }
    for (int32_t next = round + 1;; ++next) {
        if (next % 2 == 0)
            for (WPObject *safe : safes) unlock(safe);
        for (int i = 0; i < kFolders; ++i) run.shell.setup(folders[i], setupOfRound(next, i));
        if (next % 2 == 1)
            for (WPObject *safe : safes) lock(safe);
        run.shell.endOfEvent();
        say(fd, next);
    }
}

/* Reads one value; false at the end of the pipe or after the wait. */
bool hear(int fd, int32_t &value, int waitMs) {
    size_t got = 0;
    auto *p = reinterpret_cast<char *>(&value);
    while (got < sizeof value) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, waitMs) <= 0) return false;
        ssize_t n = ::read(fd, p + got, sizeof value - got);
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

TEST(KilledShell, EveryObjectIsWholeAtEachRestartOverAThousandSaves) {
    HomeDir dir;
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    ASSERT_EQ(testhome::inChild([&] {
        HomeRun run(dir.path());
        if (!run.started() || run.shell.loadClass("Kivro", "kivro") == nullptr) return 1;
        for (int i = 0; i < kFolders; ++i)
            if (run.shell.create("WPFolder", setupOfRound(0, i)) == nullptr) return 2;
        for (int i = 0; i < kSafes; ++i)
            if (run.shell.create("Kivro", "TITLE=Safe " + std::to_string(i)) == nullptr) return 3;
        return 0;
    }), 0);

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pause(0, 20000);   /* microseconds */
    int32_t done = 0;   /* the last round a killed shell reported */
    int32_t saves = 0, kills = 0, startKills = 0;
    for (int runs = 0; saves < kSaves && runs < 5000; ++runs) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            shellChild(dir.path(), fds[1]);
        }
        ::close(fds[1]);
        bool killAtStart = random() % 10 == 0;
        int32_t verdict = -1, found = -1;
        if (killAtStart) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random) / 4));   // not a wait: where the kill lands
        } else {
            ASSERT_TRUE(hear(fds[0], verdict, 30000) && hear(fds[0], found, 1000)) << "run " << runs;
            ASSERT_EQ(verdict, kWhole) << "run " << runs << " after round " << done;
            ASSERT_GE(found, done) << "a finished round was lost";
            ASSERT_LE(found, done + 1);
            done = found;   /* a round finished but not told of counts from here on */
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));   // not a wait: where the kill lands
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        int32_t value = 0;
        bool first = true;
        while (hear(fds[0], value, 1000)) {
            /* A shell killed at its start may still have told its verdict. */
            if (killAtStart && first) {
                ASSERT_EQ(value, kWhole) << "run " << runs;
                ASSERT_TRUE(hear(fds[0], found, 1000));
                ASSERT_GE(found, done) << "a finished round was lost";
                ASSERT_LE(found, done + 1);
                done = found;
                first = false;
                continue;
            }
            if (value > done) saves += savesOfRound(value);
            done = std::max(done, value);
        }
        ::close(fds[0]);
        ++kills;
        startKills += killAtStart ? 1 : 0;
    }
    EXPECT_GE(saves, kSaves);
    EXPECT_GT(startKills, 0);

    /* A last start that is not killed sees the last finished round. */
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        HomeRun run(dir.path());
        int32_t round = -1;
        Verdict verdict = run.started() ? check(run.shell, round) : kNotStarted;
        say(fds[1], verdict);
        say(fds[1], round);
        run.stop();
        ::_exit(0);
    }
    ::close(fds[1]);
    int32_t verdict = -1, found = -1;
    ASSERT_TRUE(hear(fds[0], verdict, 30000) && hear(fds[0], found, 1000));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(verdict, kWhole);
    EXPECT_GE(found, done);
    EXPECT_LE(found, done + 1);
    RecordProperty("kills", kills);
    RecordProperty("saves", saves);
    RecordProperty("lastRound", done);
}

} // namespace
