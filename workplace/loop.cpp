/*
** loop.cpp: waiting on the host's input, the signals and the holder's
** descriptor with poll().
*/
#include "loop.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <utility>
#include <vector>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "base/wait.h"

namespace workplace {
namespace {

constexpr std::chrono::milliseconds kTick{1000};
constexpr std::chrono::milliseconds kLongestPause{1000};

int until(std::chrono::steady_clock::time_point when) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - std::chrono::steady_clock::now()).count();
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
    assert(watches_.empty() && "every watch ends before its loop");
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

EventLoop::Watch::Watch(Watch &&other) noexcept
    : loop_(std::exchange(other.loop_, nullptr)), id_(std::exchange(other.id_, 0)) {}

EventLoop::Watch &EventLoop::Watch::operator=(Watch &&other) noexcept {
    if (this != &other) {
        reset();
        loop_ = std::exchange(other.loop_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void EventLoop::Watch::reset() {
    if (loop_ != nullptr) loop_->unwatch(id_);
    loop_ = nullptr;
}

void EventLoop::Watch::backOff(bool failed) {
    if (loop_ != nullptr) loop_->backOff(id_, failed);
}

EventLoop::Watch EventLoop::watch(int fd, When when, std::function<void()> onReadable,
                                  std::function<void()> onInvalid) {
    assert(fd >= 0 && onReadable);
    std::uint64_t id = nextWatch_++;
    watches_.emplace(id, Watched{fd, when, std::move(onReadable), std::move(onInvalid)});
    return Watch(this, id);
}

void EventLoop::backOff(std::uint64_t id, bool failed) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    Watched &w = it->second;
    if (!failed) {
        w.pause = std::chrono::milliseconds(0);
        return;
    }
    w.pause = std::min(kLongestPause, std::max(w.pause * 2, std::chrono::milliseconds(10)));
    w.pausedUntil = Clock::now() + w.pause;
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

EventLoop::Woken EventLoop::waitModal(std::string &message, int timeoutMs) { return wait(message, true, timeoutMs); }

EventLoop::Woken EventLoop::wait(std::string &message, bool modal, int timeoutMs) {
    auto deadline = timeoutMs >= 0 ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point::max();
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;   /* the watch of each descriptor after the first three */
    for (;;) {
        runTick();
        if (stopping_) return Woken::Stop;
        if (auto next = take(); next && !next->empty()) {
            message = std::move(*next);
            return Woken::Message;
        }
        fds.assign({{wakeFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}, {modal ? -1 : inputFd_, POLLIN, 0}});
        ids.clear();
        Clock::time_point wake = std::min(deadline, nextTick_);
        Clock::time_point now = Clock::now();
        for (const auto &[id, w] : watches_) {
            if (w.invalid || (modal && w.when != When::AlsoInModal)) continue;
            if (now < w.pausedUntil) {
                wake = std::min(wake, w.pausedUntil);
                continue;
            }
            fds.push_back({w.fd, POLLIN, 0});
            ids.push_back(id);
        }
        int n = poll(fds.data(), fds.size(), until(wake));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && Clock::now() >= deadline) return Woken::Timeout;
        if (fds[1].revents & POLLIN) readSignals();
        if (fds[0].revents & POLLIN) {
            uint64_t count64;
            ssize_t ignored = read(wakeFd_, &count64, sizeof count64);
            (void)ignored;
        }
        if (stopping_) continue;
        /* A call may end any watch, its own too: each is looked up again
        ** and its call copied before it runs. */
        bool called = false;
        for (size_t i = 0; i < ids.size(); ++i) {
            short revents = fds[3 + i].revents;
            auto it = watches_.find(ids[i]);
            if (revents == 0 || it == watches_.end()) continue;
            std::function<void()> call;
            if (revents & POLLNVAL) {
                /* Never polled again: its owner watches again or stops. */
                it->second.invalid = true;
                call = it->second.onInvalid;
            } else {
                call = it->second.onReadable;
            }
            if (call) call();
            called = true;
        }
        if (called) return Woken::Watched;
        if (fds[2].revents != 0) return Woken::Input;
    }
}

} // namespace workplace
