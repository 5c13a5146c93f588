// pty.cpp: starting a program on a pseudo-terminal and watching it.
#include "pty.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../waits.h"

namespace e2e {
namespace {

// A terminal by default turns each "\n" written to it into "\r\n"; dropping the returns lets tests
// compare plain lines. A return the program wrote itself goes too.
std::string withoutReturns(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out.push_back(c);
    return out;
}

}  // namespace

// Puts the program's input and output on the terminal and its standard error on a pipe, so the two
// can be told apart. The parent keeps the slave side open as well: settings() reads the modes
// through it, and the master does not hang up when the program ends.
PtyProcess::PtyProcess(const std::vector<std::string> &argv, const Environment &changes) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const ExecArrays exec(argv, changes);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::dup2(slave_, 0);
        ::dup2(slave_, 1);
        ::dup2(err[1], 2);
        // The slave is not close-on-exec, so the spare copy is closed by hand, unless its number
        // is already one of the standard three.
        if (slave_ > 2) ::close(slave_);
        // A process group of its own in this session, so that a stop
        // signal stops it; no core file from SIGQUIT.
        ::setpgid(0, 0);
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::execve(exec.args()[0], exec.args(), exec.envp());
        ::_exit(127);
    }
    ::close(err[1]);
    errFd_ = err[0];
    ::signal(SIGPIPE, SIG_IGN);
}

PtyProcess::~PtyProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, errFd_})
        if (fd >= 0) ::close(fd);
}

// Text goes in at the master side, as from a keyboard, and passes through the terminal's current
// mode.
void PtyProcess::type(const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(master_, text.data() + done, text.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
        // Takes the echo and any answer without waiting, so they do not pile up in the terminal
        // between writes.
        pump(0);
    }
}

void PtyProcess::pump(int timeoutMs) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    char buffer[4096];
    if (fds[0].revents & POLLIN) {
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) out_.append(buffer, static_cast<size_t>(n));
    }
    // Any event counts here, not just POLLIN: a pipe whose writers are gone may report only a
    // hangup, and the read returning 0 is what closes it.
    if (fds[1].revents && errFd_ >= 0) {
        ssize_t n = ::read(errFd_, buffer, sizeof buffer);
        if (n > 0) err_.append(buffer, static_cast<size_t>(n));
        else if (n == 0) {
            ::close(errFd_);
            errFd_ = -1;
        }
    }
}

std::string PtyProcess::output() const { return withoutReturns(out_); }

// `from` is an offset into output(), with the returns already removed, not into the raw text.
// Passing output().size() taken before typing makes only later text match.
bool PtyProcess::waitFor(const std::string &text, size_t from, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Stripped anew on each turn, because pump() appends to the raw text.
        std::string seen = output();
        if (seen.size() > from && seen.find(text, from) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        pump(20);
    }
}

termios PtyProcess::settings() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
}

// Raw means line editing and echo both off, the other mode both on; with only one of them set,
// neither wait succeeds. Nothing is read from the program meanwhile.
bool PtyProcess::waitForMode(bool raw, std::chrono::milliseconds limit) const {
    return testwait::eventually([&] {
        tcflag_t lflag = settings().c_lflag;
        return (lflag & (ICANON | ECHO)) == (raw ? 0 : (ICANON | ECHO));
    }, limit);
}

void PtyProcess::signal(int sig) const { ::kill(pid_, sig); }

bool PtyProcess::waitStopped(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // WUNTRACED makes waitpid report a stopped child too, and WNOHANG keeps it from blocking,
        // so output is still read between looks.
        pid_t got = ::waitpid(pid_, &status, WUNTRACED | WNOHANG);
        if (got == pid_ && WIFSTOPPED(status)) return true;
        if (got == pid_ || std::chrono::steady_clock::now() >= until) return false;
        pump(20);
    }
}

// Nothing is closed or sent to make the program leave: it must already be on its way out, or it is
// killed at the limit and the status is 128 + 9 = 137. As the slave stays open here, the terminal
// never shows an end, so its remaining output is taken in a few short reads, while standard error
// is read until its pipe closes.
Outcome PtyProcess::finish(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got == pid_) break;
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        // Reading while waiting matters: a program blocked on a full terminal or pipe could not
        // exit.
        pump(20);
    }
    // Already reaped, so the destructor must not signal this pid, which the system may have given
    // to another process.
    pid_ = -1;
    // What it wrote before it ended is still in the terminal and the pipe.
    for (int i = 0; i < 5; ++i) pump(10);
    while (errFd_ >= 0) pump(100);
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = output();
    o.err = err_;
    return o;
}

}  // namespace e2e
