// fuzz_request.cpp: the bytes a holding shell reads from a command on its
// socket: the hello, the request (header, words, settings), then the
// go-ahead.  The request is read whatever version the hello names, so that
// its reader is reached with the seeds of any release.  The
// bytes arrive through a real socket, as they do in the holder, cut at a
// size that the socket's buffer takes whole.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "hold/wire.h"

namespace {

constexpr size_t kMaxInput = 16384;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) size = kMaxInput;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    int buffer = 1 << 18;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (size > 0 && ::send(pair[0], data, size, MSG_DONTWAIT | MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        ::close(pair[0]);
        ::close(pair[1]);
        return 0;
    }
    ::shutdown(pair[0], SHUT_WR);
    if (auto client = hold::answerHello(pair[1], hold::Role::Session)) {
        auto request = hold::receiveRequest(pair[1]);
        if (request) (void)hold::receiveGo(pair[1], *request);
    }
    ::close(pair[0]);
    ::close(pair[1]);
    return 0;
}
