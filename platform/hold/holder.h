/*
** holder.h: a long-running front end (the interactive session, a desktop)
** holds its home and takes the commands started beside it.  Such a
** command does not open the home: it connects to the holder's socket and
** hands over its words, its run-shaping settings, its working directory
** and its standard input, output and error (reach.h is its side).
**
** This is the transport alone: what a request carries, who may send one,
** and the holder's hold on its home.  What runs and when (never inside a
** dialog; the table of platform calls) is the host's and the shell's.
**
**     hold::Record other;
**     auto holder = hold::Holder::serve(homeDir, hold::Role::Session, &other);
**     if (!holder) complain(holder.message());        // names who holds the home
**     if (!*holder) ... `other`, a session or desktop, holds it ...
**     the locks, then the socket, are this process's:
**     ... start the shell on the home: ShellHome::open shares the lock ...
**     in the host's loop, watch holder->listenFd(); when it is readable:
**         auto arriving = holder->accept();            // error: accept failed, back off
**         watch (*arriving)->fd(); each time it is readable:
**             if ((*arriving)->read() == Arriving::Step::Ready) the request
**             is whole: Incoming incoming = (*arriving)->incoming();
**         drop one that is still arriving at its deadline();
**     and when the shell may serve it:
**         if (incoming.start())                        // false: the client gave up
**             run it (scope.h puts its descriptors in place), watching
**             incoming.hangupFd(), then incoming.end(status);
**     about once a second: holder->keep(), which stops the host when the
**     home or its locks were lost.
**
** A peer of another user is refused, and so is a client of another
** version and a request that cannot be taken, with the reason.  No
** connection is waited on until its request is whole: any number of
** silent or slow ones keep no command waiting.  Everything happens on the
** calling thread.
*/
#ifndef HOLD_HOLDER_H
#define HOLD_HOLDER_H

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "hold/fd.h"
#include "hold/homelock.h"
#include "hold/wire.h"

namespace hold {

/* One request taken from the socket. */
class Incoming {
public:
    Incoming(UniqueFd sock, Request request) : sock_(std::move(sock)), request_(std::move(request)) {}
    ~Incoming();
    Incoming(Incoming &&) = default;
    Incoming(const Incoming &) = delete;
    Incoming &operator=(const Incoming &) = delete;

    Request &request() { return request_; }
    /* Tells the client that the holder starts on it and takes its
    ** go-ahead with its descriptors.  False when the client gave up
    ** (nothing may run) or its descriptors could not be taken (refused
    ** with the reason). */
    bool start();
    /* Readable once the client hung up or asked to cancel. */
    int hangupFd() const { return sock_.get(); }
    /* Nothing ran: the client is told why. */
    void refuse(std::string_view why);
    /* The status goes back; the command's descriptors are closed first, so
    ** that its reader sees the end of its output. */
    void end(int status);

private:
    UniqueFd sock_;
    Request request_;
    bool answered_ = false;
};

/* A connection whose request is still coming. */
class Arriving {
public:
    Arriving(UniqueFd sock, Role role);
    Arriving(Arriving &&) = default;

    int fd() const { return sock_.get(); }
    /* How long a connection may take to hand its request over. */
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }

    enum class Step { More, Ready, Refused };
    /* Reads what has come, without waiting.  Refused: the client was told
    ** why, and nothing more comes of it. */
    Step read();
    /* The request, once read() said Ready. */
    Incoming incoming();
    /* Told why, at its deadline or when too many arrive. */
    void refuse(std::string_view why);

private:
    UniqueFd sock_;
    std::unique_ptr<RequestReader> reader_;
    std::chrono::steady_clock::time_point deadline_;
};

class Holder {
public:
    /* Takes the home's locks (waiting up to kWait while a one-shot run
    ** holds it) and listens on the home's socket, as the role says.  With
    ** servedBy, a session or desktop that holds the home is not waited
    ** for: null, and servedBy what its lock says. */
    static base::Result<std::unique_ptr<Holder>> serve(const std::filesystem::path &homeDir, Role role,
                                                       Record *servedBy = nullptr);
    /* The socket goes, then the locks (unless the process shares them on). */
    ~Holder();
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    /* Readable when a command waits; keep() may change it. */
    int listenFd() const { return listen_.get(); }

    /* One waiting connection of this user, its request still to read;
    ** nullopt when none was taken (none waits, or it was refused here).
    ** The error when accept failed (too many open files): the caller waits
    ** before it asks again. */
    base::Result<std::optional<Arriving>> accept();

    /* The home is still there and its locks and socket are this holder's:
    ** a lock file or socket that was removed or replaced is made again
    ** (listenFd() may then change).  The error when that cannot be done
    ** or the home is gone: the holder no longer holds it. */
    base::Status keep();
    /* The socket made again, whatever is at its place: the descriptor
    ** watched became invalid.  The error when it cannot be made. */
    base::Status listenAgain();

private:
    Holder(std::shared_ptr<HomeLock> lock, UniqueFd listen, ino_t socketInode, Role role);

    std::shared_ptr<HomeLock> lock_;
    Role role_;
    UniqueFd listen_;
    ino_t socketInode_;
};

} // namespace hold

#endif /* HOLD_HOLDER_H */
