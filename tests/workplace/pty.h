// pty.h: a program run on a pseudo-terminal, as on a person's terminal:
// standard input and output are the terminal (what it echoes shows in the
// output), standard error a pipe of its own.  The terminal's settings and
// the program's stops can be looked at from outside.
#pragma once

#include <chrono>
#include <string>
#include <termios.h>
#include <vector>

#include "process.h"

namespace e2e {

class PtyProcess {
public:
    PtyProcess(const std::vector<std::string> &argv, const Environment &changes);
    ~PtyProcess();
    PtyProcess(const PtyProcess &) = delete;
    PtyProcess &operator=(const PtyProcess &) = delete;

    // Types the text (as one write, so it arrives together).
    void type(const std::string &text);
    // Reads until the output after `from` holds `text` (carriage returns
    // left out); true when it does before the time is up.
    bool waitFor(const std::string &text, size_t from = 0,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The output so far, carriage returns left out.
    std::string output() const;
    size_t outputSize() const { return output().size(); }

    termios settings() const;
    // True once the terminal is raw (no line editing, no echo) or, with
    // raw false, back to line editing and echo.
    bool waitForMode(bool raw, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    void signal(int sig) const;
    int pid() const { return pid_; }
    // Waits for the program to stop (SIGTSTP); true when it did.
    bool waitStopped(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits for the end: the status (128 + the signal when killed), the
    // output and standard error.
    Outcome finish(std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    void pump(int timeoutMs);

    int pid_ = -1;
    int master_ = -1, slave_ = -1, errFd_ = -1;
    std::string out_, err_;
};

}  // namespace e2e
