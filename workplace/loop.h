/*
** loop.h: the one event loop of the host, on the shell's thread.  It waits
** for the host's input (the browser desktop's page messages, handed over
** by the server's thread with post(), or the session's standard input),
** for SIGINT, SIGTERM and SIGHUP, and for one more descriptor that a
** holder of the home watches: a script's command waiting to be served.
** About once a second it runs the holder's check of its hold on the home.
**
** The two waits differ on purpose: between events everything is watched;
** inside a modal dialog or message box only the page, the signals and the
** check are, so a script's command never runs in the middle of a dialog.
**
** While the loop lives its signal descriptor ends every wait of base/wait.h
** on this thread: a dialog or a command's output that waits on a terminal
** or pipe gives up when an ending signal comes.
*/
#ifndef WORKPLACE_LOOP_H
#define WORKPLACE_LOOP_H

#include <chrono>
#include <deque>
#include <functional>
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

    /* The holder's spot: `onReadable` runs on the shell's thread whenever
    ** `fd` is readable, between events only.  One descriptor; -1 stops
    ** watching. */
    void watch(int fd, std::function<void()> onReadable);
    /* Called by onReadable when taking failed (accept: too many open
    ** files): the descriptor is left alone for a while, longer each time
    ** up to a second, until backOff(false) after one that worked. */
    void backOff(bool failed = true);
    /* Runs about once a second while the loop waits. */
    void everySecond(std::function<void()> tick);

    enum class Woken { Message, Input, Watched, Stop, Timeout };
    /* Between events: the next page message (in `message`), Input, or
    ** Watched once the watched descriptor's call has run.  A timeout
    ** below 0 waits without end. */
    Woken waitEvent(std::string &message, int timeoutMs = -1);
    /* Inside a modal dialog: the page and the signals only. */
    Woken waitModal(std::string &message);

    bool stopping() const { return stopping_; }
    /* Ends the loop as a signal does. */
    void requestStop();

private:
    Woken wait(std::string &message, bool modal, int timeoutMs);
    std::optional<std::string> take();
    void readSignals();
    void runTick();

    std::mutex mutex_;
    std::deque<std::string> messages_;
    size_t waiting_ = 0;          /* bytes in messages_ */
    size_t drainedMark_ = 0;
    bool aboveMark_ = false;
    std::function<void()> onDrained_;
    int wakeFd_ = -1;      /* eventfd: a message is waiting */
    int signalFd_ = -1;
    int inputFd_ = -1;
    int watchedFd_ = -1;
    std::function<void()> onReadable_;
    std::function<void()> tick_;
    std::chrono::steady_clock::time_point nextTick_;
    std::chrono::steady_clock::time_point pausedUntil_;
    std::chrono::milliseconds pause_{0};
    std::unique_ptr<base::GiveUpOn> giveUp_;
    bool stopping_ = false;
};

} // namespace workplace

#endif /* WORKPLACE_LOOP_H */
