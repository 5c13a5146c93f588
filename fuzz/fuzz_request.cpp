// fuzz_request.cpp: the bytes a holding shell reads from a command on its
// socket: the hello, the request (header, words, settings), then the
// go-ahead.  The bytes arrive through a real socket, as they do in the
// holder, cut at a size that the socket's buffer takes whole, and are read
// as they come, in pieces of the sizes the first byte picks.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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
    hold::RequestReader reader(hold::Role::Session);
    size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    std::vector<char> bytes(piece);
    hold::RequestReader::Step step = hold::RequestReader::Step::More;
    while (step == hold::RequestReader::Step::More) {
        ssize_t got = ::recv(pair[1], bytes.data(), piece, MSG_DONTWAIT);
        if (got <= 0) break;
        step = reader.take(std::string_view(bytes.data(), static_cast<size_t>(got)), pair[1]);
    }
    if (step == hold::RequestReader::Step::Request) (void)hold::receiveGo(pair[1], reader.request());
    ::close(pair[0]);
    ::close(pair[1]);
    return 0;
}
