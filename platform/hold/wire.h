/*
** wire.h: what a command and its holder say over the home's socket.
**
**   client -> holder   one request: a header, the words and the settings
**   holder -> client   'S' when the holder is ready to start on it, or
**                      'R' with nothing run (refused)
**   client -> holder   'G': go ahead; a command's descriptors (its working
**                      directory, standard input, output and error) ride
**                      on it (SCM_RIGHTS), so no text that the user types
**                      crosses the socket
**   client -> holder   'C', at most once: cancel (the client was told to
**                      end); like a hang-up, it ends the command
**   holder -> client   'E' with the status, or 'R' when the command's
**                      descriptors could not be taken (nothing ran)
**
** The descriptors are handed over only to a holder that is ready: a
** command that gives up waiting leaves none of them behind in a
** connection no one has taken yet, and nothing runs unless the client
** still waits for it.  While the command runs the holder watches the
** connection: anything readable there (the cancel, or the end of a client
** that died) ends the command.
** Every reply is five bytes, its letter and a 32-bit value; a refusal's
** value is the length of its reason, whose text follows.
*/
#ifndef HOLD_WIRE_H
#define HOLD_WIRE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hold/fd.h"
#include "base/result.h"

namespace hold {

enum class Kind : std::uint32_t {
    Command = 1,   /* a command of the workplace program: its words */
    Call = 2,      /* a platform call: its name, then its arguments */
};

/* The settings that shape a command's run, carried with it. */
inline constexpr std::array<const char *, 5> kSettings = {"SOM_TRACELEVEL", "DOSBEEP_LOG", "WORKPLACE_CODEPAGE",
                                                          "WORKPLACE_COUNTRY", "LIBPATH"};

/* The descriptors of a command, in the order they travel. */
enum Slot { kDirectory, kInput, kOutput, kError, kSlots };

struct Request {
    Kind kind = Kind::Command;
    std::vector<std::string> words;
    /* Name and value; no value: not set. */
    std::vector<std::pair<std::string, std::optional<std::string>>> settings;
    std::array<UniqueFd, kSlots> fds;   /* a command's; none for a call */
};

enum class Reply : char {
    Started = 'S', Ended = 'E', Refused = 'R',
    Closed = 0,     /* not sent: the holder went away */
    TimedOut = 1,   /* not sent: nothing came in time */
};

/* The longest reason a refusal carries. */
inline constexpr std::size_t kMaxReason = 1024;

/* Whether the request fits the wire (its words, its size): the error
** says why not, before anything is sent. */
base::Status fits(const Request &request);
base::Status sendRequest(int sock, const Request &request);
base::Result<Request> receiveRequest(int sock);
/* The go-ahead, with a command's descriptors (one per slot). */
base::Status sendGo(int sock, const std::array<int, kSlots> *fds);
/* The go-ahead; a command's descriptors taken over (close-on-exec). */
base::Status receiveGo(int sock, Request &request);

base::Status sendReply(int sock, Reply reply, std::int32_t value = 0);
/* 'R' and the reason (cut at kMaxReason). */
base::Status sendRefusal(int sock, std::string_view reason);
base::Status sendCancel(int sock);
struct Answer {
    Reply reply;
    std::int32_t value;
    std::string reason;   /* of a refusal */
};
/* The next reply, waiting up to timeoutMs (-1: no limit). */
Answer receiveReply(int sock, int timeoutMs);

} // namespace hold

#endif /* HOLD_WIRE_H */
