/*
** loop.h: the one event loop of the host, on the shell's thread.  It waits
** for the host's input (the browser desktop's page messages, handed over
** by the server's thread with post(), or the session's standard input),
** for SIGINT, SIGTERM and SIGHUP, and for the descriptors that are
** watched (the home's socket and the commands arriving on it).  About
** once a second it runs the tick (the holder's check of its hold on the
** home), inside modal loops too.
**
** The two waits differ on purpose: between events everything is watched;
** inside a modal dialog or message box the page, the signals, the tick and
** the watches made for modal loops too (the home's socket, whose commands
** are answered at once: serving.h says how) are.  The session's input is
** read between events only.
**
** A watch is owned with the descriptor it watches (Watch ends it when it
** goes).  A descriptor that becomes invalid (closed under its watch) is
** never polled again: its watch's onInvalid is called once, and its owner
** watches again or stops.
**
** While the loop lives its signal descriptor ends every wait of base/wait.h
** on this thread: a dialog or a command's output that waits on a terminal
** or pipe gives up when an ending signal comes.
*/
#ifndef WORKPLACE_LOOP_H
#define WORKPLACE_LOOP_H

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace base {
class GiveUpOn;
}

namespace workplace {

class EventLoop {
public:
    /* Blocks SIGINT, SIGTERM and SIGHUP in this thread and every thread
    ** started after it, so that they arrive here as events. */
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop &) = delete;
    EventLoop &operator=(const EventLoop &) = delete;

    /* From any thread: a message of the page.  Returns the bytes of the
    ** messages that wait, this one included. */
    size_t post(std::string message);
    /* `call` runs on the shell's thread once what waits has fallen to
    ** `mark` bytes or below after a post found more: the poster may read
    ** its source again. */
    void onDrained(size_t mark, std::function<void()> call);
    /* The session's input: Woken::Input whenever fd is readable (or at its
    ** end), between events only.  -1 stops watching. */
    void watchInput(int fd);

    /* One descriptor watched; the watch ends when this goes, so whoever
    ** owns the descriptor owns this beside it. */
    class Watch {
    public:
        Watch() = default;
        Watch(Watch &&other) noexcept;
        Watch &operator=(Watch &&other) noexcept;
        ~Watch() { reset(); }
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

        void reset();
        explicit operator bool() const { return loop_ != nullptr; }
        /* Called by onReadable when taking failed (accept: too many open
        ** files): the descriptor is left alone for a while, longer each
        ** time up to a second, until backOff(false) after one that
        ** worked. */
        void backOff(bool failed = true);

    private:
        friend class EventLoop;
        Watch(EventLoop *loop, std::uint64_t id) : loop_(loop), id_(id) {}
        EventLoop *loop_ = nullptr;
        std::uint64_t id_ = 0;
    };
    enum class When { BetweenEvents, AlsoInModal };
    /* `onReadable` runs on the shell's thread whenever `fd` is readable
    ** (or hung up), as `when` says; `onInvalid` once when fd is no open
    ** descriptor any more, after which it is not watched. */
    [[nodiscard]] Watch watch(int fd, When when, std::function<void()> onReadable,
                              std::function<void()> onInvalid = {});
    /* Runs about once a second while the loop waits. */
    void everySecond(std::function<void()> tick);

    enum class Woken { Message, Input, Watched, Stop, Timeout };
    /* Between events: the next page message (in `message`), Input, or
    ** Watched once a watched descriptor's call has run.  A timeout below 0
    ** waits without end. */
    Woken waitEvent(std::string &message, int timeoutMs = -1);
    /* Inside a modal dialog: the page, the signals, and the watches made
    ** for modal loops too (Watched once one's call has run). */
    Woken waitModal(std::string &message, int timeoutMs = -1);

    bool stopping() const { return stopping_; }
    /* Ends the loop as a signal does. */
    void requestStop();

private:
    using Clock = std::chrono::steady_clock;
    struct Watched {
        int fd;
        When when;
        std::function<void()> onReadable, onInvalid;
        bool invalid = false;
        Clock::time_point pausedUntil{};
        std::chrono::milliseconds pause{0};
    };

    Woken wait(std::string &message, bool modal, int timeoutMs);
    std::optional<std::string> take();
    void readSignals();
    void runTick();
    void unwatch(std::uint64_t id) { watches_.erase(id); }
    void backOff(std::uint64_t id, bool failed);

    std::mutex mutex_;
    std::deque<std::string> messages_;
    size_t waiting_ = 0;          /* bytes in messages_ */
    size_t drainedMark_ = 0;
    bool aboveMark_ = false;
    std::function<void()> onDrained_;
    int wakeFd_ = -1;      /* eventfd: a message is waiting */
    int signalFd_ = -1;
    int inputFd_ = -1;
    std::map<std::uint64_t, Watched> watches_;   /* shell's thread only */
    std::uint64_t nextWatch_ = 1;
    std::function<void()> tick_;
    Clock::time_point nextTick_;
    std::unique_ptr<base::GiveUpOn> giveUp_;
    bool stopping_ = false;
};

} // namespace workplace

#endif /* WORKPLACE_LOOP_H */
