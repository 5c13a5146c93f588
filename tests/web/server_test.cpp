// server_test.cpp: the browser desktop's server serves its owner's page
// and no one else: the page's files need no secret and set no cookie; a
// one-time token is exchanged once for a page secret, which alone opens
// the live connection; another page waits until asked for; the Host and
// Origin headers are checked; a peer of another user is closed unread;
// connections are capped, must speak in time, and a refused request loses
// its connection; and what waits, either way, is bounded.
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "admission.h"
#include "guard.h"
#include "loop.h"
#include "offers.h"
#include "heapuse.h"
#include "outqueue.h"
#include "secret.h"
#include "server.h"
#include "tempdir.h"
#include "waits.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using workplace::web::ServerLimits;

using Response = http::response<http::string_body>;
using Live = websocket::stream<tcp::socket>;

using testwait::eventually;

// The sockets this process has open, both ends of the server's
// connections among them.
size_t socketsHere() {
    size_t n = 0;
    std::error_code ec;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
        if (testwait::descriptorOf(::getpid(), std::stoi(fd.path().filename().string())).starts_with("socket:")) ++n;
    return n;
}

// The connections that wait in the queue of the listening socket on
// 127.0.0.1:port, not yet taken by the server.
size_t waitingToBeTaken(unsigned short port) {
    std::ifstream in("/proc/net/tcp");
    char local[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::string line;
    std::getline(in, line);   // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, at, remote, state, queues;
        if (!(fields >> slot >> at >> remote >> state >> queues) || at != local || state != "0A") continue;
        return std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return 0;
}

// True once the peer has closed the connection (reads 0 or fails), within
// the bound.
bool closedByServer(int fd, std::chrono::milliseconds bound = 10s) {
    auto end = std::chrono::steady_clock::now() + bound;
    std::vector<char> unread(256 * 1024);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        // What was sent before the end is read past in large steps: a page
        // cut off may have megabytes waiting.
        ssize_t n = ::recv(fd, unread.data(), unread.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
}

class ServerTest : public ::testing::Test {
protected:
    // Quiet limits: nothing times out while a test looks.
    static ServerLimits quiet() {
        ServerLimits limits;
        limits.firstRequest = 60s;
        return limits;
    }

    void SetUp() override { start(quiet()); }

    // A second call stops the running server and puts a new one in its place. port, host and
    // origin are then set anew, so strings a test built from them earlier are stale. received,
    // notices and connected are not reset and carry on counting.
    void start(ServerLimits limits) {
        if (server) server->stop();
        std::ofstream(dir.path() / "index.html") << "<!doctype html><title>Desktop</title>";
        std::ofstream(dir.path() / "main.js") << "// main";
        workplace::web::ServerConfig config;
        config.pageDir = dir.path();
        // The return value is how many bytes the shell still has waiting. Zero means the shell
        // keeps up, so these tests never make the server pause reading; FloodTest returns the real
        // figure.
        config.received = [this](std::string m) {
            std::lock_guard guard(mutex);
            received.push_back(std::move(m));
            return size_t{0};
        };
        config.connected = [this] { ++connected; };
        config.notice = [this](std::string_view m) {
            std::lock_guard guard(mutex);
            notices.emplace_back(m);
        };
        config.limits = limits;
        // Runs before the config is moved into the server, the last moment a derived fixture can
        // swap a callback. Since start() is called from SetUp and not from a constructor, the
        // override is the one that runs.
        configure(config);
        server = std::make_unique<workplace::web::Server>(std::move(config));
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        port = server->port();
        host = "127.0.0.1:" + std::to_string(port);
        origin = "http://" + host;
    }
    virtual void configure(workplace::web::ServerConfig &) {}

    tcp::socket connectTo(bool v6 = false) {
        tcp::socket socket(io);
        socket.connect(tcp::endpoint(v6 ? asio::ip::address(asio::ip::address_v6::loopback())
                                        : asio::ip::address(asio::ip::address_v4::loopback()),
                                     port));
        return socket;
    }

    struct Answer {
        Response res;
        bool closed = false;   // the server closed the connection after it
    };

    Answer ask(http::request<http::string_body> req, bool v6 = false) {
        tcp::socket socket = connectTo(v6);
        req.prepare_payload();
        http::write(socket, req);
        beast::flat_buffer buffer;
        Answer a;
        http::read(socket, buffer, a.res);
        if (!a.res.keep_alive()) {
            a.closed = closedByServer(socket.native_handle());
            return a;
        }
        // Said to be kept open: it is while a second request on it is answered.
        http::request<http::string_body> again{http::verb::get, "/", 11};
        again.set(http::field::host, host);
        beast::error_code ec;
        http::write(socket, again, ec);
        Response second;
        if (!ec) http::read(socket, buffer, second, ec);
        a.closed = ec.failed();
        return a;
    }

    Answer get(const std::string &target, const std::string &hostHeader, const std::string &cookie = {}) {
        http::request<http::string_body> req{http::verb::get, target, 11};
        req.set(http::field::host, hostHeader);
        if (!cookie.empty()) req.set(http::field::cookie, cookie);
        return ask(std::move(req));
    }

    // An empty `from` stands for the page's own origin, so this helper cannot send a request
    // without an Origin; upgrade() can.
    Answer exchange(const std::string &token, const std::string &from = {}) {
        http::request<http::string_body> req{http::verb::post, "/session", 11};
        req.set(http::field::host, host);
        req.set(http::field::origin, from.empty() ? origin : from);
        req.body() = token;
        return ask(std::move(req));
    }

    std::string token() { return server->newToken().value(); }

    // A fresh page secret, through the exchange the page's script makes.
    std::string secret() {
        Answer a = exchange(token());
        EXPECT_EQ(a.res.result(), http::status::ok);
        const std::string &body = a.res.body();
        // The text searched for is 10 characters long, so the secret starts at at + 10 and runs
        // for 32. If it is missing the result is empty, and page() would then present an empty
        // secret.
        size_t at = body.find(R"("secret":")");
        return at == std::string::npos ? std::string() : body.substr(at + 10, 32);
    }

    // Opens the live connection; the error when it is refused.
    beast::error_code upgrade(Live &ws, const std::string &from, const std::string &cookie = {}) {
        // The headers are captured by value because the decorator runs later, while the handshake
        // request is built. An empty `from` sends no Origin at all. Success is an error code that
        // tests false, hence the EXPECT_FALSE around calls to this.
        ws.next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
        ws.set_option(websocket::stream_base::decorator([from, cookie](websocket::request_type &req) {
            if (!from.empty()) req.set(http::field::origin, from);
            if (!cookie.empty()) req.set(http::field::cookie, cookie);
        }));
        beast::error_code ec;
        ws.handshake(host, "/live", ec);
        return ec;
    }

    // A page on the live connection, presenting `secret`.
    std::unique_ptr<Live> page(const std::string &secret, bool takeover = false) {
        // Returns as soon as the hello is written, not when the server has acted on it. Callers
        // first wait for connected to rise or read the next message, or they would race the
        // server.
        auto ws = std::make_unique<Live>(io);
        EXPECT_FALSE(upgrade(*ws, origin));
        // The write is synchronous, so the temporary string behind the buffer lives long enough.
        ws->write(asio::buffer(R"({"t":"hello","secret":")" + secret + R"(","takeover":)" +
                               (takeover ? "true" : "false") + "}"));
        return ws;
    }

    // Blocks until a whole message or an error arrives, with no bound of its own. An error gives
    // an empty string; pass `failed` to learn which one it was. It is also cleared after a good
    // read.
    static std::string next(Live &ws, beast::error_code *failed = nullptr) {
        beast::flat_buffer buffer;
        beast::error_code ec;
        ws.read(buffer, ec);
        if (failed) *failed = ec;
        return ec ? std::string() : beast::buffers_to_string(buffer.data());
    }

    testfs::TempDir dir;
    asio::io_context io;
    std::string host, origin;
    unsigned short port = 0;
    // Guards received and notices, which the server's callbacks fill while the test reads them.
    // connected is atomic instead, so it can be polled without the lock.
    std::mutex mutex;
    std::vector<std::string> received, notices;
    std::atomic<int> connected{0};
    // Declared last and so destroyed first, while the mutex, vectors and counter its callbacks use
    // still exist.
    std::unique_ptr<workplace::web::Server> server;
};

TEST_F(ServerTest, ThePageAndItsFilesNeedNoSecretAndSetNoCookie) {
    struct Case {
        std::string target;
        http::status status;
    };
    // A made-up token in the address still gets the page, since tokens count only at /session. The
    // encoded slash must not lead out of /page/, even to a file that exists.
    for (const Case &c : std::vector<Case>{{"/", http::status::ok},
                                           {"/?token=0123", http::status::ok},
                                           {"/page/main.js", http::status::ok},
                                           {"/page/..%2findex.html", http::status::not_found},
                                           {"/page/missing.js", http::status::not_found},
                                           {"/state", http::status::not_found}}) {
        Answer a = get(c.target, host);
        EXPECT_EQ(a.res.result(), c.status) << c.target;
        EXPECT_TRUE(a.res[http::field::set_cookie].empty()) << c.target;
        // The two outcomes differ here: a served file leaves the connection open, a 404 ends it.
        EXPECT_EQ(a.closed, c.status != http::status::ok) << c.target;
        EXPECT_EQ(a.res[http::field::cache_control], "no-store") << c.target;
        EXPECT_EQ(a.res["X-Frame-Options"], "DENY") << c.target;
        std::string policy(a.res["Content-Security-Policy"]);
        EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << c.target;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << c.target;
    }
    EXPECT_NE(get("/", host).res.body().find("Desktop"), std::string::npos);
}

TEST_F(ServerTest, AOneTimeTokenIsExchangedOnceForAPageSecret) {
    std::string t = token();
    // Another local port's page cannot spend it.
    Answer foreign = exchange(t, "http://127.0.0.1:" + std::to_string(port + 1));
    // A refusal for the wrong origin must leave the token unspent, which the exchange of the same
    // token just below proves.
    EXPECT_EQ(foreign.res.result(), http::status::forbidden);
    EXPECT_TRUE(foreign.closed);

    Answer first = exchange(t);
    ASSERT_EQ(first.res.result(), http::status::ok);
    EXPECT_TRUE(first.res[http::field::set_cookie].empty());
    EXPECT_EQ(first.res[http::field::cache_control], "no-store");
    // The exact length, 13 + 32 = 45, shows the answer holds the secret and nothing else.
    EXPECT_EQ(first.res.body().size(), std::string(R"({"secret":""})").size() + 32);   // 128 bits
    EXPECT_EQ(first.res.body().find(t), std::string::npos);

    std::string fresh = token();
    std::string wrong = fresh;
    // Changes one character and keeps the length, so only a comparison of the contents can tell
    // this token from the real one.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    // The list starts with the token already spent, then goes through shortened, lengthened,
    // altered and empty ones. All are tried while `fresh` is still waiting.
    for (const std::string &presented :
         std::vector<std::string>{t, fresh.substr(0, 31), fresh.substr(0, 16), fresh + "0", wrong, "", "x"}) {
        Answer a = exchange(presented);
        EXPECT_EQ(a.res.result(), http::status::forbidden) << presented;
        EXPECT_TRUE(a.closed) << presented;
        EXPECT_NE(a.res.body().find("workplace address"), std::string::npos) << presented;
        EXPECT_LT(a.res.body().size(), 200u) << presented;
    }
    // None of those used it up.
    EXPECT_EQ(exchange(fresh).res.result(), http::status::ok);
}

TEST(AdmissionTest, OnlyTheNewestTokensWaitAndASecretAdmitsForGood) {
    workplace::web::Admission admission;
    std::vector<std::string> tokens;
    // One token more than the admission keeps, so the oldest is pushed out: the first no longer
    // works and the last does.
    for (size_t i = 0; i < workplace::web::Admission::kTokens + 1; ++i) tokens.push_back(admission.newToken().value());
    EXPECT_FALSE(admission.exchange(tokens.front()));
    auto secret = admission.exchange(tokens.back());
    ASSERT_TRUE(secret);
    EXPECT_NE(*secret, tokens.back());
    EXPECT_TRUE(admission.admits(*secret));
    // Asked twice on purpose: unlike a token, a secret is not used up, which is what lets a
    // reloaded page present it again.
    EXPECT_TRUE(admission.admits(*secret));
    EXPECT_FALSE(admission.admits(tokens[1]));   // a token is no secret
    EXPECT_FALSE(admission.admits(secret->substr(1)));
}

TEST_F(ServerTest, OnlyAPageSecretOpensTheLiveConnectionNeverACookie) {
    std::string s = secret();
    std::string t = token();
    struct Case {
        std::string name, hello, cookie;
    };
    // The first two cases carry the real secret in a cookie and leave it out of the hello, so they
    // would pass if cookies counted. The others put a token, a shortened or lengthened secret, a
    // number, or plain text in the hello's place.
    for (const Case &c : std::vector<Case>{
             {"no hello", R"({"t":"input"})", "workplace-" + std::to_string(port) + "=" + s},
             {"no secret", R"({"t":"hello"})", "secret=" + s},
             {"a token", R"({"t":"hello","secret":")" + t + R"("})", ""},
             {"a prefix", R"({"t":"hello","secret":")" + s.substr(0, 31) + R"("})", ""},
             {"one more", R"({"t":"hello","secret":")" + s + R"(0"})", ""},
             {"not text", R"({"t":"hello","secret":12})", ""},
             {"not json", "hello " + s, ""}}) {
        Live ws(io);
        ASSERT_FALSE(upgrade(ws, origin, c.cookie)) << c.name;
        ws.write(asio::buffer(c.hello));
        EXPECT_EQ(next(ws), R"({"t":"refused"})") << c.name;
        // A second read is needed after the refusal: the close code is known only once the close
        // frame itself has been read.
        beast::error_code ec;
        next(ws, &ec);
        EXPECT_EQ(ec, websocket::error::closed) << c.name;
        EXPECT_EQ(ws.reason().code, websocket::close_code::policy_error) << c.name;
    }
    // None of the refused pages may have reached the connected callback, so the wait below for
    // exactly 1 counts the good page alone.
    EXPECT_EQ(connected.load(), 0);
    auto live = page(s);
    ASSERT_TRUE(eventually([&] { return connected.load() == 1; }));
    // The server answers an echo itself and does not hand it to the shell, which is why received
    // holds one message afterwards and not two.
    live->write(asio::buffer(std::string(R"({"t":"echo","pad":"xyz"})")));
    EXPECT_EQ(next(*live), R"({"t":"echo","pad":"xyz"})");
    live->write(asio::buffer(std::string(R"({"t":"open","h":1})")));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard guard(mutex);
        return received.size() == 1;
    }));
    EXPECT_EQ(received.front(), R"({"t":"open","h":1})");
}

TEST_F(ServerTest, AForeignHostIsRefusedAndTheConnectionClosed) {
    std::string p = std::to_string(port);
    // Besides a foreign name these are the right address without a port, with the wrong port, a
    // name that merely begins with localhost, and an empty Host. A check by prefix would let the
    // fourth through.
    for (const std::string &h : std::vector<std::string>{"evil.example:" + p, "127.0.0.1",
                                                         "127.0.0.1:" + std::to_string(port + 1),
                                                         "localhost.evil.example:" + p, ""}) {
        Answer a = get("/", h);
        EXPECT_EQ(a.res.result(), http::status::forbidden) << h;
        EXPECT_TRUE(a.closed) << h;
    }
    // All three names are accepted over the same IPv4 connection: the header is checked against
    // the server's own names, not against the address the peer used.
    for (const std::string &h : std::vector<std::string>{"127.0.0.1:" + p, "localhost:" + p, "[::1]:" + p})
        EXPECT_EQ(get("/", h).res.result(), http::status::ok) << h;
}

TEST_F(ServerTest, TheOwnerIsServedOnTheIpv6LoopbackToo) {
    // Each address listened on has an entry, so fewer than two means the IPv6 loopback could not
    // be used.
    if (server->listening().size() < 2) GTEST_SKIP() << "no ::1 here";
    http::request<http::string_body> req{http::verb::get, "/", 11};
    req.set(http::field::host, "[::1]:" + std::to_string(port));
    EXPECT_EQ(ask(std::move(req), true).res.result(), http::status::ok);
}

TEST_F(ServerTest, TheLiveConnectionMustComeFromThePagesOwnOrigin) {
    for (const std::string &from : std::vector<std::string>{"http://evil.example", "null", "",
                                                            "http://localhost:" + std::to_string(port),
                                                            "http://127.0.0.1:" + std::to_string(port + 1)}) {
        Live ws(io);
        // Beast gives upgrade_declined when the answer is ordinary HTTP and not a switch to
        // WebSocket.
        EXPECT_EQ(upgrade(ws, from), websocket::error::upgrade_declined) << from;
        EXPECT_TRUE(closedByServer(ws.next_layer().native_handle())) << from;
    }
}

TEST_F(ServerTest, ANewPageWaitsUntilAskedForAndAReloadTakesOver) {
    std::string a = secret(), b = secret();
    auto first = page(a);
    // connected rises once for each page that gets the desktop: 1 here, then 2, 3 and 4 below. A
    // page that only waits does not raise it, so each wait also shows that the takeover really
    // happened.
    ASSERT_TRUE(eventually([&] { return connected.load() == 1; }));
    // Another page with a secret of its own waits; the first keeps the desktop.
    auto second = page(b);
    EXPECT_EQ(next(*second), R"({"t":"elsewhere"})");
    second->write(asio::buffer(std::string(R"({"t":"input"})")));
    // Sent while the second page waits. That page must not get it, and the next desktop message it
    // reads below is indeed n 2.
    server->send(R"({"t":"desktop","n":1})");
    EXPECT_EQ(next(*first), R"({"t":"desktop","n":1})");
    EXPECT_EQ(connected.load(), 1);
    {
        std::lock_guard guard(mutex);
        EXPECT_TRUE(received.empty()) << "a waiting page reaches the shell";
    }
    // Asked for there, it takes over; the first is told and closed.
    second->write(asio::buffer(std::string(R"({"t":"takeover"})")));
    EXPECT_EQ(next(*first), R"({"t":"takenover"})");
    ASSERT_TRUE(eventually([&] { return connected.load() == 2; }));
    // Sent only after connected has risen; earlier, the message could still have gone to the first
    // page.
    server->send(R"({"t":"desktop","n":2})");
    EXPECT_EQ(next(*second), R"({"t":"desktop","n":2})");
    // A reload of the live page presents its secret: it takes over at once.
    auto reloaded = page(b);
    EXPECT_EQ(next(*second), R"({"t":"takenover"})");
    ASSERT_TRUE(eventually([&] { return connected.load() == 3; }));
    server->send(R"({"t":"desktop","n":3})");
    EXPECT_EQ(next(*reloaded), R"({"t":"desktop","n":3})");
    // The page taken over may ask for the desktop back.
    auto back = page(a, true);
    EXPECT_EQ(next(*reloaded), R"({"t":"takenover"})");
    ASSERT_TRUE(eventually([&] { return connected.load() == 4; }));
}

// A secret is held by one connection: more of them presenting one secret,
// the live page's or a waiting page's, each take the place of the one
// before, and however many there are (never read, never answering the
// close), the cap closes them first: the page, reloaded, has the desktop,
// and a page with a secret of its own is still admitted.
TEST_F(ServerTest, ManyConnectionsPresentingOneSecretDoNotShutThePageOut) {
    for (bool live : {true, false}) {
        SCOPED_TRACE(live ? "the live page's secret" : "a waiting page's secret");
        start(quiet());
        connected = 0;
        std::string owner = secret(), other = secret();
        auto first = page(owner);
        ASSERT_TRUE(eventually([&] { return connected.load() == 1; }));
        std::vector<std::unique_ptr<Live>> flood;
        for (size_t i = 0; i < ServerLimits{}.connections + 8; ++i) flood.push_back(page(live ? owner : other));
        // The last of them holds the secret: it was told nothing else.
        if (live) {
            ASSERT_TRUE(eventually([&] { return connected.load() == 1 + static_cast<int>(flood.size()); }));
        } else {
            EXPECT_EQ(next(*flood.back()), R"({"t":"elsewhere"})");
        }
        auto reloaded = page(owner);
        int adopted = live ? 2 + static_cast<int>(flood.size()) : 2;
        ASSERT_TRUE(eventually([&] { return connected.load() == adopted; }));
        server->send(R"({"t":"desktop","n":1})");
        EXPECT_EQ(next(*reloaded), R"({"t":"desktop","n":1})");
        auto another = page(secret());
        EXPECT_EQ(next(*another), R"({"t":"elsewhere"})");
    }
}

TEST_F(ServerTest, EveryPageIsToldThatTheDesktopEndedBeforeItCloses) {
    auto live = page(secret());
    ASSERT_TRUE(eventually([&] { return connected.load() == 1; }));
    auto waiting = page(secret());
    EXPECT_EQ(next(*waiting), R"({"t":"elsewhere"})");
    // The stop runs on a thread of its own so that this one can read the last messages and finish
    // both closing handshakes meanwhile.
    std::thread stopping([this] { server->stop(); });
    for (Live *ws : {live.get(), waiting.get()}) {
        EXPECT_EQ(next(*ws), R"({"t":"ended"})");
        beast::error_code ec;
        next(*ws, &ec);
        EXPECT_EQ(ec, websocket::error::closed);
    }
    stopping.join();
}

TEST_F(ServerTest, NothingListensButTheLoopbackAddresses) {
    for (const std::string &at : server->listening()) {
        // An entry is the address, a blank and more; only the part before the blank is parsed.
        std::string address = at.substr(0, at.find(' '));
        EXPECT_TRUE(asio::ip::make_address(address).is_loopback()) << at;
    }
    ifaddrs *list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    int tried = 0;
    for (ifaddrs *a = list; a != nullptr; a = a->ifa_next) {
        // getifaddrs may list an interface without an address, so null is skipped before the
        // family is looked at. Only IPv4 addresses are tried.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        auto *in = reinterpret_cast<sockaddr_in *>(a->ifa_addr);
        // The kernel keeps the address in network byte order, while address_v4 takes a number in
        // host order.
        asio::ip::address_v4 address(ntohl(in->sin_addr.s_addr));
        if (address.is_loopback()) continue;
        tcp::socket socket(io);
        beast::error_code ec;
        socket.connect(tcp::endpoint(address, port), ec);
        EXPECT_TRUE(ec) << address.to_string() << " answered";
        ++tried;
    }
    freeifaddrs(list);
    // With no other address nothing was tried, so the test reports a skip and not a pass that
    // proves nothing.
    if (tried == 0) GTEST_SKIP() << "this machine has no address but loopback";
}

// Fields the server does not look at are skipped as they are read, however
// long: cookies that other local servers planted for 127.0.0.1, a page's
// own header of any size, the browser's preflight naming a long one.  Only
// a header over the limit in all gets 431, and a field the server keeps
// that is too long for it is a bad request; each is answered, and the
// server serves on.
TEST_F(ServerTest, LongFieldsAndPlantedCookiesAreSkippedAndOnlyAHeaderOverTheLimitGets431) {
    ServerLimits limits;   // the served desktop's own: 1 MiB
    start(limits);
    std::string cookies = "workplace-" + std::to_string(port) + "=fake";
    for (int i = 0; i < 20; ++i) cookies += "; junk" + std::to_string(i) + "=" + std::string(4000, 'j');
    const std::string longName(70000, 'X');
    struct Case {
        std::string name, request;
        http::status status;
        bool closed;
    };
    const std::string get = "GET / HTTP/1.1\r\nHost: " + host + "\r\n";
    const std::vector<Case> cases = {
        {"80 KB of planted cookies", get + "Cookie: " + cookies + "\r\n\r\n", http::status::ok, false},
        {"a field of 70,000 bytes", get + "X-Long: " + std::string(70000, 'v') + "\r\n\r\n", http::status::ok, false},
        {"a field name of 70,000 characters", get + longName + ": v\r\n\r\n", http::status::ok, false},
        {"a preflight naming a header of 70,000 characters",
         "OPTIONS /session HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://127.0.0.1:" + std::to_string(port + 1) +
             "\r\nAccess-Control-Request-Method: GET\r\nAccess-Control-Request-Headers: " + longName + "\r\n\r\n",
         http::status::method_not_allowed, true},
        {"a Host of 70,000 bytes", "GET / HTTP/1.1\r\nHost: " + std::string(70000, 'h') + "\r\n\r\n",
         http::status::bad_request, true},
        {"a header over 1 MiB in all", get + "Cookie: " + std::string(1100 * 1024, 'c') + "\r\n\r\n",
         http::status::request_header_fields_too_large, true},
    };
    for (const Case &c : cases) {
        tcp::socket socket = connectTo();
        asio::write(socket, asio::buffer(c.request));
        beast::flat_buffer buffer;
        Response res;
        beast::error_code ec;
        http::read(socket, buffer, res, ec);
        ASSERT_FALSE(ec) << c.name << ": " << ec.message();
        EXPECT_EQ(res.result(), c.status) << c.name;
        EXPECT_EQ(closedByServer(socket.native_handle(), c.closed ? 10s : 300ms), c.closed) << c.name;
        EXPECT_EQ(this->get("/", host).res.result(), http::status::ok) << "served on after " << c.name;
    }
    std::lock_guard guard(mutex);
    EXPECT_TRUE(notices.empty()) << notices.front();
}

TEST_F(ServerTest, AConnectionThatSaysNothingInTimeIsClosed) {
    ServerLimits limits = quiet();
    limits.firstRequest = 300ms;
    start(limits);
    tcp::socket silent = connectTo();
    EXPECT_TRUE(closedByServer(silent.native_handle()));
    // A live connection that never presents its secret goes the same way.
    Live ws(io);
    ASSERT_FALSE(upgrade(ws, origin));
    EXPECT_TRUE(closedByServer(ws.next_layer().native_handle()));
    // One that did stays: a silent one made after it is closed, and the
    // time of the one before would have run out first.
    auto live = page(secret());
    ASSERT_TRUE(eventually([&] { return connected.load() == 1; }));
    tcp::socket later = connectTo();
    EXPECT_TRUE(closedByServer(later.native_handle()));
    live->write(asio::buffer(std::string(R"({"t":"echo"})")));
    EXPECT_EQ(next(*live), R"({"t":"echo"})");
}

// At the cap a new connection closes the oldest one that presented no
// secret: the live page, older than all, stays, and so does every younger
// one (each still answers).
TEST_F(ServerTest, AtTheCapANewConnectionClosesTheOldestWithoutASecret) {
    const size_t cap = ServerLimits{}.connections;
    ASSERT_EQ(cap, 32u);
    // The exchange's own connection gone at both ends: it counts no more.
    const size_t listening = socketsHere();
    std::string s = secret();
    ASSERT_TRUE(eventually([&] { return socketsHere() == listening; }));
    auto live = page(s);
    ASSERT_TRUE(eventually([&] { return connected.load() == 1; }));
    auto answers = [&](tcp::socket &socket) {
        http::request<http::string_body> req{http::verb::get, "/", 11};
        req.set(http::field::host, host);
        beast::error_code ec;
        http::write(socket, req, ec);
        beast::flat_buffer buffer;
        Response res;
        if (!ec) http::read(socket, buffer, res, ec);
        return !ec && res.result() == http::status::ok;
    };
    // The server takes connections one after another: once the newest is
    // answered, every one before it was admitted first.
    std::vector<tcp::socket> idle;
    for (size_t i = 1; i < cap; ++i) idle.push_back(connectTo());
    for (size_t oldest : {0, 1}) {
        SCOPED_TRACE("connection " + std::to_string(cap + 1 + oldest));
        tcp::socket newest = connectTo();
        EXPECT_TRUE(answers(newest));
        EXPECT_TRUE(closedByServer(idle[oldest].native_handle()));
        for (size_t i = oldest + 1; i < idle.size(); ++i) EXPECT_TRUE(answers(idle[i])) << i;
        live->write(asio::buffer(std::string(R"({"t":"echo"})")));
        EXPECT_EQ(next(*live), R"({"t":"echo"})");
        idle.push_back(std::move(newest));
    }
}

TEST_F(ServerTest, APeerOfAnotherUserIsClosedBeforeAnythingIsRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to change user";
    // Built before the fork, so the child has nothing left to allocate and needs only plain system
    // calls.
    std::string request = "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // do it. Exit status 77 tells the parent to skip the test.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0) ::_exit(2);
        if (::write(fd, request.data(), request.size()) < 0) ::_exit(0);   // already closed
        char reply[64];
        // End of stream or an error means the server closed without answering and exits 0. A
        // single byte of answer exits 1 and fails the test.
        ssize_t n = ::read(fd, reply, sizeof reply);
        ::_exit(n <= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot change user";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user was answered: " << status;
    EXPECT_EQ(get("/", host).res.result(), http::status::ok);   // the owner still is
}

// The cap plus one idle connections from another process of the owner's,
// with the process's descriptors to spare or short of them; the owner's
// request is answered within a second, and the server stays idle meanwhile.
TEST_F(ServerTest, IdleConnectionsAtTheCapDoNotLockTheOwnerOut) {
    ServerLimits limits;   // the served desktop's own: idle ones wait 5 s
    start(limits);
    for (bool shortOfDescriptors : {false, true}) {
        SCOPED_TRACE(shortOfDescriptors ? "short of descriptors" : "descriptors to spare");
        int ready[2], done[2], answer[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(done), 0);
        ASSERT_EQ(::pipe(answer), 0);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        if (shortOfDescriptors) {
            int lowest = ::dup(0);
            ::close(lowest);
            rlimit lowered = saved;
            lowered.rlim_cur = static_cast<rlim_t>(lowest) + limits.connections / 3;
            ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        }
        std::string request = "GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Children use plain system calls only: the parent has threads.
        size_t idle = limits.connections + 1;
        pid_t holder = ::fork();
        if (holder == 0) {
            ::setrlimit(RLIMIT_NOFILE, &saved);
            for (size_t i = 0; i < idle; ++i) {
                int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0) ::_exit(2);
            }
            char c = 'r';
            if (::write(ready[1], &c, 1) != 1) ::_exit(2);
            ssize_t ignored = ::read(done[0], &c, 1);   // holds them until told
            (void)ignored;
            ::_exit(0);
        }
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        // Once the server has taken the idle connections in, a second while
        // they sit.
        ASSERT_TRUE(eventually([&] { return waitingToBeTaken(port) == 0; }));
        timespec cpu0{}, cpu1{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        std::this_thread::sleep_for(1s);   // not a wait: the span over which a busy server would show
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        double cpu = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;

        pid_t owner = ::fork();
        if (owner == 0) {
            ::setrlimit(RLIMIT_NOFILE, &saved);
            timespec t0{}, t1{};
            ::clock_gettime(CLOCK_MONOTONIC, &t0);
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            char reply[16] = {};
            bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 &&
                      ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()) &&
                      ::read(fd, reply, 12) == 12;
            ::clock_gettime(CLOCK_MONOTONIC, &t1);
            int ms = static_cast<int>((t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_nsec - t0.tv_nsec) / 1000000);
            int result[2] = {ok && std::string_view(reply, 12) == "HTTP/1.1 200" ? 1 : 0, ms};
            ssize_t ignored = ::write(answer[1], result, sizeof result);
            (void)ignored;
            ::_exit(0);
        }
        int result[2] = {0, 0};
        ASSERT_EQ(::read(answer[0], result, sizeof result), static_cast<ssize_t>(sizeof result));
        ASSERT_EQ(::write(done[1], "d", 1), 1);
        ::waitpid(owner, nullptr, 0);
        ::waitpid(holder, nullptr, 0);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        for (int fd : {ready[0], ready[1], done[0], done[1], answer[0], answer[1]}) ::close(fd);

        EXPECT_EQ(result[0], 1) << "the owner's request was not answered";
        EXPECT_LT(result[1], 1000) << "ms to the owner's answer";
        EXPECT_LT(cpu, 0.3) << "s of CPU in one second beside idle connections";
        std::lock_guard guard(mutex);
        EXPECT_EQ(notices.size(), shortOfDescriptors ? 1u : 0u);
    }
}

// What waits to be written to a page that never reads is bounded: a newer
// snapshot of a view takes the place of the waiting one, and a page that
// lets other messages pile up is cut off.
TEST_F(ServerTest, APageThatNeverReadsCostsBoundedMemory) {
    ServerLimits limits = quiet();
    limits.toPageBytes = 4 * 1024 * 1024;
    start(limits);
    const std::string big(1024 * 1024, 'x');
    // Each message is a little over 1 MiB, so the 200 sent below would take some 200 MiB if they
    // were all kept.
    auto numbered = [&](int i) { return R"({"t":"view","n":)" + std::to_string(i) + R"(,"pad":")" + big + R"("})"; };
    const size_t bound = 24u * 1024 * 1024;   // the 4 MiB bound, what is being written, and slack

    // Snapshots of one view: only the newest waits, and the page gets it.
    auto slow = page(secret());
    ASSERT_TRUE(eventually([&] { return connected.load() == 1; }));
    size_t before = testmem::heapInUse();
    for (int i = 0; i < 200; ++i) server->send(numbered(i), "view:1");
    // The minimum keeps the unsigned subtraction from wrapping: if the heap shrank from 30 MiB to
    // 25, the result is 25 - 25 = 0 and not a huge number.
    EXPECT_LT(testmem::heapInUse() - std::min(before, testmem::heapInUse()), bound);
    // Older snapshots already on their way may come first, so reading goes on until number 199. An
    // empty string would mean the connection failed before the newest one arrived.
    for (std::string m; (m = next(*slow)).find(R"("n":199)") == std::string::npos;) ASSERT_FALSE(m.empty());

    // Messages without a key: the page is cut off at the bound.
    auto stuck = page(secret(), true);
    ASSERT_TRUE(eventually([&] { return connected.load() == 2; }));
    before = testmem::heapInUse();
    for (int i = 0; i < 200; ++i) server->send(numbered(i));
    EXPECT_LT(testmem::heapInUse() - std::min(before, testmem::heapInUse()), bound);
    EXPECT_TRUE(closedByServer(stuck->next_layer().native_handle(), 20s));
}

// A flood of valid messages while the shell is busy: the page is not read
// while the shell has enough waiting, nothing is lost, and reading resumes
// once the shell took it.  Over the hard limit the page is closed with 1008.
class FloodTest : public ServerTest {
protected:
    // Messages now go into a real event loop that nobody empties until the test does, and the
    // server is told how many bytes wait there. It pauses, resumes or closes the page by that
    // figure.
    void configure(workplace::web::ServerConfig &config) override {
        config.received = [this](std::string m) {
            size_t waiting = loop->post(std::move(m));
            size_t seen = mostWaiting.load();
            // Keeps the largest value seen without a lock. A failed exchange loads the current
            // maximum into seen, so the loop ends once this value is stored or a larger one is
            // already there.
            while (waiting > seen && !mostWaiting.compare_exchange_weak(seen, waiting)) {}
            return waiting;
        };
    }
    void SetUp() override {
        // The loop has to exist before start(), because the callback installed by configure()
        // posts to it. The base SetUp is not called, as start() is called here with the flood
        // limits.
        loop = std::make_unique<workplace::EventLoop>();
        ServerLimits limits = quiet();
        // Reading stops at 512 KiB and resumes at 128 KiB; the gap keeps the server from switching
        // to and fro with each message. The hard limit lies above both, so a page that is paused
        // in time does not reach it.
        limits.shellPause = 512 * 1024;
        limits.shellResume = 128 * 1024;
        limits.shellLimit = 2 * 1024 * 1024;
        start(limits);
        // The callback looks up server when it runs, so it also reaches a server that a later
        // start() put in place.
        loop->onDrained(limits.shellResume, [this] { server->resume(); });
    }
    // Members of this class are destroyed before those of the base, so the loop would go while the
    // server still existed. Stopping the server here comes before either is destroyed.
    void TearDown() override { server->stop(); }

    std::unique_ptr<workplace::EventLoop> loop;
    std::atomic<size_t> mostWaiting{0};
};

TEST_F(FloodTest, AFloodWhileTheShellIsBusyWaitsInTheSocketNotInMemory) {
    constexpr int kMessages = 600;
    const std::string pad(60 * 1024, 'p');
    auto flooding = page(secret());
    ASSERT_TRUE(eventually([&] { return connected.load() == 1; }));
    size_t before = testmem::heapInUse();
    std::atomic<int> sent{0};
    std::atomic<pid_t> writing{0};
    std::thread writer([&] {
        writing = ::gettid();
        for (int i = 0; i < kMessages; ++i) {
            beast::error_code ec;
            flooding->write(asio::buffer(R"({"t":"input","n":)" + std::to_string(i) + R"(,"pad":")" + pad + R"("})"), ec);
            if (ec) return;
            ++sent;
        }
    });
    // The shell is busy: once it has enough waiting the server reads no
    // more, and the writer stalls in its send with most of the flood unread.
    int stalledAt = -1;
    ASSERT_TRUE(eventually([&] {
        if (mostWaiting.load() < 512u * 1024) return false;
        std::vector<unsigned long> call = testwait::blockedIn(writing.load());
        if (call.empty() || (call[0] != SYS_sendmsg && call[0] != SYS_sendto && call[0] != SYS_write &&
                             call[0] != SYS_writev && call[0] != SYS_poll && call[0] != SYS_ppoll))
            return false;
        stalledAt = sent.load();
        return true;
    }, 30s));
    EXPECT_LT(stalledAt, kMessages);
    EXPECT_LE(mostWaiting.load(), 512u * 1024 + 64 * 1024 + 1024);
    EXPECT_LT(testmem::heapInUse() - std::min(before, testmem::heapInUse()), 8u * 1024 * 1024);
    // The shell takes what waits: every message comes, in order.
    std::string message;
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(loop->waitEvent(message, 20000), workplace::EventLoop::Woken::Message) << i;
        ASSERT_TRUE(message.starts_with(R"({"t":"input","n":)" + std::to_string(i) + ",")) << i;
    }
    writer.join();
    EXPECT_EQ(sent.load(), kMessages);
}

TEST_F(FloodTest, OverTheHardLimitThePageIsClosedWith1008) {
    ServerLimits limits = quiet();
    limits.shellPause = 4 * 1024 * 1024;   // never paused: the hard limit comes first
    // Four messages of 60 KiB make 240 KiB and the fifth passes 256, so eight are more than
    // enough. Nobody empties the loop in this test, so the count only grows.
    limits.shellLimit = 256 * 1024;
    start(limits);
    auto flooding = page(secret());
    ASSERT_TRUE(eventually([&] { return connected.load() == 1; }));
    const std::string message = R"({"t":"input","pad":")" + std::string(60 * 1024, 'p') + R"("})";
    for (int i = 0; i < 8; ++i) {
        beast::error_code ec;
        flooding->write(asio::buffer(message), ec);
        // A write may fail once the server has closed, which is expected here. The reads below
        // find out how the connection ended.
        if (ec) break;
    }
    beast::error_code ec;
    while (!ec) next(*flooding, &ec);
    EXPECT_EQ(ec, websocket::error::closed);
    EXPECT_EQ(flooding->reason().code, websocket::close_code::policy_error);
}

TEST(OutQueueTest, NewerSnapshotsOfAViewReplaceWaitingOnesWithinTheBound) {
    using workplace::web::OutQueue;
    // taken is the answer expected from push for that message; left in the case below is what pop
    // should then give, in order.
    struct Push {
        std::string text, key;
        bool taken;
    };
    struct Case {
        const char *name;
        size_t limit;
        std::vector<Push> pushes;
        std::vector<std::string> left;
    };
    // With a bound of 10, five bytes and six would make 11, so the six are refused, yet four more
    // still fit at 9. Nine bytes replacing nine under the same key count as 9 and not 18. Ten
    // bytes pass a bound of 4 because the queue is empty.
    for (const Case &c : std::vector<Case>{
             {"a newer one of a key replaces the waiting one, at the end", 100,
              {{"a1", "a", true}, {"b1", "b", true}, {"a2", "a", true}}, {"b1", "a2"}},
             {"messages without a key all wait", 100, {{"x", "", true}, {"x", "", true}}, {"x", "x"}},
             {"over the bound nothing is queued", 10,
              {{"12345", "", true}, {"123456", "", false}, {"1234", "", true}}, {"12345", "1234"}},
             {"a replacement is measured without the one it replaces", 10,
              {{"123456789", "v", true}, {"abcdefghi", "v", true}}, {"abcdefghi"}},
             {"one message alone goes in whatever its size", 4, {{"0123456789", "v", true}}, {"0123456789"}},
         }) {
        OutQueue q(c.limit);
        for (const Push &p : c.pushes) EXPECT_EQ(q.push(p.text, p.key), p.taken) << c.name << ": " << p.text;
        std::vector<std::string> left;
        // The total is read before anything is popped and each message's size is taken off it.
        // Ending at zero shows that replaced and refused messages left nothing behind in the
        // count.
        size_t bytes = q.bytes();
        while (auto m = q.pop()) {
            bytes -= m->size();
            left.push_back(*m);
        }
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(bytes, 0u) << c.name;
    }
}

TEST(GuardTest, TokensHostsAndTheAddress) {
    auto a = workplace::web::makeToken(), b = workplace::web::makeToken();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);   // 128 bits
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(workplace::web::sameToken(*a, *a));
    EXPECT_FALSE(workplace::web::sameToken(*b, *a));
    EXPECT_FALSE(workplace::web::sameToken("", ""));
    EXPECT_TRUE(workplace::web::originAllowed("http://127.0.0.1:80", "127.0.0.1:80"));
    EXPECT_FALSE(workplace::web::originAllowed("https://127.0.0.1:80", "127.0.0.1:80"));
    EXPECT_EQ(workplace::web::desktopAddress(8080, "ab"), "http://127.0.0.1:8080/?token=ab");
    // A browser leaves the default port out of Host: taken on port 80 alone.
    struct HostCase {
        const char *host;
        unsigned short port;
        bool allowed;
    };
    for (const HostCase &c : std::vector<HostCase>{{"127.0.0.1", 80, true},
                                                   {"[::1]", 80, true},
                                                   {"localhost", 80, true},
                                                   {"127.0.0.1:80", 80, true},
                                                   {"127.0.0.1", 8080, false},
                                                   {"127.0.0.1:", 80, false},
                                                   {"evil.example", 80, false},
                                                   {"127.0.0.1:8080", 8080, true}})
        EXPECT_EQ(workplace::web::hostAllowed(c.host, c.port), c.allowed) << c.host << " on " << c.port;
    EXPECT_TRUE(workplace::web::originAllowed("http://127.0.0.1", "127.0.0.1"));
}

// POST /upload: the pieces of a file the shell granted, from the live page
// alone, in order, each at most 1 MiB; a refused piece ends its upload
// with nothing of it kept.
class UploadTest : public ServerTest {
protected:
    struct Sink {
        std::mutex mutex;
        std::string bytes;
        int finished = 0;
        bool dropped = false;
    };

    // A grant of `size` bytes whose sink records what it was given and
    // whether it went without finishing.
    std::string grant(std::uint64_t size, std::shared_ptr<Sink> sink) {
        struct Guard {
            std::shared_ptr<Sink> sink;
            ~Guard() {
                std::lock_guard g(sink->mutex);
                if (sink->finished == 0) sink->dropped = true;
            }
        };
        auto guard = std::make_shared<Guard>();
        guard->sink = sink;
        workplace::web::UploadSink u;
        u.size = size;
        u.write = [guard](std::string_view piece) {
            std::lock_guard g(guard->sink->mutex);
            guard->sink->bytes.append(piece);
            return true;
        };
        u.finish = [guard] {
            std::lock_guard g(guard->sink->mutex);
            ++guard->sink->finished;
        };
        return server->grantUpload(std::move(u)).value();
    }

    // The status of one piece; 0 when the connection broke instead.
    unsigned piece(const std::string &id, std::uint64_t offset, std::string body, const std::string &pageSecret,
                   const std::string &from = {}) {
        http::request<http::string_body> req{http::verb::post, "/upload", 11};
        req.set(http::field::host, host);
        req.set(http::field::origin, from.empty() ? origin : from);
        if (!pageSecret.empty()) req.set("X-Workplace-Secret", pageSecret);
        req.set("X-Upload-Id", id);
        req.set("X-Upload-Offset", std::to_string(offset));
        req.body() = std::move(body);
        try {
            return static_cast<unsigned>(ask(std::move(req)).res.result_int());
        } catch (const std::exception &) {
            return 0;
        }
    }

    bool dropped(const std::shared_ptr<Sink> &sink) {
        return eventually([&] {
            std::lock_guard g(sink->mutex);
            return sink->dropped;
        });
    }

    void SetUp() override {
        ServerTest::SetUp();
        live_ = secret();
        livePage_ = page(live_);
        ASSERT_TRUE(eventually([&] { return connected == 1; }));
    }

    std::string live_;
    std::unique_ptr<Live> livePage_;
};

TEST_F(UploadTest, ThePiecesOfAGrantedFileAreWrittenInOrderAndTheLastFinishesIt) {
    auto sink = std::make_shared<Sink>();
    std::string first(1024 * 1024, 'a'), second = "the rest";
    std::string id = grant(first.size() + second.size(), sink);
    EXPECT_EQ(piece(id, 0, first, live_), 200u);
    EXPECT_EQ(piece(id, first.size(), second, live_), 200u);
    {
        std::lock_guard g(sink->mutex);
        EXPECT_EQ(sink->bytes, first + second);
        EXPECT_EQ(sink->finished, 1);
    }
    // Finished, the id names nothing any more.
    EXPECT_EQ(piece(id, first.size() + second.size(), "", live_), 404u);

    auto empty = std::make_shared<Sink>();
    EXPECT_EQ(piece(grant(0, empty), 0, "", live_), 200u);
    std::lock_guard g(empty->mutex);
    EXPECT_EQ(empty->finished, 1);
}

TEST_F(UploadTest, ARefusedPieceEndsItsUploadWithNothingKept) {
    std::string other = secret();
    struct Case {
        const char *what;
        std::uint64_t size, offset;
        std::string body, secret, from;
        std::vector<unsigned> status;   // a piece over the bound may be cut off unanswered
    };
    std::vector<Case> cases{
        {"no secret", 10, 0, "0123456789", "", "", {403}},
        {"another page's secret", 10, 0, "0123456789", other, "", {403}},
        {"a token for a secret", 10, 0, "0123456789", token(), "", {403}},
        {"another origin", 10, 0, "0123456789", live_, "http://evil.example", {403}},
        {"a piece over 1 MiB", 2 * 1024 * 1024, 0, std::string(1024 * 1024 + 1, 'x'), live_, "", {413, 0}},
        {"more than the file's size", 4, 0, "12345", live_, "", {413}},
        {"not the next piece", 10, 5, "56789", live_, "", {409}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto sink = std::make_shared<Sink>();
        std::string id = grant(c.size, sink);
        unsigned status = piece(id, c.offset, c.body, c.secret, c.from);
        EXPECT_NE(std::find(c.status.begin(), c.status.end(), status), c.status.end()) << status;
        EXPECT_TRUE(dropped(sink));
        EXPECT_EQ(piece(id, 0, "0", live_), 404u);
        std::lock_guard g(sink->mutex);
        EXPECT_EQ(sink->finished, 0);
    }
    // An id never given names nothing.
    EXPECT_EQ(piece(std::string(32, 'a'), 0, "0", live_), 404u);
}

TEST_F(UploadTest, ACancelAPieceBrokenOffAndTheLivePageGoingDropTheUpload) {
    auto cancelled = std::make_shared<Sink>();
    std::string id = grant(10, cancelled);
    EXPECT_EQ(piece(id, 0, "01234", live_), 200u);
    server->cancelUpload(id);
    EXPECT_TRUE(dropped(cancelled));

    // The header of a piece and half its body, then the connection ends.
    auto broken = std::make_shared<Sink>();
    id = grant(1000, broken);
    {
        tcp::socket socket = connectTo();
        std::string head = "POST /upload HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + origin +
                           "\r\nX-Workplace-Secret: " + live_ + "\r\nX-Upload-Id: " + id +
                           "\r\nX-Upload-Offset: 0\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'b');
        asio::write(socket, asio::buffer(head));
    }
    EXPECT_TRUE(dropped(broken));

    auto orphan = std::make_shared<Sink>();
    grant(10, orphan);
    livePage_.reset();
    EXPECT_TRUE(dropped(orphan));
}

// The pictures and downloads the shell offers: served from the file by
// their tokens alone, each kind only as itself, a download once.
class OfferTest : public UploadTest {
protected:
    using Offer = workplace::web::Offer;

    std::string offer(Offer::Kind kind, const std::string &type = "image/png",
                      std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) {
        return server->offers().offer(Offer{kind, file, type, "Brief an J\xc3\xb6rg.txt"}, now).value();
    }
    Answer fetch(const std::string &target, const std::string &from = {}, const std::string &hostHeader = {}) {
        http::request<http::string_body> req{http::verb::get, target, 11};
        req.set(http::field::host, hostHeader.empty() ? host : hostHeader);
        if (!from.empty()) req.set(http::field::origin, from);
        return ask(std::move(req));
    }
    void SetUp() override {
        UploadTest::SetUp();
        bytes = std::string(3 * 1024 * 1024 + 5, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
        file = dir.path() / "content";
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::filesystem::path file;
    std::string bytes;
};

TEST_F(OfferTest, APictureIsServedAsItselfWhileOfferedAndADownloadOnce) {
    std::string picture = offer(Offer::Kind::Picture);
    for (int again = 0; again < 2; ++again) {
        Answer a = fetch("/picture/" + picture);
        ASSERT_EQ(a.res.result(), http::status::ok);
        EXPECT_EQ(a.res.body(), bytes);
        EXPECT_EQ(a.res[http::field::content_type], "image/png");
        EXPECT_EQ(a.res["X-Content-Type-Options"], "nosniff");
        EXPECT_EQ(a.res[http::field::cache_control], "no-store");
        EXPECT_TRUE(a.res[http::field::content_disposition].empty());
    }
    server->offers().withdraw(picture);
    EXPECT_EQ(fetch("/picture/" + picture).res.result(), http::status::not_found);

    std::string download = offer(Offer::Kind::Download, "text/html");
    Answer saved = fetch("/download/" + download);
    ASSERT_EQ(saved.res.result(), http::status::ok);
    EXPECT_EQ(saved.res.body(), bytes);
    // Saved, never shown: whatever the file says it is.
    EXPECT_EQ(saved.res[http::field::content_type], "application/octet-stream");
    EXPECT_EQ(saved.res[http::field::content_disposition],
              "attachment; filename=\"Brief an J__rg.txt\"; filename*=UTF-8''Brief%20an%20J%C3%B6rg.txt");
    EXPECT_EQ(fetch("/download/" + download).res.result(), http::status::not_found);
}

TEST_F(OfferTest, ATokenServesNothingButItsOwnOfferToThePagesOwnHost) {
    struct Case {
        const char *what;
        Offer::Kind kind;
        std::string path, from, hostHeader;
        std::chrono::seconds age{0};
    };
    const Case cases[] = {
        {"a picture's token as a download", Offer::Kind::Picture, "/download/", "", ""},
        {"a download's token as a picture", Offer::Kind::Download, "/picture/", "", ""},
        {"a rebound name", Offer::Kind::Picture, "/picture/", "", "evil.example:80"},
        {"another site's page", Offer::Kind::Download, "/download/", "http://evil.example", ""},
        {"a download older than its life", Offer::Kind::Download, "/download/", "", "", workplace::web::Offers::kDownloadLife + 1s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string token = offer(c.kind, "image/png", std::chrono::steady_clock::now() - c.age);
        Answer a = fetch(c.path + token, c.from, c.hostHeader);
        EXPECT_TRUE(a.res.result() == http::status::not_found || a.res.result() == http::status::forbidden)
            << a.res.result_int();
        EXPECT_TRUE(a.closed);
    }
    EXPECT_EQ(fetch("/picture/" + std::string(32, 'a')).res.result(), http::status::not_found);
    EXPECT_EQ(fetch("/download/").res.result(), http::status::not_found);

    // Offers are the live page's: another page taking over ends them all.
    std::string picture = offer(Offer::Kind::Picture);
    std::string download = offer(Offer::Kind::Download);
    auto other = page(secret(), true);
    ASSERT_TRUE(eventually([&] { return connected == 2; }));
    EXPECT_EQ(fetch("/picture/" + picture).res.result(), http::status::not_found);
    EXPECT_EQ(fetch("/download/" + download).res.result(), http::status::not_found);
}

// A download is written from the file as the reader takes it, however
// long past the time a request has to come.
TEST_F(OfferTest, ADownloadReadSlowlyComesWholeAfterTheRequestsTime) {
    ServerLimits limits = quiet();
    limits.firstRequest = 300ms;
    start(limits);
    std::string big(16 * 1024 * 1024, 'z');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << big;
    std::string download = offer(Offer::Kind::Download);
    tcp::socket slow(io);
    slow.open(tcp::v4());
    slow.set_option(asio::socket_base::receive_buffer_size(16 * 1024));
    slow.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    http::request<http::string_body> req{http::verb::get, "/download/" + download, 11};
    req.set(http::field::host, host);
    http::write(slow, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(big.size() + 1);
    http::read_header(slow, buffer, parser);
    ASSERT_EQ(parser.get().result(), http::status::ok);
    // A silent connection made now is closed for its time: the download's
    // would have run out before.
    tcp::socket silent = connectTo();
    EXPECT_TRUE(closedByServer(silent.native_handle()));
    http::read(slow, buffer, parser);
    EXPECT_EQ(parser.get().body().size(), big.size());
    EXPECT_EQ(parser.get().body(), big);
}

TEST(OffersTest, ADownloadsNameCannotEndItsHeaderOrLeaveItsDirectory) {
    struct Case {
        std::string name, plain, encoded;
    };
    const Case cases[] = {
        {"Tulips.png", "Tulips.png", "Tulips.png"},
        {"a\r\nSet-Cookie: x", "a__Set-Cookie: x", "a%0D%0ASet-Cookie%3A%20x"},
        {"../../.bashrc", "_.._.._.bashrc", "..%2F..%2F.bashrc"},
        {"say \"hi\"\\", "say _hi__", "say%20%22hi%22%5C"},
        {"", "_", "_"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(workplace::web::contentDisposition(c.name),
                  "attachment; filename=\"" + c.plain + "\"; filename*=UTF-8''" + c.encoded)
            << c.name;
    }
}

}  // namespace
