/*
** forward_figures.cpp: a command beside a running shell.  On a home of
** 10,000 folders, the round trip of `workplace info OBJECT` handed to a
** session that holds the home, against the same command in a process
** that opens the home itself (and wakes every folder), and against the
** start of a minimal C++ program.  All are whole processes, started the
** same way and waited for, so the figures are what a script sees; each is
** the median of its runs.
*/
#include "bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "programs.h"
#include "store/homedb.h"

namespace bench {
namespace {

constexpr unsigned kFolders = 10000;
constexpr int kRepetitions = 41;
constexpr int kOneShotRepetitions = 11;

struct Figures {
    bool ok = false;
    double forwardMs = 0, oneShotMs = 0, execMs = 0;
};

/* A home of kFolders plain folders on the desktop. */
bool fill(const Scratch &s) {
    std::vector<store::ObjectRecord> all = desktopHolding(kFolders, "WPFolder", "Folder");
    auto opened = store::HomeDatabase::open(s.home);
    return opened && opened->objects().saveObjects(all);
}

bool runInfo(const Scratch &s) { return finish(start(s, {"info", "5000"}, -1)) == 0; }

/* The median time of `workplace info` over the repetitions; NaN when one failed. */
double timeInfo(const Scratch &s, int repetitions) {
    bool ok = true;
    double median = medianOfMs(repetitions, [&] { ok = runInfo(s) && ok; });
    return ok ? median : failed();
}

/* The forwarded command and the minimal program in turn, so that the
** machine's load weighs on both alike. */
void timeForwardAndExec(const Scratch &s, Figures &f) {
    bool ok = true;
    std::vector<double> forward, exec;
    auto took = [](auto run) {
        auto begin = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    };
    for (int i = 0; i < kRepetitions; ++i) {
        exec.push_back(took([&] { ok = finish(start(s, {}, -1, "kivro-bench-exec")) == 0 && ok; }));
        forward.push_back(took([&] { ok = runInfo(s) && ok; }));
    }
    auto median = [](std::vector<double> &v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    f.forwardMs = ok ? median(forward) : failed();
    f.execMs = ok ? median(exec) : failed();
}

/* A serving session: its lock file says so once it listens. */
bool serving(const Scratch &s) {
    for (const auto &entry : fs::directory_iterator(s.runtime / "workplace")) {
        if (entry.path().extension() != ".lock") continue;
        std::FILE *f = std::fopen(entry.path().c_str(), "r");
        char line[64] = {};
        bool says = f != nullptr && std::fgets(line, sizeof line, f) != nullptr &&
                    std::string(line).find("serving") != std::string::npos;
        if (f != nullptr) std::fclose(f);
        if (says) return true;
    }
    return false;
}

Figures measure() {
    Figures f;
    Scratch s;
    if (s.dir.empty() || !fill(s)) {
        std::fprintf(stderr, "kivro-bench: the home of 10,000 folders could not be made\n");
        return f;
    }
    f.oneShotMs = timeInfo(s, kOneShotRepetitions);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return f;
    pid_t session = start(s, {}, pipeFds[0]);
    ::close(pipeFds[0]);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code ec;
    while (!(fs::is_directory(s.runtime / "workplace", ec) && serving(s)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    timeForwardAndExec(s, f);
    ::close(pipeFds[1]);   /* the session's input ends: it quits */
    f.ok = finish(session) == 0 && !std::isnan(f.forwardMs) && !std::isnan(f.oneShotMs) && !std::isnan(f.execMs);
    if (!f.ok) std::fprintf(stderr, "kivro-bench: the forwarded or the one-shot command failed\n");
    return f;
}

const Figures &figures() {
    static Figures f = measure();
    return f;
}

} // namespace

double forwardMs() { return figures().ok ? figures().forwardMs : failed(); }
double oneShotMs() { return figures().ok ? figures().oneShotMs : failed(); }
double forwardRatio() { return figures().ok ? figures().forwardMs / figures().oneShotMs : failed(); }
double execMs() { return figures().ok ? figures().execMs : failed(); }
double forwardExecRatio() { return figures().ok ? figures().forwardMs / figures().execMs : failed(); }

} // namespace bench
