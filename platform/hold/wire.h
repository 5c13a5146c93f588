/*
** wire.h: what a command and its holder say over the home's socket.
**
**   client -> holder   the hello: "WPHV", the version of the wire and the
**                      program's version
**   holder -> client   its hello: 'V', the version of its wire and its
**                      program's version; to a client of another version
**                      then 'R' with the reason, and nothing more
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
** value is the length of its reason, whose text follows, and the hello's
** the wire's version, followed by the program's version as a 32-bit
** length and its text.
**
** The hellos and the refusal are the part of the wire that no version
** changes: a side that finds the other of another version goes no
** further, and the user is told to restart the running shell.  The client
** sends its request right behind its hello (no round trip more) and hands
** nothing over until it has read the holder's hello.  A client from
** before the hello ("WPH1", expecting 'S' or 'R' first) is refused in
** its own terms.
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
#include "hold/homelock.h"
#include "base/result.h"

namespace hold {

/* The version of what follows the hellos; a change there changes it. */
inline constexpr std::uint32_t kWireVersion = 2;
/* The longest program version a hello carries. */
inline constexpr std::size_t kMaxVersion = 64;

/* What one side says of itself in its hello. */
struct Version {
    std::uint32_t wire = 0;
    std::string program;
    bool operator==(const Version &) const = default;
};
/* This program's own. */
Version ownVersion();

/* What to restart when the running shell (of the role) and a command
** are of different versions. */
std::string restartAdvice(Role role);
/* The advice when the running shell and the command are of different
** versions: which is which, and what to restart (the role of the
** holder). */
std::string otherVersion(const Version &holder, const Version &command, Role role);

enum class Kind : std::uint32_t {
    Command = 1,        /* a command of the workplace program: its words */
    PlatformCall = 2,   /* a platform call: its name, then its arguments */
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

/* The replies on the wire: their bytes are part of the wire's form. */
enum class Reply : char { Hello = 'V', Started = 'S', Ended = 'E', Refused = 'R' };

/* The longest reason a refusal carries. */
inline constexpr std::size_t kMaxReason = 1024;

/* Whether the request fits the wire (its words, its size): the error
** says why not, before anything is sent. */
base::Status fits(const Request &request);
/* The hello, then the request. */
base::Status sendRequest(int sock, const Request &request);
/* The holder's side of the hellos and the request, read as the bytes
** come and never waited on: the client's hello, then this program's sent
** (to a client of another version too, which is then refused), then the
** request.  A client from before the hello gets the advice to restart. */
class RequestReader {
public:
    explicit RequestReader(Role role) : role_(role) {}
    ~RequestReader();
    RequestReader(const RequestReader &) = delete;
    RequestReader &operator=(const RequestReader &) = delete;

    enum class Step {
        More,      /* what came is not all of it: read again once readable */
        Request,   /* the request is whole: request() */
        Refuse,    /* refuse with why(): nothing more is read */
    };
    /* Reads what the socket holds now, without waiting. */
    Step readFrom(int sock);
    /* The bytes of a step, as readFrom takes them from the socket. */
    Step take(std::string_view bytes, int sock);
    const std::string &why() const { return why_; }
    Request &request() { return request_; }

private:
    Step refuse(std::string why);
    Step parse(int sock);

    Role role_;
    std::string bytes_;           /* read and not yet taken */
    bool helloDone_ = false;
    std::string why_;
    Request request_;
};

/* The go-ahead, with a command's descriptors (one per slot). */
base::Status sendGo(int sock, const std::array<int, kSlots> *fds);
/* The go-ahead; a command's descriptors taken over (close-on-exec). */
base::Status receiveGo(int sock, Request &request);

base::Status sendReply(int sock, Reply reply, std::int32_t value = 0);
/* 'R' and the reason (cut at kMaxReason). */
base::Status sendRefusal(int sock, std::string_view reason);
base::Status sendCancel(int sock);
/* What came of waiting for a reply, here; never sent. */
enum class Heard {
    Reply,      /* one came */
    Closed,     /* the holder went away (or sent what is no reply) */
    TimedOut,   /* nothing came in time */
};

struct Answer {
    Reply reply{};   /* none of the wire's unless heard is Reply */
    std::int32_t value = 0;
    std::string reason;   /* of a refusal */
    Heard heard = Heard::Reply;

    static Answer lost(Heard why) { return Answer{Reply{}, 0, {}, why}; }
};
/* The next reply, waiting up to timeoutMs (-1: no limit). */
Answer receiveReply(int sock, int timeoutMs);
/* The holder's hello (Hello, and `holder` its version), else the
** refusal that came in its place, or nothing in time. */
Answer receiveHello(int sock, int timeoutMs, Version &holder);

} // namespace hold

#endif /* HOLD_WIRE_H */
