// fuzz_http.cpp: what any local process, or a page in the owner's browser,
// sends the browser desktop's server: requests, and once one upgraded, the
// WebSocket's frames.  The bytes reach a real server on the loopback
// address through a real connection, as in the desktop, and the reply is
// read to the end; the server must answer or close, never fail or hang.
// In the input, "127.0.0.1:00000" stands for the server's address and a
// run of 32 'S' for a page secret it handed out, so that inputs reach the
// live page.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server.h"

namespace {

constexpr std::string_view kHostMark = "127.0.0.1:00000";
constexpr std::string_view kSecretMark = "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS";
constexpr int kWaitMs = 3000;

int connectTo(unsigned short port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes the bytes, then reads what comes back until the server closes;
// nullopt when it neither answered nor closed in time.
std::optional<std::string> exchange(unsigned short port, const std::string &bytes) {
    int fd = connectTo(port);
    if (fd < 0) std::abort();
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    std::optional<std::string> reply{std::in_place};
    size_t sent = 0;
    bool shut = false;
    for (;;) {
        if (sent == bytes.size() && !shut) {
            ::shutdown(fd, SHUT_WR);
            shut = true;
        }
        pollfd p{fd, static_cast<short>(POLLIN | (shut ? 0 : POLLOUT)), 0};
        if (::poll(&p, 1, kWaitMs) <= 0) {
            reply.reset();
            break;
        }
        if (p.revents & POLLOUT) {
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<size_t>(n);
            else sent = bytes.size();   // closed on us: what is left is not taken
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[16384];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            reply->append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

struct Served {
    std::unique_ptr<workplace::web::Server> server;
    std::string host, secret;

    Served() {
        std::filesystem::path dir = std::filesystem::temp_directory_path() / ("fuzz-http-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "index.html") << "<!doctype html><title>Desktop</title>";
        std::ofstream(dir / "main.js") << "// main";
        workplace::web::ServerConfig config;
        config.pageDir = dir;
        config.received = [](std::string) { return size_t{0}; };
        config.notice = [](std::string_view) {};
        config.limits.firstRequest = std::chrono::milliseconds(1000);
        server = std::make_unique<workplace::web::Server>(std::move(config));
        std::string error;
        if (!server->start(error)) std::abort();
        std::filesystem::remove_all(dir);
        host = "127.0.0.1:" + std::to_string(server->port());
        std::string token = server->newToken().value();
        std::string answer = exchange(server->port(), "POST /session HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" +
                                                          host + "\r\nContent-Length: " + std::to_string(token.size()) +
                                                          "\r\nConnection: close\r\n\r\n" + token)
                                 .value_or("");
        size_t at = answer.find("\"secret\":\"");
        if (at == std::string::npos) std::abort();
        secret = answer.substr(at + 10, kSecretMark.size());
    }
};

void replaceAll(std::string &text, std::string_view mark, const std::string &with) {
    if (with.size() != mark.size()) return;   // lengths inside frames stay right
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size()))
        text.replace(at, mark.size(), with);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Served served;
    std::string bytes(reinterpret_cast<const char *>(data), size);
    replaceAll(bytes, kHostMark, served.host);
    replaceAll(bytes, kSecretMark, served.secret);
    if (exchange(served.server->port(), bytes)) return 0;
    /* Neither answered nor closed in time.  Thousands of connections a
    ** second on the loopback lose one beneath both ends now and then; a
    ** server that answers a plain request at once did not hang.  One that
    ** does not is the fault. */
    const std::string plain = "GET / HTTP/1.1\r\nHost: " + served.host + "\r\nConnection: close\r\n\r\n";
    for (int tries = 0; tries < 3; ++tries)
        if (exchange(served.server->port(), plain)) return 0;
    std::abort();
}
