/*
** holder.cpp: listening on the home's socket, taking one connection at a
** time, and keeping the hold on the home.
*/
#include "hold/holder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string>

namespace hold {
namespace {

/* How long a connected peer may take to hand its request over, and to
** answer once it is taken. */
constexpr int kRequestSeconds = 5;

/* False when the socket would let a peer keep the holder waiting. */
bool setTimeouts(int sock) {
    timeval limit{kRequestSeconds, 0};
    return ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 &&
           ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
}

bool samePeer(int sock) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid();
}

ino_t inodeOf(const std::filesystem::path &path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) ? st.st_ino : 0;
}

/* The stale socket of a holder that died goes first: the lock proves that
** no one listens on it. */
base::Result<UniqueFd> listenOn(const std::filesystem::path &path) {
    UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock) return base::Error{std::string("the home's socket cannot be made: ") + std::strerror(errno)};
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
    (void)::unlink(path.c_str());   // none there is the usual case; one that stays makes bind fail
    mode_t mask = ::umask(0077);
    int bound = ::bind(sock.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::umask(mask);
    if (bound != 0 || ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(sock.get(), SOMAXCONN) != 0)
        return base::Error{"the home's socket " + path.string() + " cannot be made: " + std::strerror(errno)};
    return sock;
}

} // namespace

/* ---- Incoming -------------------------------------------------------------- */

Incoming::~Incoming() {
    /* A setup string among the words may hold a password. */
    for (std::string &word : request_.words) explicit_bzero(word.data(), word.size());
}

bool Incoming::start() {
    if (!sendReply(sock_.get(), Reply::Started)) return false;
    /* Nothing runs unless the client still waits for it. */
    base::Status go = receiveGo(sock_.get(), request_);
    if (go) return true;
    /* A client that gave up reads nothing of it. */
    refuse(go.message());
    return false;
}

void Incoming::refuse(std::string_view why) {
    if (answered_) return;
    answered_ = true;
    for (UniqueFd &fd : request_.fds) fd.reset();
    (void)sendRefusal(sock_.get(), why);   // a client that left needs no answer
}

void Incoming::end(int status) {
    if (answered_) return;
    answered_ = true;
    for (UniqueFd &fd : request_.fds) fd.reset();
    (void)sendReply(sock_.get(), Reply::Ended, status);   // a client that left needs no answer
}

/* ---- Arriving -------------------------------------------------------------- */

Arriving::Arriving(UniqueFd sock, Role role)
    : sock_(std::move(sock)), reader_(std::make_unique<RequestReader>(role)),
      deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(kRequestSeconds)) {}

Arriving::Step Arriving::read() {
    assert(reader_ != nullptr);
    switch (reader_->readFrom(sock_.get())) {
    case RequestReader::Step::More: return Step::More;
    case RequestReader::Step::Request: return Step::Ready;
    case RequestReader::Step::Refuse: break;
    }
    refuse(reader_->why());
    return Step::Refused;
}

Incoming Arriving::incoming() {
    assert(reader_ != nullptr);
    Incoming in(std::move(sock_), std::move(reader_->request()));
    reader_.reset();
    return in;
}

void Arriving::refuse(std::string_view why) {
    if (sock_) (void)sendRefusal(sock_.get(), why);   // a client that left needs no answer
    sock_.reset();
}

/* ---- Holder ---------------------------------------------------------------- */

Holder::Holder(std::shared_ptr<HomeLock> lock, UniqueFd listen, ino_t socketInode, Role role)
    : lock_(std::move(lock)), role_(role), listen_(std::move(listen)), socketInode_(socketInode) {}

Holder::~Holder() {
    /* A socket that stays answers no one: the next holder replaces it. */
    if (inodeOf(lock_->paths().socket) == socketInode_) (void)::unlink(lock_->paths().socket.c_str());
    listen_.reset();
}

base::Result<std::unique_ptr<Holder>> Holder::serve(const std::filesystem::path &homeDir, Role role,
                                                    Record *servedBy) {
    assert(role != Role::OneShot);
    auto lock = lockHome(homeDir, kWait, servedBy);
    if (!lock) return lock.error();
    if (!*lock) return std::unique_ptr<Holder>();
    auto listen = listenOn((*lock)->paths().socket);
    if (!listen) return listen.error();
    ino_t inode = inodeOf((*lock)->paths().socket);
    (*lock)->markServing(role);
    return std::unique_ptr<Holder>(new Holder(std::move(*lock), std::move(*listen), inode, role));
}

base::Result<std::optional<Arriving>> Holder::accept() {
    UniqueFd conn(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn) {
        if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) return std::optional<Arriving>();
        return base::Error{std::string("a command cannot be taken: ") + std::strerror(errno)};
    }
    /* The refusals below go to a peer that may have left: nothing to do then. */
    if (!samePeer(conn.get())) {
        (void)sendRefusal(conn.get(), "the home is another user's");
        return std::optional<Arriving>();
    }
    /* Bounds the exchange once the request is in (the go-ahead, the replies). */
    if (!setTimeouts(conn.get())) {
        (void)sendRefusal(conn.get(), std::string("the shell cannot take the command: ") + std::strerror(errno));
        return std::optional<Arriving>();
    }
    return std::optional<Arriving>(Arriving(std::move(conn), role_));
}

base::Status Holder::listenAgain() {
    auto again = listenOn(lock_->paths().socket);
    if (!again) return again.error();
    listen_ = std::move(*again);
    socketInode_ = inodeOf(lock_->paths().socket);
    lock_->markServing(role_);
    return {};
}

base::Status Holder::keep() {
    const RuntimePaths &place = lock_->paths();
    if (base::Status home = sameHome(place); !home) return home;
    if (base::Status locks = lock_->keep(); !locks) return locks;
    if (inodeOf(place.socket) == socketInode_) return {};
    return listenAgain();
}

} // namespace hold
