/*
** holder.h: a long-running front end (the interactive session, a desktop)
** holds its home and serves the commands started beside it.  Such a
** command does not open the home: it connects to the holder's socket and
** hands over its words, its run-shaping settings, its working directory
** and its standard input, output and error; the holder runs it on its own
** shell and sends the status back (reach.h is the command's side).
**
** Embedding it:
**
**     auto holder = hold::Holder::serve(homeDir);     // the lock, then the socket
**     if (!holder) complain(holder.message());        // names who holds the home
**     ... start the shell on the home: ShellHome::open shares the lock ...
**     in the front end's own loop, watch holder->listenFd() for POLLIN;
**     between two events, when it is ready:
**         holder->serveOne([&](std::span<const std::string> words) {
**             return runCommand(words);                // its exit status
**         });
**
** serveOne runs the command on the calling thread, with the command's
** descriptors as 0, 1 and 2, its directory as the working directory and
** its settings in the environment (the object model's trace level among
** them), and puts the holder's own back before it returns; standard
** output is flushed on both sides.  The front end closes the views the
** command opened, as a one-shot run would.  The platform calls that come
** the same way (class registration and replacement) it carries out
** itself, on the shell that runs in the process.
**
** While a modal dialog runs (pm::dialogActive) serveOne serves nothing
** and the connection waits; the descriptor stays readable, so a loop that
** goes on during dialogs stops watching it until the dialog has ended,
** then calls serveOne again.  The waiting command gives up after kWait.
** A peer of another user is refused.  Everything happens on the calling
** thread: the front end serves one connection at a time.
*/
#ifndef HOLD_HOLDER_H
#define HOLD_HOLDER_H

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "hold/fd.h"
#include "hold/lock.h"
#include "base/result.h"

namespace hold {

class Holder {
public:
    /* Takes the home's lock (waiting up to kWait while a one-shot run
    ** holds it) and listens on the home's socket. */
    static base::Result<std::unique_ptr<Holder>> serve(const std::filesystem::path &homeDir);
    /* The socket goes, then the lock (unless the process shares it on). */
    ~Holder();
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    /* Readable when a command waits. */
    int listenFd() const { return listen_.get(); }

    using Run = std::function<int(std::span<const std::string> words)>;
    /* Serves one waiting connection; false when none was taken (none
    ** waits, or a dialog runs). */
    bool serveOne(const Run &run);

private:
    Holder(std::shared_ptr<HomeLock> lock, UniqueFd listen);

    std::shared_ptr<HomeLock> lock_;
    UniqueFd listen_;
};

} // namespace hold

#endif /* HOLD_HOLDER_H */
