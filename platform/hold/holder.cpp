/*
** holder.cpp: listening on the home's socket and serving one connection
** at a time between the front end's events.
*/
#include "hold/holder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "hold/scope.h"
#include "hold/wire.h"
#include "pm/frontend.h"
#include "wpshell.h"

namespace hold {
namespace {

/* How long a connected peer may take to hand its request over. */
constexpr int kRequestSeconds = 5;

void setTimeouts(int sock) {
    timeval limit{kRequestSeconds, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool samePeer(int sock) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid();
}

/* The stale socket of a holder that died goes first: the lock proves that
** no one listens on it. */
base::Result<UniqueFd> listenOn(const std::filesystem::path &path) {
    UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock) return base::Error{std::string("the home's socket cannot be made: ") + std::strerror(errno)};
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
    ::unlink(path.c_str());
    mode_t mask = ::umask(0077);
    int bound = ::bind(sock.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::umask(mask);
    if (bound != 0 || ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(sock.get(), SOMAXCONN) != 0)
        return base::Error{"the home's socket " + path.string() + " cannot be made: " + std::strerror(errno)};
    return sock;
}

/* A platform call made beside the holder, carried out on its shell. */
std::int32_t call(const std::vector<std::string> &words) {
    auto is = [&](const char *name, size_t args) { return words.size() == args + 1 && words[0] == name; };
    if (is("WinReplaceObjectClass", 3))
        return WinReplaceObjectClass(words[1].c_str(), words[2].c_str(), words[3] == "1" ? TRUE : FALSE);
    if (is("WinRegisterObjectClass", 2)) return WinRegisterObjectClass(words[1].c_str(), words[2].c_str());
    if (is("WinDeRegisterObjectClass", 1)) return WinDeRegisterObjectClass(words[1].c_str());
    return FALSE;
}

} // namespace

Holder::Holder(std::shared_ptr<HomeLock> lock, UniqueFd listen) : lock_(std::move(lock)), listen_(std::move(listen)) {}

Holder::~Holder() {
    ::unlink(lock_->place().socket.c_str());
    listen_.reset();
}

base::Result<std::unique_ptr<Holder>> Holder::serve(const std::filesystem::path &homeDir) {
    auto lock = lockHome(homeDir);
    if (!lock) return lock.error();
    auto listen = listenOn((*lock)->place().socket);
    if (!listen) return listen.error();
    (*lock)->markServing();
    return std::unique_ptr<Holder>(new Holder(std::move(*lock), std::move(*listen)));
}

bool Holder::serveOne(const Run &run) {
    if (pm::dialogActive()) return false;
    UniqueFd conn(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn) return false;
    if (!samePeer(conn.get())) {
        (void)sendReply(conn.get(), Reply::Refused);
        return true;
    }
    setTimeouts(conn.get());
    auto request = receiveRequest(conn.get());
    if (!request || !sendReply(conn.get(), Reply::Started)) return true;
    /* Nothing runs unless the client still waits for it. */
    if (!receiveGo(conn.get(), *request)) return true;
    std::int32_t status = 0;
    if (request->kind == Kind::Call) {
        status = call(request->words);
    } else {
        {
            CommandScope scope(*request);
            status = run(request->words);
        }
        /* The command's reader sees the end of its output once it ends. */
        for (UniqueFd &fd : request->fds) fd.reset();
    }
    /* A setup string among the words may hold a password. */
    for (std::string &word : request->words) explicit_bzero(word.data(), word.size());
    (void)sendReply(conn.get(), Reply::Ended, status);
    return true;
}

} // namespace hold
