/*
** loop.cpp: waiting on the host's input, the signals and the holder's
** descriptor with poll().
*/
#include "loop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "base/wait.h"

namespace workplace {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kTick{1000};
constexpr std::chrono::milliseconds kLongestPause{1000};

// Milliseconds left until when, as a poll timeout. A time already past gives 0, since a negative
// timeout would make poll wait without end. Less than a millisecond left also gives 0, and the
// caller's loop then goes round until the time has come.
int until(Clock::time_point when) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::max<long long>(ms, 0));
}

} // namespace

EventLoop::EventLoop() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    (void)pthread_sigmask(SIG_BLOCK, &set, nullptr);   // a valid set: never refused
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    giveUp_ = std::make_unique<base::GiveUpOn>(signalFd_);
    nextTick_ = Clock::now() + kTick;
}

EventLoop::~EventLoop() {
    // Goes before the close, since it was built on signalFd_ and must not outlive that descriptor.
    giveUp_.reset();
    /* Only read from: nothing the close could tell. */
    if (signalFd_ >= 0) (void)close(signalFd_);
    if (wakeFd_ >= 0) (void)close(wakeFd_);
}

size_t EventLoop::post(std::string message) {
    size_t waiting;
    {
        std::lock_guard guard(mutex_);
        // The size is counted before the move below empties message; take() subtracts the same
        // amount.
        waiting_ += message.size();
        waiting = waiting_;
        if (onDrained_ && waiting_ > drainedMark_) aboveMark_ = true;
        messages_.push_back(std::move(message));
    }
    // Posts add up in the eventfd's counter and one read clears it, so the queue, not the counter,
    // tells how many messages wait.
    uint64_t one = 1;
    ssize_t ignored = write(wakeFd_, &one, sizeof one);
    (void)ignored;
    return waiting;
}

void EventLoop::onDrained(size_t mark, std::function<void()> call) {
    std::lock_guard guard(mutex_);
    drainedMark_ = mark;
    onDrained_ = std::move(call);
}

void EventLoop::watchInput(int fd) { inputFd_ = fd; }

void EventLoop::watch(int fd, std::function<void()> onReadable) {
    watchedFd_ = fd;
    onReadable_ = std::move(onReadable);
}

void EventLoop::backOff(bool failed) {
    if (!failed) {
        pause_ = std::chrono::milliseconds(0);
        return;
    }
    // Failures in a row give pauses of 10, 20, 40 and so on to 640 ms, then 1000; the inner max
    // lifts the first one from 0.
    pause_ = std::min(kLongestPause, std::max(pause_ * 2, std::chrono::milliseconds(10)));
    pausedUntil_ = Clock::now() + pause_;
}

void EventLoop::everySecond(std::function<void()> tick) { tick_ = std::move(tick); }

void EventLoop::requestStop() {
    stopping_ = true;
    // The empty message only ends a poll: wait() never returns an empty one as Woken::Message.
    post({});   /* wakes a wait */
}

// With a mark of 100, posts of 80 and 60 bytes reach 140 and set aboveMark_; taking the 80 leaves
// 60, which clears it and runs the call once. The call is copied under the lock but runs after it
// is released, so it may itself use post() or onDrained() without deadlock.
std::optional<std::string> EventLoop::take() {
    std::function<void()> drained;
    std::optional<std::string> message;
    {
        std::lock_guard guard(mutex_);
        if (messages_.empty()) return std::nullopt;
        message = std::move(messages_.front());
        messages_.pop_front();
        waiting_ -= message->size();
        if (aboveMark_ && waiting_ <= drainedMark_) {
            aboveMark_ = false;
            drained = onDrained_;
        }
    }
    if (drained) drained();
    return message;
}

void EventLoop::readSignals() {
    signalfd_siginfo info;
    while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) stopping_ = true;
}

void EventLoop::runTick() {
    if (Clock::now() < nextTick_) return;
    // Set before the call, so a wait started inside tick_ does not run it again at once. Counting
    // from now means missed ticks are not made up.
    nextTick_ = Clock::now() + kTick;
    if (tick_) tick_();
}

EventLoop::Woken EventLoop::waitEvent(std::string &message, int timeoutMs) {
    return wait(message, false, timeoutMs);
}

EventLoop::Woken EventLoop::waitModal(std::string &message) { return wait(message, true, -1); }

EventLoop::Woken EventLoop::wait(std::string &message, bool modal, int timeoutMs) {
    auto deadline = timeoutMs >= 0 ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point::max();
    for (;;) {
        runTick();
        if (stopping_) return Woken::Stop;
        if (auto next = take(); next && !next->empty()) {
            message = std::move(*next);
            return Woken::Message;
        }
        pollfd fds[4] = {{wakeFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        nfds_t count = 2;
        int inputAt = -1, watchedAt = -1;
        // nextTick_ bounds each poll to about a second, even when deadline is time_point::max().
        Clock::time_point wake = std::min(deadline, nextTick_);
        if (!modal && inputFd_ >= 0) {
            inputAt = static_cast<int>(count);
            fds[count++] = {inputFd_, POLLIN, 0};
        }
        if (!modal && watchedFd_ >= 0) {
            // A paused descriptor is left out of the poll, as its pending readiness would end each
            // poll at once; the end of the pause bounds the wait instead.
            if (Clock::now() >= pausedUntil_) {
                watchedAt = static_cast<int>(count);
                fds[count++] = {watchedFd_, POLLIN, 0};
            } else {
                wake = std::min(wake, pausedUntil_);
            }
        }
        int n = poll(fds, count, until(wake));
        if (n < 0 && errno == EINTR) continue;
        // A poll that ran out for a tick or a pause is no timeout: the loop goes round.
        if (n == 0 && Clock::now() >= deadline) return Woken::Timeout;
        if (fds[1].revents & POLLIN) readSignals();
        if (fds[0].revents & POLLIN) {
            uint64_t count64;
            ssize_t ignored = read(wakeFd_, &count64, sizeof count64);
            (void)ignored;
        }
        // A stop wins over descriptors that became ready in the same poll.
        if (stopping_) continue;
        if (watchedAt >= 0 && (fds[watchedAt].revents & (POLLIN | POLLHUP)) && onReadable_) {
            onReadable_();
            return Woken::Watched;
        }
        // Any event counts, hang-up and error included, so the caller's own read finds the end.
        if (inputAt >= 0 && fds[inputAt].revents != 0) return Woken::Input;
    }
}

} // namespace workplace
