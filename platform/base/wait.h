/*
** wait.h: waits on a descriptor that give up when whoever they serve has
** gone.  A host names the descriptors whose readiness means "give up now":
** the connection of a command it runs for another process (readable once
** that process hung up or asked to cancel) and its own ending signals.
** Every read of keys and lines and every write of a command's output goes
** through these waits, so that nothing keeps the shell waiting on a reader
** or writer that is gone; descriptors are polled, never switched to
** non-blocking (they are shared with the user's other programs).
**
** The names are kept per thread: the shell's thread is the one that waits.
*/
#ifndef BASE_WAIT_H
#define BASE_WAIT_H

#include <sys/types.h>

#include <cstddef>

namespace base {

/* While it lives, readiness of fd ends every wait of this thread. */
class GiveUpOn {
public:
    explicit GiveUpOn(int fd);
    ~GiveUpOn();
    GiveUpOn(const GiveUpOn &) = delete;
    GiveUpOn &operator=(const GiveUpOn &) = delete;

private:
    int fd_;
};

/* True when a descriptor named by a GiveUpOn of this thread is ready now. */
bool givingUp();

enum class Wait { Ready, GaveUp, TimedOut };
/* Until fd has one of the poll events (an error or hang-up of fd itself
** counts as ready: the call that follows tells it), a descriptor of this
** thread's GiveUpOn is ready, or timeoutMs passed (below 0: no limit). */
Wait waitFor(int fd, short events, int timeoutMs = -1);

/* read(2) once fd is readable: the bytes read, 0 at the end of input or
** when given up, -1 (errno set) on an error. */
ssize_t readWaiting(int fd, void *buffer, std::size_t size);

/* Every byte, each piece written once poll says that it fits (so that a
** write never blocks for want of room); false on an error, with errno
** set (EPIPE when given up). */
bool writeWaiting(int fd, const char *data, std::size_t size);

} // namespace base

#endif /* BASE_WAIT_H */
