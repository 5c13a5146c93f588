/*
** loop.cpp: waiting on the page's messages, the signals and the holder's
** descriptor with poll().
*/
#include "loop.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace workplace {

EventLoop::EventLoop() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

EventLoop::~EventLoop() {
    if (signalFd_ >= 0) close(signalFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
}

void EventLoop::post(std::string message) {
    {
        std::lock_guard guard(mutex_);
        messages_.push_back(std::move(message));
    }
    uint64_t one = 1;
    ssize_t ignored = write(wakeFd_, &one, sizeof one);
    (void)ignored;
}

void EventLoop::watch(int fd, std::function<void()> onReadable) {
    watchedFd_ = fd;
    onReadable_ = std::move(onReadable);
}

void EventLoop::requestStop() {
    stopping_ = true;
    post({});   /* wakes a wait */
}

std::optional<std::string> EventLoop::take() {
    std::lock_guard guard(mutex_);
    if (messages_.empty()) return std::nullopt;
    std::string message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

EventLoop::Woken EventLoop::waitEvent(std::string &message, int timeoutMs) {
    return wait(message, false, timeoutMs);
}

EventLoop::Woken EventLoop::waitModal(std::string &message) { return wait(message, true, -1); }

EventLoop::Woken EventLoop::wait(std::string &message, bool modal, int timeoutMs) {
    for (;;) {
        if (stopping_) return Woken::Stop;
        if (auto next = take(); next && !next->empty()) {
            message = std::move(*next);
            return Woken::Message;
        }
        pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}, {-1, POLLIN, 0}};
        nfds_t count = 2;
        if (!modal && watchedFd_ >= 0) fds[count++] = {watchedFd_, POLLIN, 0};
        int n = poll(fds, count, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return Woken::Timeout;
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info;
            while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) stopping_ = true;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t count64;
            ssize_t ignored = read(wakeFd_, &count64, sizeof count64);
            (void)ignored;
        }
        if (count == 3 && (fds[2].revents & (POLLIN | POLLHUP)) && onReadable_) {
            onReadable_();
            return Woken::Watched;
        }
    }
}

} // namespace workplace
