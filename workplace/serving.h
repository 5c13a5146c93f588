/*
** serving.h: the holder of the home on the host's event loop.  The
** connections on the home's socket are read as their bytes come, on the
** loop, so no silent or slow one keeps a command waiting; one that has not
** handed its request over within its deadline is dropped, and so is the
** oldest when too many arrive at once.  A whole request runs when the
** shell may serve (between events); inside a modal dialog it is answered
** at once: a command that only reads (list, info, classes, address, cat) runs,
** anything else (every platform call too) is refused, "a dialog is open
** on the desktop".  A command runs on the host's shell as a one-shot run
** would run it, its connection watched all the while, so that a client
** that hangs up or cancels ends it at once.  About once a second, and
** before each command, the holder checks its hold on the home; when the
** home or its lock is lost the host is told and stops.  A failing accept
** (too many open files) is told once and backed off.  The session and the
** browser desktop both serve through this.
*/
#ifndef WORKPLACE_SERVING_H
#define WORKPLACE_SERVING_H

#include <list>
#include <string>

#include "hold/holder.h"
#include "loop.h"

namespace workplace {

class Host;

class Serving {
public:
    Serving(Host &host, hold::Holder &holder, EventLoop &loop);
    ~Serving();
    Serving(const Serving &) = delete;
    Serving &operator=(const Serving &) = delete;

    /* True once the holder lost its home: the host stops, with status 2. */
    bool lost() const { return lost_; }

    /* What a dialog open on the desktop leaves a forwarded command with. */
    static constexpr const char *kDialogOpen = "a dialog is open on the desktop";

private:
    /* A connection whose request is still coming, with its watch. */
    struct Pending {
        hold::Arriving arriving;
        EventLoop::Watch watch;
    };

    void acceptOne();
    void readFrom(std::list<Pending>::iterator pending);
    void dropLate();
    void answer(hold::Incoming &incoming);
    void serve(hold::Incoming &incoming);
    /* The hold checked (keep); a socket made again is watched. */
    base::Status keep();
    void check();
    void lose(const std::string &why);
    void watch();
    void listenerInvalid();

    Host &host_;
    hold::Holder &holder_;
    EventLoop &loop_;
    EventLoop::Watch listening_;   /* holder_.listenFd() */
    int watchedFd_ = -1;
    std::list<Pending> pending_;
    bool lost_ = false;
    bool acceptFailing_ = false;
};

} // namespace workplace

#endif /* WORKPLACE_SERVING_H */
