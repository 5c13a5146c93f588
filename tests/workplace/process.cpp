// process.cpp: starting programs with pipes and reading what they write.
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program as a child process with a pipe on each standard stream and gathers its two
// outputs in separate strings. Reading happens only inside the calls: write, the wait methods and
// finish poll the pipes and append what has come, and a descriptor set to -1 marks a stream that
// has ended. A caller may write and wait in turn, and finish comes last because it reaps the child
// and hands the gathered text over.
extern char **environ;

namespace e2e {
namespace {

// Close-on-exec keeps the parent's pipe ends out of the program: holding the write end of its own
// input, it would never see that input end. The copies dup2 makes do not carry the flag.
void pipeOrThrow(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

// Appends what the descriptor has; false once it is at its end.
bool drain(int fd, std::string &into) {
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // An interrupted or empty read is not the end, so the caller keeps the descriptor; end of file
    // (0) and other errors give false, and the caller closes it.
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

std::vector<std::string> environmentWith(const Environment &changes) {
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // Every changed name is left out here, so a replaced variable cannot appear twice. With
        // {A=1, B=""}, the old A and B are both dropped and only "A=1" is added below.
        if (!changes.contains(name)) env.push_back(entry);
    }
    for (const auto &[name, value] : changes)
        if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

ExecArrays::ExecArrays(const std::vector<std::string> &argv, const Environment &changes)
    : argv_(argv), env_(environmentWith(changes)) {
    // Pointers are taken only once the string vectors are complete; growing them later could move
    // the strings and leave the pointers dangling.
    for (auto &a : argv_) args_.push_back(a.data());
    args_.push_back(nullptr);
    for (auto &e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
}

Process::Process(const std::vector<std::string> &argv, const Environment &changes) {
    int in[2], out[2], err[2];
    pipeOrThrow(in);
    pipeOrThrow(out);
    pipeOrThrow(err);
    // Built before the fork, so the child allocates nothing and goes straight to execve. That call
    // searches no PATH, so argv[0] has to be a path; if it fails, the child exits with 127.
    const ExecArrays exec(argv, changes);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::setsid();   // no controlling terminal: nothing rings or reads a tty
        ::execve(exec.args()[0], exec.args(), exec.envp());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    outFd_ = out[0];
    errFd_ = err[0];
    ::signal(SIGPIPE, SIG_IGN);
}

Process::~Process() {
    // A pid still set means finish() has not reaped the child, so it is killed and waited for here
    // and leaves no zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, outFd_, errFd_})
        if (fd >= 0) ::close(fd);
}

void Process::write(const std::string &text) {
    size_t done = 0;
    while (done < text.size() && in_ >= 0) {
        // Both outputs are polled along with the input, so what the program prints while it is
        // being fed is collected too. poll skips negative descriptors, so a closed stream needs no
        // special case.
        pollfd fds[3] = {{in_, POLLOUT, 0}, {outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        if (::poll(fds, 3, 1000) < 0 && errno != EINTR) break;
        if (fds[1].revents && outFd_ >= 0 && !drain(outFd_, out_)) { ::close(outFd_); outFd_ = -1; }
        if (fds[2].revents && errFd_ >= 0 && !drain(errFd_, err_)) { ::close(errFd_); errFd_ = -1; }
        if (fds[0].revents & POLLOUT) {
            ssize_t n = ::write(in_, text.data() + done, text.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
        } else if (fds[0].revents & (POLLERR | POLLHUP)) {
            // The program no longer reads its input; the rest of the text is dropped without an
            // error.
            break;
        }
    }
}

void Process::closeInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

// One poll and at most one read of each stream. With both streams closed it merely sleeps for the
// timeout, which still paces waitEnded().
void Process::pump(int timeoutMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    if (fds[0].revents && outFd_ >= 0 && !drain(outFd_, out_)) { ::close(outFd_); outFd_ = -1; }
    if (fds[1].revents && errFd_ >= 0 && !drain(errFd_, err_)) { ::close(errFd_); errFd_ = -1; }
}

bool Process::waitForOutput(const std::string &text, std::chrono::milliseconds limit) {
    return waitFor(out_, outFd_, text, limit);
}

bool Process::waitForError(const std::string &text, std::chrono::milliseconds limit) {
    return waitFor(err_, errFd_, text, limit);
}

// `caught` and `fd` refer to members that pump() changes, so each turn sees fresh values. The
// search covers everything caught so far, so text that came before the call counts, even after the
// stream has closed.
bool Process::waitFor(const std::string &caught, const int &fd, const std::string &text,
                      std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (caught.find(text) == std::string::npos) {
        if (fd < 0 || std::chrono::steady_clock::now() >= until) return false;
        pump(50);
    }
    return true;
}

bool Process::waitEnded(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the ended child to be reaped, so finish() can still get its status. While
        // it runs, waitid also returns 0 but si_pid stays 0, hence the second test.
        if (::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        pump(20);
    }
}

// The input is closed first, so a program that reads to the end of its input can stop. Both
// outputs are read to their end before waitpid, since a child blocked on a full pipe would never
// exit. There is no time limit.
Outcome Process::finish() {
    closeInput();
    while (outFd_ >= 0 || errFd_ >= 0) pump(1000);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    Outcome o;
    // A program ended by SIGTERM (15) gives 143.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = std::move(out_);
    o.err = std::move(err_);
    return o;
}

Outcome run(const std::vector<std::string> &argv, const std::string &input, const Environment &changes) {
    Process p(argv, changes);
    p.write(input);
    return p.finish();
}

// Keys are paths that begin with `dir` as given, so two results for the same folder compare
// directly. Empty directories leave no trace, and a missing `dir` throws.
std::map<std::string, std::string> filesBelow(const std::string &dir) {
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().string()] = bytes.str();
    }
    return files;
}

}  // namespace e2e
