/*
** reach.cpp: the command's side of the home's socket.
*/
#include "hold/reach.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace hold {
namespace {

using Clock = std::chrono::steady_clock;

/* A connection to the listener at path, or none when no one listens. */
UniqueFd connectTo(const std::filesystem::path &path) {
    UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock) return sock;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof addr.sun_path) return UniqueFd();
    std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
    if (::connect(sock.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) return UniqueFd();
    /* The rest of the exchange blocks (with its own waits); a socket left
    ** non-blocking would read short. */
    int flags = ::fcntl(sock.get(), F_GETFL);
    if (flags < 0 || ::fcntl(sock.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return UniqueFd();
    return sock;
}

/* The listener is this user's and, when the lock names one, that process. */
bool trusted(int sock, pid_t named) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid() && (named <= 0 || peer.pid == named);
}

/* The terminal's settings, put back when the holder died in the middle. */
class Terminal {
public:
    Terminal() {
        if (::tcgetattr(0, &saved_) == 0) kept_ = true;
    }
    void restore() const {
        if (kept_) (void)::tcsetattr(0, TCSANOW, &saved_);   // the settings it had: nothing better to put back
    }

private:
    termios saved_{};
    bool kept_ = false;
};

/* SIGINT, SIGTERM and SIGHUP, while the holder runs the command, become
** bytes on a pipe that the wait for its end watches. */
int gSignalled[2] = {-1, -1};

void onSignal(int sig) {
    int saved = errno;
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t ignored = ::write(gSignalled[1], &b, 1);
    (void)ignored;
    errno = saved;
}

class SignalRelay {
public:
    SignalRelay() {
        if (gSignalled[0] < 0 && ::pipe2(gSignalled, O_CLOEXEC | O_NONBLOCK) != 0) return;
        struct sigaction action{};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < kSignals.size(); ++i) installed_[i] = ::sigaction(kSignals[i], &action, &old_[i]) == 0;
    }
    ~SignalRelay() {
        for (size_t i = 0; i < kSignals.size(); ++i)
            if (installed_[i]) (void)::sigaction(kSignals[i], &old_[i], nullptr);   // the action it had: never refused
    }
    SignalRelay(const SignalRelay &) = delete;
    SignalRelay &operator=(const SignalRelay &) = delete;
    int fd() const { return gSignalled[0]; }
    /* Takes what came; true when a signal did. */
    bool take() const {
        unsigned char b[16];
        bool any = false;
        while (::read(gSignalled[0], b, sizeof b) > 0) any = true;
        return any;
    }

private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> old_{};
    std::array<bool, 3> installed_{};
};

/* The holder's last word on a started command; a signal to this process
** is passed on as a cancel, a second one gives the wait up. */
Answer awaitEnd(int sock, const SignalRelay &relay, bool &abandoned) {
    bool cancelled = false;
    for (;;) {
        pollfd fds[2] = {{sock, POLLIN, 0}, {relay.fd(), POLLIN, 0}};
        int n = ::poll(fds, relay.fd() >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Answer::lost(Heard::Closed);
        if (fds[1].revents != 0 && relay.take()) {
            if (cancelled) {
                abandoned = true;
                return Answer::lost(Heard::Closed);
            }
            cancelled = true;
            (void)sendCancel(sock);   // a holder that is gone is seen by the next poll
        }
        if (fds[0].revents != 0) return receiveReply(sock, -1);
    }
}

/* A shell that may hold the home and where it listens. */
struct Listener {
    std::filesystem::path socket;
    pid_t pid = 0;
};

/* The runtime directory's socket, then the one the home's lock names
** (a holder of another runtime directory).  That socket is named after the
** home it serves: one of another name is the holder of the home this one
** was copied from, and is handed nothing. */
std::vector<Listener> listenersOf(const RuntimePaths &place) {
    std::vector<Listener> found{{place.socket, holderOf(place).pid}};
    Record home = homeRecord(place);
    if (home.serving() && home.socket.filename() == place.socket.filename() && home.socket != place.socket)
        found.push_back({home.socket, home.pid});
    return found;
}

enum class Tried {
    NoOne,   /* no listener there, or not one to trust: nothing was sent */
    Gone,    /* it went away before it started on the request: nothing ran */
    Done,
};

base::Result<Tried> tryListener(const Listener &listener, const RuntimePaths &place, const Request &request,
                                const std::array<int, kSlots> *fds, Clock::time_point deadline, int &status) {
    UniqueFd sock = connectTo(listener.socket);
    if (!sock || !trusted(sock.get(), listener.pid)) return Tried::NoOne;
    /* Kept before the holder may change it. */
    std::optional<Terminal> terminal;
    if (fds != nullptr) terminal.emplace();
    auto left = [&] {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::max<long long>(ms, 0));
    };
    auto refused = [&](const std::string &reason) {
        return base::Error{heldMessage(place, "its shell refused the command: " + reason)};
    };
    /* A holder that cannot take the request says why before it hangs up. */
    bool sent = sendRequest(sock.get(), request).ok();
    /* Nothing is handed to a shell of another version. */
    Version holder;
    Answer hello = receiveHello(sock.get(), sent ? left() : 1000, holder);
    Role role = holderOf(place).role;
    if (hello.reply == Reply::Refused)   /* only a shell from before the hello answers it so */
        return base::Error{heldMessage(place, "its shell, of an older version of workplace, refused the command (" +
                                                  hello.reason + "): " + restartAdvice(role))};
    if (hello.reply == Reply::Hello && holder != ownVersion())
        return base::Error{heldMessage(place, otherVersion(holder, ownVersion(), role))};
    Answer first = hello.reply == Reply::Hello ? receiveReply(sock.get(), sent ? left() : 1000) : hello;
    if (!sent) return first.reply == Reply::Refused ? base::Result<Tried>(refused(first.reason)) : Tried::Gone;
    if (first.heard == Heard::TimedOut)
        return base::Error{heldMessage(place, "its shell did not take the request within " + seconds(kWait))};
    switch (first.reply) {
    case Reply::Started: break;
    case Reply::Refused: return refused(first.reason);
    default: return Tried::Gone;
    }
    SignalRelay relay;
    if (!sendGo(sock.get(), fds)) return Tried::Gone;
    bool abandoned = false;
    Answer end = awaitEnd(sock.get(), relay, abandoned);
    if (end.reply == Reply::Ended) {
        status = end.value;
        return Tried::Done;
    }
    if (terminal) terminal->restore();
    if (end.reply == Reply::Refused) return refused(end.reason);
    if (abandoned)
        return base::Error{heldMessage(place, "the command was cancelled before its shell ended it; it may or may not "
                                              "have been carried out")};
    return base::Error{heldMessage(place, "its shell ended before the command did; the command may or may not "
                                          "have been carried out")};
}

/* Every listener in turn; Done when one ran the request. */
base::Result<Tried> tryListeners(const RuntimePaths &place, const Request &request, const std::array<int, kSlots> *fds,
                                 Clock::time_point deadline, int &status) {
    Tried worst = Tried::NoOne;
    for (const Listener &listener : listenersOf(place)) {
        auto tried = tryListener(listener, place, request, fds, deadline, status);
        if (!tried || *tried == Tried::Done) return tried;
        if (*tried == Tried::Gone) worst = Tried::Gone;
    }
    return worst;
}

base::Result<Reached> reach(const std::filesystem::path &homeDir, const Request &request,
                            const std::array<int, kSlots> *fds) {
    if (base::Status ok = fits(request); !ok) return ok.error();
    auto place = runtimePathsOf(homeDir);
    if (!place) return place.error();
    auto deadline = Clock::now() + kWait;
    std::chrono::milliseconds pause(1);
    for (;;) {
        auto lock = HomeLock::tryTake(*place);
        if (!lock) return lock.error();
        if (*lock) return Reached{std::move(*lock), 0};
        Reached reached;
        auto tried = tryListeners(*place, request, fds, deadline, reached.status);
        if (!tried) return tried.error();
        if (*tried == Tried::Done) return reached;
        if (Clock::now() >= deadline)
            return base::Error{heldMessage(*place, "gave up waiting for it after " + seconds(kWait))};
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

/* A descriptor to hand over as standard input (slot 0), output or error:
** a closed one becomes /dev/null. */
UniqueFd handOver(int fd, int slot) {
    if (::fcntl(fd, F_GETFD) >= 0) return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
    return UniqueFd(::open("/dev/null", slot == 0 ? O_RDONLY | O_CLOEXEC : O_WRONLY | O_CLOEXEC));
}

/* A command's request and the descriptors that go with it. */
struct CommandParts {
    Request request;
    UniqueFd dir;
    std::array<UniqueFd, 3> std;
    std::array<int, kSlots> fds{};
};

base::Result<CommandParts> commandParts(std::span<const std::string> words,
                                        const std::array<int, 3> *standard = nullptr) {
    CommandParts parts;
    parts.request.kind = Kind::Command;
    parts.request.words.assign(words.begin(), words.end());
    for (const char *name : kSettings) {
        const char *value = std::getenv(name);
        parts.request.settings.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    parts.dir.reset(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parts.dir) parts.dir.reset(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int fd = 0; fd < 3; ++fd) parts.std[fd] = handOver(standard != nullptr ? (*standard)[fd] : fd, fd);
    if (!parts.dir || !parts.std[0] || !parts.std[1] || !parts.std[2])
        return base::Error{std::string("the command's descriptors cannot be handed over: ") + std::strerror(errno)};
    parts.fds = {parts.dir.get(), parts.std[0].get(), parts.std[1].get(), parts.std[2].get()};
    return parts;
}

} // namespace

base::Result<Reached> reachWithCommand(const std::filesystem::path &homeDir, std::span<const std::string> words) {
    auto parts = commandParts(words);
    if (!parts) return parts.error();
    return reach(homeDir, parts->request, &parts->fds);
}

base::Result<Reached> reachWithCall(const std::filesystem::path &homeDir, std::span<const std::string> words) {
    Request request;
    request.kind = Kind::PlatformCall;
    request.words.assign(words.begin(), words.end());
    return reach(homeDir, request, nullptr);
}

base::Result<std::optional<int>> forwardCommand(const std::filesystem::path &homeDir,
                                               std::span<const std::string> words,
                                               const std::array<int, 3> *standard) {
    auto place = runtimePathsOf(homeDir, false);
    if (!place) return std::optional<int>();
    auto parts = commandParts(words, standard);
    if (!parts) return parts.error();
    if (base::Status ok = fits(parts->request); !ok) return ok.error();
    int status = 0;
    auto tried = tryListeners(*place, parts->request, &parts->fds, Clock::now() + kWait, status);
    if (!tried) return tried.error();
    if (*tried != Tried::Done) return std::optional<int>();
    return std::optional<int>(status);
}

} // namespace hold
