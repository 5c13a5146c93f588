/*
** peer.cpp: one inet_diag request per connection, for the exact socket.
*/
#include "peer.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace workplace::web {
namespace {

struct Request {
    nlmsghdr header;
    inet_diag_req_v2 diag;
};

/* The address and port of a socket address, in network order, as the
** table's socket ids hold them. */
bool fillEnd(const sockaddr_storage &at, __be16 &port, __be32 (&address)[4]) {
    if (at.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(at);
        port = in.sin_port;
        address[0] = in.sin_addr.s_addr;
        return true;
    }
    if (at.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(at);
        port = in6.sin6_port;
        static_assert(sizeof in6.sin6_addr == sizeof address);
        std::memcpy(address, &in6.sin6_addr, sizeof address);
        return true;
    }
    return false;
}

} // namespace

SocketTable::SocketTable() {
    fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd_ < 0) return;
    /* The kernel answers at once; a wait beyond that is a fault, not a
    ** reason to stall the server. */
    timeval wait{1, 0};
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
        (void)::close(fd_);   // never used: let go
        fd_ = -1;             // no table: every peer is refused, as without the kernel's answer
    }
}

SocketTable::~SocketTable() {
    if (fd_ >= 0) (void)::close(fd_);   // only read from: nothing the close could tell
}

std::optional<uid_t> SocketTable::peerOwner(int fd) {
    if (fd_ < 0) return std::nullopt;
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0 || local.ss_family != peer.ss_family)
        return std::nullopt;

    /* The peer's socket: its source is our peer, its destination us. */
    Request req{};
    req.header.nlmsg_len = sizeof req;
    req.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    req.header.nlmsg_flags = NLM_F_REQUEST;
    req.header.nlmsg_seq = ++sequence_;
    req.diag.sdiag_family = static_cast<__u8>(peer.ss_family);
    req.diag.sdiag_protocol = IPPROTO_TCP;
    req.diag.idiag_states = ~0u;
    req.diag.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    req.diag.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (!fillEnd(peer, req.diag.id.idiag_sport, req.diag.id.idiag_src) ||
        !fillEnd(local, req.diag.id.idiag_dport, req.diag.id.idiag_dst))
        return std::nullopt;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
        sent = ::sendto(fd_, &req, sizeof req, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof req)) return std::nullopt;

    alignas(nlmsghdr) std::array<char, 8192> buffer;
    for (;;) {
        ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        size_t left = static_cast<size_t>(got);
        for (auto *h = reinterpret_cast<nlmsghdr *>(buffer.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            /* An answer to an earlier request that timed out is passed over. */
            if (h->nlmsg_seq != sequence_) continue;
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return std::nullopt;   /* NLMSG_ERROR: no such socket */
            const auto *msg = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
            bool same = msg->id.idiag_sport == req.diag.id.idiag_sport && msg->id.idiag_dport == req.diag.id.idiag_dport &&
                        std::memcmp(msg->id.idiag_src, req.diag.id.idiag_src, sizeof msg->id.idiag_src) == 0 &&
                        std::memcmp(msg->id.idiag_dst, req.diag.id.idiag_dst, sizeof msg->id.idiag_dst) == 0;
            if (!same) return std::nullopt;
            return static_cast<uid_t>(msg->idiag_uid);
        }
    }
}

} // namespace workplace::web
