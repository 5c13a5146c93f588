// server_test.cpp: the browser desktop's server admits only its own page:
// the token (in the address or the cookie it sets), the Host header of a
// loopback address, the page's own origin for the live connection, and
// nothing but the loopback addresses listening.
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <netinet/in.h>

#include <fstream>
#include <future>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "guard.h"
#include "secret.h"
#include "server.h"
#include "tempdir.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir.path() / "index.html") << "<!doctype html><title>Desktop</title>";
        token = *workplace::web::makeToken();
        workplace::web::ServerConfig config;
        config.token = token;
        config.pageDir = dir.path();
        config.received = [this](std::string m) { received.push_back(std::move(m)); };
        server = std::make_unique<workplace::web::Server>(std::move(config));
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        port = server->port();
        host = "127.0.0.1:" + std::to_string(port);
    }

    http::response<http::string_body> get(const std::string &target, const std::string &hostHeader,
                                          const std::string &cookie = {}) {
        tcp::socket socket(io);
        socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
        http::request<http::string_body> req{http::verb::get, target, 11};
        req.set(http::field::host, hostHeader);
        if (!cookie.empty()) req.set(http::field::cookie, cookie);
        http::write(socket, req);
        beast::flat_buffer buffer;
        http::response<http::string_body> res;
        http::read(socket, buffer, res);
        return res;
    }

    // Opens the live connection; the error when it is refused.
    beast::error_code upgrade(websocket::stream<tcp::socket> &ws, const std::string &origin,
                              const std::string &cookie) {
        ws.next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
        ws.set_option(websocket::stream_base::decorator([&](websocket::request_type &req) {
            if (!origin.empty()) req.set(http::field::origin, origin);
            if (!cookie.empty()) req.set(http::field::cookie, cookie);
        }));
        beast::error_code ec;
        ws.handshake(host, "/live", ec);
        return ec;
    }

    std::string cookie() const { return workplace::web::cookieName(port) + "=" + token; }

    testfs::TempDir dir;
    asio::io_context io;
    std::string token, host;
    unsigned short port = 0;
    std::vector<std::string> received;
    std::unique_ptr<workplace::web::Server> server;
};

TEST_F(ServerTest, RequestsWithoutTheTokenGetForbidden) {
    std::string wrong = token;
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    for (const std::string &target : std::vector<std::string>{"/", "/?token=" + wrong, "/?token=" + token.substr(1),
                                                              "/?token=", "/page/index.html"}) {
        auto res = get(target, host);
        EXPECT_EQ(res.result(), http::status::forbidden) << target;
        EXPECT_LT(res.body().size(), 120u) << target;
        EXPECT_TRUE(res[http::field::set_cookie].empty()) << target;
    }
    auto res = get("/", host, workplace::web::cookieName(port) + "=" + wrong);
    EXPECT_EQ(res.result(), http::status::forbidden);
    // A cookie of another port is another server's.
    res = get("/", host, workplace::web::cookieName(static_cast<unsigned short>(port + 1)) + "=" + token);
    EXPECT_EQ(res.result(), http::status::forbidden);
}

TEST_F(ServerTest, TheTokenSetsAStrictCookieThatAdmitsLaterRequests) {
    auto res = get("/?token=" + token, host);
    ASSERT_EQ(res.result(), http::status::ok);
    std::string set(res[http::field::set_cookie]);
    EXPECT_NE(set.find(cookie()), std::string::npos);
    EXPECT_NE(set.find("HttpOnly"), std::string::npos);
    EXPECT_NE(set.find("SameSite=Strict"), std::string::npos);
    std::string policy(res["Content-Security-Policy"]);
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(res[http::field::cache_control], "no-store");
    EXPECT_EQ(res["X-Frame-Options"], "DENY");

    res = get("/", host, "other=1; " + cookie());
    EXPECT_EQ(res.result(), http::status::ok);
    EXPECT_NE(res.body().find("Desktop"), std::string::npos);
    res = get("/page/..%2findex.html", host, cookie());
    EXPECT_EQ(res.result(), http::status::not_found);
}

TEST_F(ServerTest, AForeignHostIsRefusedEvenWithTheToken) {
    std::string p = std::to_string(port);
    for (const std::string &h : std::vector<std::string>{"evil.example:" + p, "127.0.0.1",
                                                         "127.0.0.1:" + std::to_string(port + 1),
                                                         "localhost.evil.example:" + p, ""}) {
        EXPECT_EQ(get("/?token=" + token, h).result(), http::status::forbidden) << h;
    }
    for (const std::string &h : std::vector<std::string>{"127.0.0.1:" + p, "localhost:" + p, "[::1]:" + p})
        EXPECT_EQ(get("/", h, cookie()).result(), http::status::ok) << h;
}

TEST_F(ServerTest, TheLiveConnectionMustComeFromThePagesOwnOrigin) {
    for (const std::string &origin : std::vector<std::string>{"http://evil.example", "null", "",
                                                              "http://localhost:" + std::to_string(port)}) {
        websocket::stream<tcp::socket> ws(io);
        EXPECT_EQ(upgrade(ws, origin, cookie()), websocket::error::upgrade_declined) << origin;
    }
    websocket::stream<tcp::socket> noToken(io);
    EXPECT_EQ(upgrade(noToken, "http://" + host, ""), websocket::error::upgrade_declined);

    websocket::stream<tcp::socket> ws(io);
    ASSERT_FALSE(upgrade(ws, "http://" + host, cookie()));
    ws.write(asio::buffer(std::string(R"({"t":"echo","pad":"xyz"})")));
    beast::flat_buffer buffer;
    ws.read(buffer);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), R"({"t":"echo","pad":"xyz"})");
}

TEST_F(ServerTest, ANewerPageTakesOverAndTheOlderIsTold) {
    websocket::stream<tcp::socket> first(io), second(io);
    ASSERT_FALSE(upgrade(first, "http://" + host, cookie()));
    ASSERT_FALSE(upgrade(second, "http://" + host, cookie()));
    beast::flat_buffer buffer;
    first.read(buffer);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), R"({"t":"takenover"})");
    server->send(R"({"t":"state"})");
    buffer.clear();
    second.read(buffer);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), R"({"t":"state"})");
}

TEST_F(ServerTest, TheLivePageIsToldThatTheDesktopEndedBeforeItCloses) {
    websocket::stream<tcp::socket> ws(io);
    ASSERT_FALSE(upgrade(ws, "http://" + host, cookie()));
    std::thread stopping([this] { server->stop(); });
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws.read(buffer, ec);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), R"({"t":"ended"})");
    buffer.clear();
    ws.read(buffer, ec);
    EXPECT_EQ(ec, websocket::error::closed);
    stopping.join();
}

TEST_F(ServerTest, NothingListensButTheLoopbackAddresses) {
    for (const std::string &at : server->listening()) {
        std::string address = at.substr(0, at.find(' '));
        EXPECT_TRUE(asio::ip::make_address(address).is_loopback()) << at;
    }
    ifaddrs *list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    int tried = 0;
    for (ifaddrs *a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        auto *in = reinterpret_cast<sockaddr_in *>(a->ifa_addr);
        asio::ip::address_v4 address(ntohl(in->sin_addr.s_addr));
        if (address.is_loopback()) continue;
        tcp::socket socket(io);
        beast::error_code ec;
        socket.connect(tcp::endpoint(address, port), ec);
        EXPECT_TRUE(ec) << address.to_string() << " answered";
        ++tried;
    }
    freeifaddrs(list);
    if (tried == 0) GTEST_SKIP() << "this machine has no address but loopback";
}

TEST(GuardTest, TokensAndHosts) {
    auto a = workplace::web::makeToken(), b = workplace::web::makeToken();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);   // 128 bits
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(workplace::web::sameToken(*a, *a));
    EXPECT_FALSE(workplace::web::sameToken(*b, *a));
    EXPECT_FALSE(workplace::web::sameToken("", ""));
    EXPECT_TRUE(workplace::web::originAllowed("http://127.0.0.1:80", "127.0.0.1:80"));
    EXPECT_FALSE(workplace::web::originAllowed("https://127.0.0.1:80", "127.0.0.1:80"));
    EXPECT_EQ(workplace::web::queryValue("/?a=1&token=xy", "token"), "xy");
    EXPECT_EQ(workplace::web::cookieValue("a=1; workplace-80=t", "workplace-80"), "t");
    EXPECT_FALSE(workplace::web::cookieValue("xworkplace-80=t", "workplace-80"));
}

}  // namespace
