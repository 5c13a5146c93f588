/*
** peer.h: whose process is at the other end of a loopback TCP connection.
** The kernel's table of sockets says who owns the peer's socket: asked
** through NETLINK_SOCK_DIAG for that one socket (its address and port are
** the accepted connection's peer address and port), on loopback the
** peer's socket is in this machine's table.  Nothing of the connection is
** read for it.
*/
#ifndef WORKPLACE_WEB_PEER_H
#define WORKPLACE_WEB_PEER_H

#include <optional>
#include <sys/types.h>

namespace workplace::web {

class SocketTable {
public:
    /* Opens the netlink socket once: asking costs no descriptor later,
    ** which matters when the process is short of them. */
    SocketTable();
    ~SocketTable();
    SocketTable(const SocketTable &) = delete;
    SocketTable &operator=(const SocketTable &) = delete;

    /* The user id owning the peer's socket of the connected TCP socket
    ** `fd`; nullopt when the table cannot tell (no such socket any more,
    ** no netlink): such a peer is not served. */
    std::optional<uid_t> peerOwner(int fd);

private:
    int fd_ = -1;
    unsigned sequence_ = 0;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_PEER_H */
