/*
** loop.h: the event loop of the browser desktop on the shell's thread.  It
** waits for what the page said (handed over by the server's thread), for
** SIGINT and SIGTERM, and for one more descriptor that a holder of the
** home may watch: a script's command waiting to be served.
**
** The two waits differ on purpose: between events everything is watched;
** inside a modal dialog or message box only the page and the signals are,
** so a script's command never runs in the middle of a dialog.
*/
#ifndef WORKPLACE_LOOP_H
#define WORKPLACE_LOOP_H

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace workplace {

class EventLoop {
public:
    /* Blocks SIGINT and SIGTERM in this thread and every thread started
    ** after it, so that they arrive here as events. */
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop &) = delete;
    EventLoop &operator=(const EventLoop &) = delete;

    /* From any thread: a message of the page. */
    void post(std::string message);

    /* The holder's spot: `onReadable` runs on the shell's thread whenever
    ** `fd` is readable, between events only.  One descriptor; -1 stops
    ** watching. */
    void watch(int fd, std::function<void()> onReadable);

    enum class Woken { Message, Watched, Stop, Timeout };
    /* Between events: the next page message (in `message`), or Watched
    ** once the watched descriptor's call has run.  A timeout below 0
    ** waits without end. */
    Woken waitEvent(std::string &message, int timeoutMs = -1);
    /* Inside a modal dialog: the page and the signals only. */
    Woken waitModal(std::string &message);

    bool stopping() const { return stopping_; }
    /* Ends the loop as a signal does. */
    void requestStop();

private:
    Woken wait(std::string &message, bool modal, int timeoutMs);
    std::optional<std::string> take();

    std::mutex mutex_;
    std::deque<std::string> messages_;
    int wakeFd_ = -1;      /* eventfd: a message is waiting */
    int signalFd_ = -1;
    int watchedFd_ = -1;
    std::function<void()> onReadable_;
    bool stopping_ = false;
};

} // namespace workplace

#endif /* WORKPLACE_LOOP_H */
