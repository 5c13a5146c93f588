// terminal.cpp: the terminal's settings given back on every way out.  The
// signal handlers use only calls that are safe in a handler (tcgetattr,
// tcsetattr, sigaction, sigprocmask, raise).
#include "pm/front/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace pm {
namespace {

int g_fd = -1;
termios g_given{};

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// In a handler and at exit nothing is left to tell when the terminal refuses.
void giveBack() { (void)tcsetattr(g_fd, TCSANOW, &g_given); }

// The handler is reset as it runs and the signal not held back, so that
// raising it again ends the program as the signal's default does.
void onEnding(int sig) {
    giveBack();
    std::raise(sig);
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    (void)sigaction(sig, &action, nullptr);   // a valid signal and handler: never refused
}

// Stops with the terminal as it was given, and takes up the settings in
// force before once the program continues.
void onStop(int) {
    int savedErrno = errno;
    termios current{};
    bool known = tcgetattr(g_fd, &current) == 0;
    giveBack();
    install(SIGTSTP, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    (void)sigprocmask(SIG_UNBLOCK, &stop, nullptr);   // a valid set: never refused
    std::raise(SIGTSTP);   // stopped here until SIGCONT
    (void)sigprocmask(SIG_BLOCK, &stop, nullptr);
    install(SIGTSTP, onStop, SA_RESTART);
    if (known) (void)tcsetattr(g_fd, TCSANOW, &current);   // in a handler: nothing to tell
    errno = savedErrno;
}

bool ignored(int sig) {
    struct sigaction old{};
    return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

void keepTerminal(int fd) {
    if (g_fd >= 0 || isatty(fd) != 1 || tcgetattr(fd, &g_given) != 0) return;
    g_fd = fd;
    std::atexit(giveBack);
    for (int sig : kEnding)
        if (!ignored(sig)) install(sig, onEnding, SA_RESETHAND | SA_NODEFER);
    if (!ignored(SIGTSTP)) install(SIGTSTP, onStop, SA_RESTART);
}

}  // namespace pm
