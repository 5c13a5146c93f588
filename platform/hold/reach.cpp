/*
** reach.cpp: the command's side of the home's socket.
*/
#include "hold/reach.h"

#include <fcntl.h>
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

namespace hold {
namespace {

using Clock = std::chrono::steady_clock;

/* A connection to the holder, or none when no one listens (yet). */
UniqueFd connectTo(const Place &place) {
    UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock) return sock;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, place.socket.c_str(), place.socket.native().size() + 1);
    if (::connect(sock.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) return UniqueFd();
    int flags = ::fcntl(sock.get(), F_GETFL);
    ::fcntl(sock.get(), F_SETFL, flags & ~O_NONBLOCK);
    return sock;
}

/* The terminal's settings, put back when the holder died in the middle. */
class Terminal {
public:
    Terminal() {
        if (::tcgetattr(0, &saved_) == 0) kept_ = true;
    }
    void restore() const {
        if (kept_) ::tcsetattr(0, TCSANOW, &saved_);
    }

private:
    termios saved_{};
    bool kept_ = false;
};

/* A descriptor to hand over for slot fd: a closed one becomes /dev/null. */
UniqueFd handOver(int fd) {
    if (::fcntl(fd, F_GETFD) >= 0) return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
    return UniqueFd(::open("/dev/null", fd == 0 ? O_RDONLY | O_CLOEXEC : O_WRONLY | O_CLOEXEC));
}

enum class Step { Again, Done };

/* One try at the holder.  Again: it went away before it started on the
** request (it was stopping), so nothing ran. */
base::Result<Step> tryHolder(const Place &place, const Request &request, const std::array<int, kSlots> *fds,
                              Clock::time_point deadline, Reached &reached) {
    UniqueFd sock = connectTo(place);
    if (!sock) return Step::Again;
    /* Kept before the holder may change it. */
    std::optional<Terminal> terminal;
    if (fds != nullptr) terminal.emplace();
    if (!sendRequest(sock.get(), request)) return Step::Again;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    Answer first = receiveReply(sock.get(), static_cast<int>(std::max<long long>(left.count(), 0)));
    switch (first.reply) {
    case Reply::Started:
        if (!sendGo(sock.get(), fds)) return Step::Again;
        break;
    case Reply::Refused: return base::Error{heldMessage(place, "its shell refused the request")};
    case Reply::TimedOut:
        return base::Error{heldMessage(place, "its shell did not take the request within " + seconds(kWait))};
    default: return Step::Again;
    }
    Answer end = receiveReply(sock.get(), -1);
    if (end.reply != Reply::Ended) {
        if (terminal) terminal->restore();
        return base::Error{heldMessage(place, "its shell ended before the request did")};
    }
    reached.status = end.value;
    return Step::Done;
}

base::Result<Reached> reach(const std::filesystem::path &homeDir, const Request &request,
                             const std::array<int, kSlots> *fds) {
    auto place = placeOf(homeDir);
    if (!place) return place.error();
    auto deadline = Clock::now() + kWait;
    std::chrono::milliseconds pause(1);
    for (;;) {
        auto lock = HomeLock::tryTake(*place);
        if (!lock) return lock.error();
        if (*lock) return Reached{std::move(*lock), 0};
        Reached reached;
        auto step = tryHolder(*place, request, fds, deadline, reached);
        if (!step) return step.error();
        if (*step == Step::Done) return reached;
        if (Clock::now() >= deadline)
            return base::Error{heldMessage(*place, "gave up waiting for it after " + seconds(kWait))};
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

} // namespace

base::Result<Reached> reachWithCommand(const std::filesystem::path &homeDir, std::span<const std::string> words) {
    Request request;
    request.kind = Kind::Command;
    request.words.assign(words.begin(), words.end());
    for (const char *name : kSettings) {
        const char *value = std::getenv(name);
        request.settings.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    UniqueFd dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) dir.reset(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::array<UniqueFd, 3> std{handOver(0), handOver(1), handOver(2)};
    std::array<int, kSlots> fds{dir.get(), std[0].get(), std[1].get(), std[2].get()};
    return reach(homeDir, request, &fds);
}

base::Result<Reached> reachWithCall(const std::filesystem::path &homeDir, std::span<const std::string> words) {
    Request request;
    request.kind = Kind::Call;
    request.words.assign(words.begin(), words.end());
    return reach(homeDir, request, nullptr);
}

} // namespace hold
