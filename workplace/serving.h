/*
** serving.h: the holder of the home on the host's event loop.  The
** commands and platform calls started beside the host are taken between
** events only, and only when the shell may serve (never inside a dialog);
** a command runs on the host's shell as a one-shot run would run it, its
** connection watched all the while, so that a client that hangs up or
** cancels ends it at once.  About once a second, and before each command,
** the holder checks its hold on the home; when the home or its lock is
** lost the host is told and stops.  A failing accept (too many open
** files) is told once and backed off.  The session and the browser
** desktop both serve through this.
*/
#ifndef WORKPLACE_SERVING_H
#define WORKPLACE_SERVING_H

#include <string>

namespace hold {
class Holder;
class Incoming;
} // namespace hold

namespace workplace {

class EventLoop;
class Host;

class Serving {
public:
    Serving(Host &host, hold::Holder &holder, EventLoop &loop);
    ~Serving();
    Serving(const Serving &) = delete;
    Serving &operator=(const Serving &) = delete;

    /* True once the holder lost its home: the host stops, with status 2. */
    bool lost() const { return lost_; }

private:
    void takeOne();
    void serve(hold::Incoming &incoming);
    void check();
    void lose(const std::string &why);
    void watch();

    Host &host_;
    hold::Holder &holder_;
    EventLoop &loop_;
    bool lost_ = false;
    bool acceptFailing_ = false;
};

} // namespace workplace

#endif /* WORKPLACE_SERVING_H */
