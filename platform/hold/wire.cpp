/*
** wire.cpp: requests and replies on the home's socket.
*/
#include "hold/wire.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hold {
namespace {

// putNumber sends the low byte first, so the constants read backwards: 0x56485057 leaves as 57 50
// 48 56, which are the letters W, P, H and V.
constexpr std::uint32_t kHelloMagic = 0x56485057;   /* "WPHV" */
constexpr std::uint32_t kBeforeHello = 0x31485057;  /* "WPH1": a request of a client without a hello */
constexpr std::uint32_t kMagic = 0x32485057;        /* "WPH2": the request of this wire */
// Three numbers of four bytes. sendRequest writes them in this order, and parse skips exactly this
// many bytes to find the body.
constexpr std::size_t kHeaderSize = 12;             /* magic, kind, body length */
constexpr std::uint32_t kMaxBody = 1u << 20;
// Bounds the resize in parseBody: without it, a four-byte count alone could ask for billions of
// strings before a single word was read.
constexpr std::uint32_t kMaxWords = 4096;
constexpr char kGo = 'G';
constexpr char kCancel = 'C';

// Shifting, rather than copying the memory of n, makes the byte order independent of the host:
// 0x0102 becomes 02 01 00 00.
void putNumber(std::string &out, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

void putText(std::string &out, std::string_view text) {
    putNumber(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

/* Reads the body; every read checks what is left. */
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    // When fewer than four bytes are left, neither n nor the position changes.
    bool number(std::uint32_t &n) {
        if (rest_.size() < 4) return false;
        n = 0;
        // The cast through unsigned char matters where char is signed: a byte 0x80 would otherwise
        // widen to 0xffffff80 and set all the higher bits of n.
        for (int i = 0; i < 4; ++i) n |= std::uint32_t(static_cast<unsigned char>(rest_[i])) << (8 * i);
        rest_.remove_prefix(4);
        return true;
    }
    // If the text is cut short, its length has already been consumed, so a caller has to give up
    // on the whole input rather than try again.
    bool text(std::string &out) {
        std::uint32_t size = 0;
        return number(size) && text(out, size);
    }
    /* `size` bytes of text, its length known. */
    bool text(std::string &out, std::uint32_t size) {
        if (rest_.size() < size) return false;
        out.assign(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return true;
    }
    std::size_t left() const { return rest_.size(); }
    bool byte(unsigned char &b) {
        if (rest_.empty()) return false;
        b = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        return true;
    }
    bool done() const { return rest_.empty(); }

private:
    // A view, not a copy: the reader is good only while the bytes under it stay in place, which is
    // why parse makes a new one after it moves its buffer.
    std::string_view rest_;
};

// The form is a count and the words, then a count and the settings, each a name, a flag byte and a
// value. An unset setting still writes an empty value, so the reader finds the same three fields
// either way. Any change here has to be matched in parseBody and in the sums of fits.
std::string bodyOf(const Request &request) {
    std::string body;
    putNumber(body, static_cast<std::uint32_t>(request.words.size()));
    for (const std::string &word : request.words) putText(body, word);
    putNumber(body, static_cast<std::uint32_t>(request.settings.size()));
    for (const auto &[name, value] : request.settings) {
        putText(body, name);
        body.push_back(value ? 1 : 0);
        putText(body, value ? *value : std::string());
    }
    return body;
}

// Fills the request as it goes, so after an error it may hold part of the words and settings and
// must not be used. Settings are appended, so it expects a request that has none yet.
base::Status parseBody(std::string_view bytes, Request &request) {
    const base::Error malformed{"the request is malformed"};
    Reader in(bytes);
    std::uint32_t count = 0;
    if (!in.number(count)) return malformed;
    if (count > kMaxWords) return base::Error{"the command has more than " + std::to_string(kMaxWords) + " words"};
    request.words.resize(count);
    for (std::string &word : request.words)
        if (!in.text(word)) return malformed;
    if (!in.number(count) || count > kSettings.size()) return malformed;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name, value;
        unsigned char present = 0;
        if (!in.text(name) || !in.byte(present) || !in.text(value)) return malformed;
        // The flag, not the text, decides whether the setting is set: a setting with an empty
        // value stays distinct from one that is not set.
        request.settings.emplace_back(std::move(name), present ? std::optional(std::move(value)) : std::nullopt);
    }
    // Bytes left over mean that the counts and lengths do not describe this body, so it is refused
    // as a whole.
    if (!in.done()) return malformed;
    return {};
}

// Reads errno, so it has to be called before anything else that may change it.
base::Error failed(const char *what) { return base::Error{std::string(what) + ": " + std::strerror(errno)}; }

base::Status sendAll(int sock, const char *data, std::size_t size) {
    while (size > 0) {
        // send may take only a part, hence the loop. With MSG_NOSIGNAL a peer that has gone gives
        // an error here instead of a SIGPIPE, which by default would end the process.
        ssize_t sent = ::send(sock, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return failed("the request cannot be sent");
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return {};
}

/* Exactly size bytes, taking the descriptors that come with them. */
base::Status receiveAll(int sock, char *data, std::size_t size, std::vector<int> *fds) {
    // Descriptors already put in fds stay there when a later step fails, so the caller has to take
    // care of them on an error too.
    while (size > 0) {
        iovec iov{data, size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kSlots)];
        // Set up afresh on each pass, because recvmsg overwrites the control length and the flags.
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // The flag makes the descriptors close-on-exec as they are installed, leaving no moment in
        // which another thread's fork and exec could inherit them.
        ssize_t got = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failed("the request cannot be read");
        // Descriptors are collected before the checks for truncation and for the end: the kernel
        // has already installed them in this process, and returning first would leak them.
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            // The length covers the header as well as the data. With four descriptors of four
            // bytes, 16 bytes remain after the subtraction, so n is 4.
            std::size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < n; ++i) {
                int fd = -1;
                // Copied bytewise because CMSG_DATA need not be aligned for an int.
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                if (fds != nullptr) fds->push_back(fd);
                else (void)::close(fd);   // never used: let go
            }
        }
        /* The kernel drops what it cannot install: too many open files here. */
        if ((msg.msg_flags & MSG_CTRUNC) != 0)
            return base::Error{"the shell cannot take the command's descriptors (too many open files)"};
        if (got == 0) return base::Error{"the request ended early"};
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return {};
}

} // namespace

base::Status fits(const Request &request) {
    if (request.words.size() > kMaxWords)
        return base::Error{"the command has more than " + std::to_string(kMaxWords) + " words"};
    // Adds up what bodyOf will write without building it. The 8 is the two counts; a word costs
    // its length field and its text. One word "ls" and no settings make 8 + 4 + 2 = 14 bytes.
    std::size_t size = 8;
    for (const std::string &word : request.words) size += 4 + word.size();
    // The 9 is two length fields of four bytes and the flag byte between them.
    for (const auto &[name, value] : request.settings) size += 9 + name.size() + (value ? value->size() : 0);
    if (size > kMaxBody) return base::Error{"the command is longer than " + std::to_string(kMaxBody >> 20) + " MiB"};
    return {};
}

// sizeof counts the terminating null, hence the minus one. A longer version would be turned down
// by the limits in parse and receiveHello.
static_assert(sizeof(WORKPLACE_VERSION) - 1 <= kMaxVersion, "a hello holds the program's version");

Version ownVersion() { return Version{kWireVersion, WORKPLACE_VERSION}; }

std::string restartAdvice(Role role) {
    switch (role) {
    case Role::Desktop:
        return "restart the desktop (systemctl --user restart workplace, where the user service runs it) and run "
               "the command again";
    case Role::Session: return "end the session (quit), start it again and run the command again";
    default:
        return "restart the running shell (systemctl --user restart workplace, where it is the user service's "
               "desktop) and run the command again";
    }
}

namespace {

// A hello may carry a version of length zero, which is shown as a question mark.
std::string named(const Version &v) { return "workplace " + (v.program.empty() ? std::string("?") : v.program); }

} // namespace

// Versions can differ in the wire number alone. Naming the program's version twice would then tell
// the user nothing, so the wire numbers are given instead.
std::string otherVersion(const Version &holder, const Version &command, Role role) {
    std::string which = holder.program == command.program
                            ? "its shell and this command are different builds of " + named(holder) + " (wire " +
                                  std::to_string(holder.wire) + " and " + std::to_string(command.wire) + ")"
                            : "its shell is " + named(holder) + " and this command " + named(command);
    return which + ": " + restartAdvice(role);
}

// The size is checked first, so a request that does not fit leaves the socket untouched. Hello and
// request go out as one run of bytes, without waiting for the holder's hello; the caller reads
// that with receiveHello before it sends the go-ahead.
base::Status sendRequest(int sock, const Request &request) {
    if (base::Status ok = fits(request); !ok) return ok;
    std::string body = bodyOf(request);
    std::string bytes;
    Version own = ownVersion();
    putNumber(bytes, kHelloMagic);
    putNumber(bytes, own.wire);
    putText(bytes, own.program);
    putNumber(bytes, kMagic);
    putNumber(bytes, static_cast<std::uint32_t>(request.kind));
    putNumber(bytes, static_cast<std::uint32_t>(body.size()));
    bytes += body;
    // The status is kept rather than returned at once, so that both buffers are wiped after a
    // failed send as well.
    base::Status sent = sendAll(sock, bytes.data(), bytes.size());
    /* A setup string among the words may hold a password. */
    explicit_bzero(body.data(), body.size());
    explicit_bzero(bytes.data(), bytes.size());
    return sent;
}

// Matters for a reader dropped halfway through a request; after Step::Request or Step::Refuse the
// buffer is already empty.
RequestReader::~RequestReader() {
    /* A setup string among the words may hold a password. */
    explicit_bzero(bytes_.data(), bytes_.size());
}

// Only records the reason and drops the bytes read. Nothing is sent here: the caller has to pass
// why() on to the client.
RequestReader::Step RequestReader::refuse(std::string why) {
    why_ = std::move(why);
    explicit_bzero(bytes_.data(), bytes_.size());
    bytes_.clear();
    return Step::Refuse;
}

// Keeps reading until the socket is empty or a step is decided. MSG_DONTWAIT keeps each read from
// blocking whatever the mode of the socket, so one slow client cannot hold up the caller.
RequestReader::Step RequestReader::readFrom(int sock) {
    char chunk[4096];
    for (;;) {
        ssize_t got = ::recv(sock, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Step::More;
        if (got < 0) return refuse(failed("the request cannot be read").message);
        if (got == 0) return refuse("the request ended early");
        Step step = take(std::string_view(chunk, static_cast<std::size_t>(got)), sock);
        // Wiped before the step is looked at, so the copy on the stack is cleared on both ways
        // out.
        explicit_bzero(chunk, sizeof chunk);
        if (step != Step::More) return step;
    }
}

RequestReader::Step RequestReader::take(std::string_view bytes, int sock) {
    // Checked before anything is appended, so a client that keeps sending cannot make the buffer
    // grow without end.
    if (bytes_.size() + bytes.size() > kHeaderSize + kMaxBody + 8 + kMaxVersion)
        return refuse("the command is longer than " + std::to_string(kMaxBody >> 20) + " MiB");
    /* Grown by hand: a reallocation would free the bytes read so far
    ** (a password among them) without wiping them. */
    if (bytes_.size() + bytes.size() > bytes_.capacity()) {
        std::string grown;
        // Doubling keeps the number of moves small for a long request, and the other operand makes
        // sure that the append below fits. A full buffer of 4096 bytes that gets 100 more reserves
        // max(8192, 4196) = 8192.
        grown.reserve(std::max(bytes_.capacity() * 2, bytes_.size() + bytes.size()));
        grown.assign(bytes_);
        explicit_bzero(bytes_.data(), bytes_.size());
        bytes_.swap(grown);
    }
    bytes_.append(bytes);
    return parse(sock);
}

// Starts from the front of bytes_ on every call. Step::More leaves the buffer as it was, so a
// hello or header that arrives in pieces is simply read again once more has come; helloDone_ is
// the only progress remembered.
RequestReader::Step RequestReader::parse(int sock) {
    Reader in(bytes_);
    if (!helloDone_) {
        std::uint32_t magic = 0, wire = 0, size = 0;
        if (!in.number(magic)) return Step::More;
        if (magic == kBeforeHello)
            return refuse("this command is of an older version of workplace than its shell (" + named(ownVersion()) +
                          "): " + restartAdvice(role_));
        if (magic != kHelloMagic) return refuse("not a request of this program");
        if (!in.number(wire) || !in.number(size)) return Step::More;
        // Tested before the text is waited for, so a nonsensical length is refused at once instead
        // of keeping the reader asking for more.
        if (size > kMaxVersion) return refuse("not a request of this program");
        Version client{wire, {}};
        if (!in.text(client.program, size)) return Step::More;
        Version own = ownVersion();
        // Sent before the versions are compared, so that a client of another version still learns
        // which one the holder has. It goes out once: afterwards either helloDone_ is set or the
        // request is refused.
        std::string hello(1, static_cast<char>(Reply::Hello));
        putNumber(hello, own.wire);
        putText(hello, own.program);
        /* A few bytes on a fresh connection: a client that cannot take
        ** them at once is not waited for. */
        if (::send(sock, hello.data(), hello.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(hello.size()))
            return refuse(failed("the request cannot be answered").message);
        // Both the wire number and the program's version have to match; the same wire in a
        // different program version is refused too.
        if (client != own) return refuse(otherVersion(own, client, role_));
        helloDone_ = true;
        /* The hello goes; the bytes moved down are not left behind twice. */
        std::size_t kept = in.left(), read = bytes_.size() - kept;
        // Source and destination can overlap, which memcpy does not allow.
        std::memmove(bytes_.data(), bytes_.data() + read, kept);
        explicit_bzero(bytes_.data() + kept, read);
        bytes_.resize(kept);
        in = Reader(bytes_);
    }
    std::uint32_t magic = 0, kind = 0, size = 0;
    if (!in.number(magic) || !in.number(kind) || !in.number(size)) return Step::More;
    if (magic != kMagic) return refuse("not a request of this program");
    // Judged from the header alone, before any wait for the body.
    if (size > kMaxBody) return refuse("the command is longer than " + std::to_string(kMaxBody >> 20) + " MiB");
    if (kind != std::uint32_t(Kind::Command) && kind != std::uint32_t(Kind::PlatformCall))
        return refuse("not a request of this program");
    if (in.left() < size) return Step::More;
    if (in.left() > size) return refuse("not a request of this program");   // nothing comes before the go-ahead
    request_.kind = static_cast<Kind>(kind);
    // The hello is gone and the length matched exactly, so what follows the header is the body and
    // nothing else.
    base::Status parsed = parseBody(std::string_view(bytes_).substr(kHeaderSize), request_);
    // parseBody has copied the texts into the request, so the raw bytes can go, whether it
    // succeeded or not.
    explicit_bzero(bytes_.data(), bytes_.size());
    bytes_.clear();
    if (!parsed) return refuse(parsed.message());
    return Step::Request;
}

// Pass null for a platform call, which has no descriptors. For a command the array is in the order
// of Slot, since receiveGo assigns by position. The caller's own descriptors stay open: the kernel
// passes on references to the open files.
base::Status sendGo(int sock, const std::array<int, kSlots> *fds) {
    char go = kGo;
    iovec iov{&go, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kSlots)] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (fds != nullptr) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * kSlots);
        std::memcpy(CMSG_DATA(c), fds->data(), sizeof(int) * kSlots);
    }
    for (;;) {
        ssize_t sent = ::sendmsg(sock, &msg, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // A single byte cannot be sent in part, so no loop over a remainder is needed.
        if (sent != 1) return failed("the request cannot be sent");
        return {};
    }
}

// The request must already carry its kind, as RequestReader sets it, because the kind decides how
// many descriptors are expected.
base::Status receiveGo(int sock, Request &request) {
    std::vector<int> fds;
    char go = 0;
    base::Status got = receiveAll(sock, &go, 1, &fds);
    // Runs before the status is checked, so that descriptors which came with a failed read still
    // get an owner or are closed.
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (i < kSlots) request.fds[i].reset(fds[i]);
        else (void)::close(fds[i]);   // more than the slots: never used
    }
    if (!got) return got;
    std::size_t wanted = request.kind == Kind::Command ? std::size_t(kSlots) : 0u;
    // A cancel that comes instead of the go-ahead ends here as well, since its letter is not kGo.
    // The count has to be exact: four for a command, none for a platform call.
    if (go != kGo || fds.size() != wanted) return base::Error{"the request's descriptors are wrong"};
    return {};
}

// The value travels as its 32-bit pattern: -1 goes out as ff ff ff ff, and receiveReply turns it
// back into -1.
base::Status sendReply(int sock, Reply reply, std::int32_t value) {
    std::string bytes(1, static_cast<char>(reply));
    putNumber(bytes, static_cast<std::uint32_t>(value));
    return sendAll(sock, bytes.data(), bytes.size());
}

base::Status sendRefusal(int sock, std::string_view reason) {
    // Cut before the length is written, so that length and text agree and reasonOf, which rejects
    // anything longer, accepts it.
    reason = reason.substr(0, kMaxReason);
    std::string bytes(1, static_cast<char>(Reply::Refused));
    putNumber(bytes, static_cast<std::uint32_t>(reason.size()));
    bytes.append(reason);
    return sendAll(sock, bytes.data(), bytes.size());
}

base::Status sendCancel(int sock) {
    char cancel = kCancel;
    return sendAll(sock, &cancel, 1);
}

namespace {

/* Exactly size bytes within the time; false when the time ran out
** (timedOut) or the connection ended. */
bool receiveTimed(int sock, char *data, std::size_t size, int timeoutMs, bool &timedOut) {
    std::size_t have = 0;
    while (have < size) {
        pollfd p{sock, POLLIN, 0};
        int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            // Set here but never cleared, so the caller has to start it at false.
            timedOut = true;
            return false;
        }
        // A hang-up wakes poll too; recv then returns zero or an error, and the result is false
        // with timedOut left alone. That is how callers tell a closed connection from a silent
        // one.
        ssize_t got = ::recv(sock, data + have, size - have, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    return true;
}

/* A refusal's reason, which follows its letter at once. */
Answer reasonOf(int sock, std::uint32_t size) {
    bool timedOut = false;
    // Checked before the string is allocated, as the length comes from the other side.
    if (size > kMaxReason) return Answer::lost(Heard::Closed);
    Answer answer{Reply::Refused, 0, std::string(size, '\0')};
    // sendRefusal sends letter, length and text together, so only a short wait is allowed, and
    // running out of it counts as a lost connection. An empty reason needs no read.
    if (!receiveTimed(sock, answer.reason.data(), size, 5000, timedOut)) return Answer::lost(Heard::Closed);
    return answer;
}

} // namespace

// The first five bytes have one shape for both answers: the number is the wire version after a 'V'
// and the length of the reason after an 'R'. The caller's timeout covers this first part; the rest
// of the hello has its own limit.
Answer receiveHello(int sock, int timeoutMs, Version &holder) {
    char bytes[5];
    bool timedOut = false;
    if (!receiveTimed(sock, bytes, sizeof bytes, timeoutMs, timedOut))
        return Answer::lost(timedOut ? Heard::TimedOut : Heard::Closed);
    std::uint32_t value = 0;
    Reader(std::string_view(bytes + 1, 4)).number(value);
    if (bytes[0] == static_cast<char>(Reply::Refused)) return reasonOf(sock, value);
    if (bytes[0] != static_cast<char>(Reply::Hello)) return Answer::lost(Heard::Closed);
    char size[4];
    std::uint32_t length = 0;
    if (!receiveTimed(sock, size, sizeof size, 5000, timedOut)) return Answer::lost(Heard::Closed);
    Reader(std::string_view(size, sizeof size)).number(length);
    if (length > kMaxVersion) return Answer::lost(Heard::Closed);
    // Filled in before the text has arrived, so holder means something only when the answer
    // returned is Hello.
    holder.wire = value;
    holder.program.assign(length, '\0');
    if (!receiveTimed(sock, holder.program.data(), length, 5000, timedOut)) return Answer::lost(Heard::Closed);
    return Answer{Reply::Hello, 0, {}};
}

// Call it after receiveHello: a 'V' is no reply here and would be reported as a closed connection.
Answer receiveReply(int sock, int timeoutMs) {
    char bytes[5];
    bool timedOut = false;
    if (!receiveTimed(sock, bytes, sizeof bytes, timeoutMs, timedOut))
        return Answer::lost(timedOut ? Heard::TimedOut : Heard::Closed);
    Reader in(std::string_view(bytes + 1, 4));
    std::uint32_t value = 0;
    in.number(value);
    // Reply has char as its underlying type, so any byte may be cast to it; the next test sorts
    // out the letters that are not expected.
    Reply reply = static_cast<Reply>(bytes[0]);
    if (reply != Reply::Started && reply != Reply::Ended && reply != Reply::Refused) return Answer::lost(Heard::Closed);
    if (reply == Reply::Refused) return reasonOf(sock, value);
    return Answer{reply, static_cast<std::int32_t>(value), {}};
}

} // namespace hold
