/*
** server.cpp: the loopback HTTP and WebSocket server (Boost.Beast on one
** I/O thread).  One page is live at a time: a newer live connection takes
** over, and the older page is told so before its connection closes.
*/
#include "server.h"

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "guard.h"
#include "secret.h"

namespace workplace::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr const char *kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
constexpr size_t kMessageLimit = 64 * 1024;
constexpr const char *kTakenOver = R"({"t":"takenover"})";
constexpr const char *kEnded = R"({"t":"ended"})";
constexpr auto kEndWait = std::chrono::seconds(2);

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

/* Names of the page's files: plain names, no way out of its directory. */
bool plainFileName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string contentType(std::string_view name) {
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

std::optional<std::string> readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class WsSession;

struct Server::Impl {
    ServerConfig config;
    asio::io_context io{1};
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::thread thread;
    unsigned short port = 0;
    std::weak_ptr<WsSession> live;   /* touched on the I/O thread only */

    explicit Impl(ServerConfig c) : config(std::move(c)) {}
    void accept(tcp::acceptor &acceptor);
    void adopt(const std::shared_ptr<WsSession> &session);
    Response respond(const Request &req, bool &refused);
};

/* ---- The live connection ---------------------------------------------- */

class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(Server::Impl &server, beast::tcp_stream stream)
        : server_(server), ws_(std::move(stream)) {}

    void run(Request req) {
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(kMessageLimit);
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            self->server_.adopt(self);
            self->read();
        });
    }

    void send(std::string message) {
        queue_.push_back(std::move(message));
        if (queue_.size() == 1) write();
    }

    /* Says so to the page, then closes once that is written. */
    void takenOver() {
        closing_ = true;
        send(kTakenOver);
    }

    /* The desktop ends: the page is told so; `done` runs once the
    ** connection is closed or has failed. */
    void ended(std::function<void()> done) {
        closing_ = true;
        done_ = std::move(done);
        send(kEnded);
    }

private:
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return;
            std::string text = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            if (!self->closing_) self->received(std::move(text));
            self->read();
        });
    }

    void received(std::string text) {
        /* A bare echo measures the connection alone: answered here, the
        ** shell never sees it. */
        if (text.starts_with(R"({"t":"echo")")) {
            send(std::move(text));
            return;
        }
        if (server_.config.received) server_.config.received(std::move(text));
    }

    void write() {
        ws_.text(true);
        ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->finished();
            self->queue_.pop_front();
            if (!self->queue_.empty()) self->write();
            else if (self->closing_)
                self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code) { self->finished(); });
        });
    }

    void finished() {
        if (done_) std::exchange(done_, nullptr)();
    }

    Server::Impl &server_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    bool closing_ = false;
    std::function<void()> done_;
};

void Server::Impl::adopt(const std::shared_ptr<WsSession> &session) {
    if (auto old = live.lock()) old->takenOver();
    live = session;
    if (config.connected) config.connected();
}

/* ---- Plain requests ---------------------------------------------------- */

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(Server::Impl &server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}

    void read() {
        req_ = {};
        stream_.expires_after(std::chrono::seconds(30));
        http::async_read(stream_, buffer_, req_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (!ec) self->handle();
        });
    }

private:
    void handle() {
        bool refused = false;
        Response res = server_.respond(req_, refused);
        if (!refused && websocket::is_upgrade(req_)) {
            stream_.expires_never();
            std::make_shared<WsSession>(server_, std::move(stream_))->run(std::move(req_));
            return;
        }
        auto shared = std::make_shared<Response>(std::move(res));
        http::async_write(stream_, *shared, [self = shared_from_this(), shared](beast::error_code ec, size_t) {
            if (ec || shared->need_eof()) {
                beast::error_code ignored;
                self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            self->read();
        });
    }

    Server::Impl &server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    Request req_;
};

Response Server::Impl::respond(const Request &req, bool &refused) {
    Response res{http::status::ok, req.version()};
    res.set("Content-Security-Policy", kPolicy);
    res.set("X-Frame-Options", "DENY");
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Referrer-Policy", "no-referrer");
    res.set(http::field::cache_control, "no-store");
    res.keep_alive(req.keep_alive());
    auto fail = [&](http::status status, std::string text) {
        refused = true;
        res.result(status);
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.body() = std::move(text) + "\n";
        res.prepare_payload();
        return res;
    };

    std::string_view host(req[http::field::host].data(), req[http::field::host].size());
    if (!hostAllowed(host, port)) return fail(http::status::forbidden, "Forbidden: this server answers for its loopback address only.");
    std::string_view target(req.target().data(), req.target().size());
    auto fromQuery = queryValue(target, "token");
    std::string_view cookies(req[http::field::cookie].data(), req[http::field::cookie].size());
    auto fromCookie = cookieValue(cookies, cookieName(port));
    bool admitted = (fromQuery && sameToken(*fromQuery, config.token)) ||
                    (fromCookie && sameToken(*fromCookie, config.token));
    if (!admitted) return fail(http::status::forbidden, "Forbidden: open the address that workplace serve printed.");
    if (fromQuery) res.set(http::field::set_cookie, setCookie(port, config.token));

    if (websocket::is_upgrade(req)) {
        if (pathOf(target) != "/live") return fail(http::status::not_found, "Not found.");
        std::string_view origin(req[http::field::origin].data(), req[http::field::origin].size());
        if (!originAllowed(origin, host)) return fail(http::status::forbidden, "Forbidden: the live connection must come from the desktop's own page.");
        return res;
    }
    if (req.method() != http::verb::get) return fail(http::status::method_not_allowed, "Only GET is served.");

    std::string path(pathOf(target));
    std::optional<std::string> body;
    std::string type;
    if (path == "/") {
        body = readFile(config.pageDir / "index.html");
        type = contentType(".html");
    } else if (path.starts_with("/icon/") && path.ends_with(".png") && config.icon) {
        body = config.icon(path.substr(6, path.size() - 10));
        type = contentType(".png");
    } else if (path.starts_with("/page/") && plainFileName(path.substr(6))) {
        body = readFile(config.pageDir / path.substr(6));
        type = contentType(path);
    }
    if (!body) return fail(http::status::not_found, "Not found.");
    res.set(http::field::content_type, type);
    res.body() = std::move(*body);
    res.prepare_payload();
    return res;
}

void Server::Impl::accept(tcp::acceptor &acceptor) {
    acceptor.async_accept([this, &acceptor](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
            /* Small messages both ways: none waits for the one before it. */
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HttpSession>(*this, std::move(socket))->read();
        }
        accept(acceptor);
    });
}

/* ---- Server ------------------------------------------------------------ */

Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() { stop(); }

namespace {

std::unique_ptr<tcp::acceptor> listenOn(asio::io_context &io, const asio::ip::address &address,
                                        unsigned short port, beast::error_code &ec) {
    auto acceptor = std::make_unique<tcp::acceptor>(io);
    tcp::endpoint at(address, port);
    if (acceptor->open(at.protocol(), ec)) return nullptr;
    if (address.is_v6()) acceptor->set_option(asio::ip::v6_only(true), ec);
    acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (acceptor->bind(at, ec) || acceptor->listen(asio::socket_base::max_listen_connections, ec)) return nullptr;
    return acceptor;
}

} // namespace

bool Server::start(std::string &error) {
    Impl &s = *impl_;
    /* A free port is taken on 127.0.0.1 first, then the same one on ::1;
    ** where ::1 is taken by someone else, another free port is tried. */
    for (int attempt = 0; attempt < 16; ++attempt) {
        beast::error_code ec;
        auto v4 = listenOn(s.io, asio::ip::address_v4::loopback(), s.config.port, ec);
        if (!v4) {
            error = "cannot listen on 127.0.0.1: " + ec.message();
            return false;
        }
        unsigned short port = v4->local_endpoint().port();
        auto v6 = listenOn(s.io, asio::ip::address_v6::loopback(), port, ec);
        bool noV6 = !v6 && (ec == asio::error::address_family_not_supported ||
                            ec == boost::system::errc::address_not_available);
        if (!v6 && !noV6) {
            if (s.config.port != 0) {
                error = "cannot listen on [::1]: " + ec.message();
                return false;
            }
            continue;
        }
        s.port = port;
        s.acceptors.push_back(std::move(v4));
        if (v6) s.acceptors.push_back(std::move(v6));
        for (auto &acceptor : s.acceptors) s.accept(*acceptor);
        s.thread = std::thread([&s] { s.io.run(); });
        return true;
    }
    error = "no free port on both loopback addresses";
    return false;
}

void Server::stop() {
    Impl &s = *impl_;
    if (!s.thread.joinable()) return;
    /* The live page hears that the desktop ended, not that it was cut off;
    ** a page that does not answer is not waited for long. */
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    asio::post(s.io, [&s, closed] {
        auto live = s.live.lock();
        if (!live) return closed->set_value();
        live->ended([closed] { closed->set_value(); });
    });
    done.wait_for(kEndWait);
    s.io.stop();
    s.thread.join();
    s.acceptors.clear();
}

unsigned short Server::port() const { return impl_->port; }

std::vector<std::string> Server::listening() const {
    std::vector<std::string> out;
    for (const auto &acceptor : impl_->acceptors) {
        beast::error_code ec;
        tcp::endpoint at = acceptor->local_endpoint(ec);
        if (!ec) out.push_back(at.address().to_string() + " " + std::to_string(at.port()));
    }
    return out;
}

void Server::send(std::string message) {
    Impl &s = *impl_;
    asio::post(s.io, [&s, message = std::move(message)]() mutable {
        if (auto live = s.live.lock()) live->send(std::move(message));
    });
}

} // namespace workplace::web
