/*
** wait.cpp: poll(2) on a descriptor and the give-up descriptors together.
*/
#include "base/wait.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <vector>

namespace base {
namespace {

// Blocks a thread on one descriptor while watching a per-thread list of others that tell it to
// stop. GiveUpOn objects add and remove the list's entries, waitFor polls them beside the wanted
// descriptor, and the read and write loops wait before each system call, turning a give-up into
// end of input or EPIPE.
thread_local std::vector<int> tGiveUp;

/* What one write may carry so that poll's "writable" is enough room: a
** pipe has a page free, a terminal at least its wake-up margin; a file
** takes anything. */
std::size_t pieceFor(int fd, std::size_t size) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return std::min<std::size_t>(size, PIPE_BUF);
    if (S_ISREG(st.st_mode)) return size;
    // 600 bytes for a terminal go out as 256, 256 and 88 if each write is complete.
    return std::min<std::size_t>(size, S_ISCHR(st.st_mode) ? 256 : PIPE_BUF);
}

} // namespace

GiveUpOn::GiveUpOn(int fd) : fd_(fd) {
    if (fd_ >= 0) tGiveUp.push_back(fd_);
}

GiveUpOn::~GiveUpOn() {
    if (fd_ < 0) return;
    // Searched from the back, so nested objects naming the same descriptor each remove one entry,
    // the newest first.
    auto at = std::find(tGiveUp.rbegin(), tGiveUp.rend(), fd_);
    assert(at != tGiveUp.rend());
    tGiveUp.erase(std::next(at).base());
}

bool givingUp() {
    for (int fd : tGiveUp) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && p.revents != 0) return true;
    }
    return false;
}

Wait waitFor(int fd, short events, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so a signal does not restart the time: 500 ms interrupted after 200 polls again
    // for about 300.
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::vector<pollfd> fds;
    fds.reserve(1 + tGiveUp.size());
    fds.push_back({fd, events, 0});
    for (int g : tGiveUp) fds.push_back({g, POLLIN, 0});
    for (;;) {
        int left = -1;
        if (timeoutMs >= 0) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            left = static_cast<int>(std::max<long long>(ms, 0));
        }
        int n = ::poll(fds.data(), fds.size(), left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Wait::Ready;   /* the call that follows tells the error */
        if (n == 0) return Wait::TimedOut;
        // Checked before fd's own events, so giving up wins when both are ready.
        for (std::size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents != 0) return Wait::GaveUp;
        return Wait::Ready;
    }
}

ssize_t readWaiting(int fd, void *buffer, std::size_t size) {
    for (;;) {
        if (waitFor(fd, POLLIN) == Wait::GaveUp) return 0;
        ssize_t n = ::read(fd, buffer, size);
        // EAGAIN can come from a descriptor that another program made non-blocking; waiting again
        // avoids a busy loop.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return n;
    }
}

bool writeWaiting(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        if (waitFor(fd, POLLOUT) == Wait::GaveUp) {
            errno = EPIPE;
            return false;
        }
        ssize_t n = ::write(fd, data, pieceFor(fd, size));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // A write of 0 sets no errno, but callers read it after false.
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace base
