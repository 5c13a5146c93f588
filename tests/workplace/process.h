// process.h: the built programs run as processes, the way a person or a
// script runs them: arguments, an environment of their own, standard input
// fed through a pipe, standard output and standard error caught apart.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Outcome {
    int status = -1;   // the exit status; 128 + the signal when killed
    std::string out;
    std::string err;
};

using Environment = std::map<std::string, std::string>;

// The environment of this process with `changes` made: a value replaces
// the variable, an empty value removes it.
std::vector<std::string> environmentWith(const Environment &changes);

// The argument and environment arrays execve takes, with `changes` made to
// this process's environment; the strings live as long as this does.
class ExecArrays {
public:
    ExecArrays(const std::vector<std::string> &argv, const Environment &changes);
    ExecArrays(const ExecArrays &) = delete;
    ExecArrays &operator=(const ExecArrays &) = delete;
    char *const *args() const { return args_.data(); }
    char *const *envp() const { return envp_.data(); }

private:
    std::vector<std::string> argv_, env_;
    std::vector<char *> args_, envp_;
};

// A running program.  Its standard input stays open until closeInput().
class Process {
public:
    Process(const std::vector<std::string> &argv, const Environment &changes);
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    void write(const std::string &text);
    void closeInput();
    // Reads until standard output holds `text` (true) or the time is up.
    bool waitForOutput(const std::string &text, std::chrono::milliseconds limit);
    // The same for standard error.
    bool waitForError(const std::string &text, std::chrono::milliseconds limit);
    // Reads what it writes until it has ended, its input left open; true
    // when it ended before the time was up.
    bool waitEnded(std::chrono::milliseconds limit);
    // Closes standard input, reads everything, waits for the end.
    Outcome finish();
    const std::string &outSoFar() const { return out_; }
    const std::string &errSoFar() const { return err_; }
    int pid() const { return pid_; }

private:
    void pump(int timeoutMs);
    // Reads until `caught` (read from fd, which closes at its end) holds text.
    bool waitFor(const std::string &caught, const int &fd, const std::string &text, std::chrono::milliseconds limit);

    int pid_ = -1;
    int in_ = -1, outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
};

// Runs a program to its end with `input` on its standard input.
Outcome run(const std::vector<std::string> &argv, const std::string &input, const Environment &changes);

// Every regular file below dir, read whole.
std::map<std::string, std::string> filesBelow(const std::string &dir);

}  // namespace e2e
