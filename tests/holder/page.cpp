// page.cpp: the page's admission (its one-time token traded for its
// secret) and the live connection through Boost.Beast, one message at a time.
#include "page.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace e2e {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

/* The one-time token traded for the page's secret, as the page does. */
std::optional<std::string> pageSecret(unsigned short port, const std::string &token) {
    std::string host = "127.0.0.1:" + std::to_string(port);
    asio::io_context io;
    beast::tcp_stream stream(io);
    beast::error_code ec;
    stream.expires_after(std::chrono::seconds(20));
    stream.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
    if (ec) return std::nullopt;
    http::request<http::string_body> req{http::verb::post, "/session", 11};
    req.set(http::field::host, host);
    req.set(http::field::origin, "http://" + host);
    req.body() = token;
    // Sets Content-Length from the body, so it has to come after the token is put there.
    req.prepare_payload();
    http::write(stream, req, ec);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    // A failed write leaves its error in ec and skips the read, so the one check below covers both
    // steps.
    if (!ec) http::read(stream, buffer, res, ec);
    if (ec || res.result() != http::status::ok) return std::nullopt;
    // With exceptions off, a malformed body gives a discarded value, which is no object and so
    // ends as nullopt.
    json answer = json::parse(res.body(), nullptr, false);
    if (!answer.is_object() || !answer.contains("secret") || !answer["secret"].is_string()) return std::nullopt;
    return answer["secret"].get<std::string>();
}

}  // namespace

// Keeps Boost out of page.h. The order matters: ws is built on io, so io is declared before it and
// destroyed after it.
struct Page::Impl {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
};

// A failure at any step throws nothing and leaves connected_ false, which the caller has to check.
Page::Page(unsigned short port, const std::string &token) : impl_(std::make_unique<Impl>()) {
    std::optional<std::string> secret = pageSecret(port, token);
    if (!secret) return;
    std::string host = "127.0.0.1:" + std::to_string(port);
    beast::error_code ec;
    impl_->ws.next_layer().expires_after(std::chrono::seconds(20));
    impl_->ws.next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
    if (ec) return;
    // The decorator runs while handshake() builds its upgrade request, so it is set before that
    // call.
    impl_->ws.set_option(websocket::stream_base::decorator(
        [host](websocket::request_type &req) { req.set(http::field::origin, "http://" + host); }));
    impl_->ws.handshake(host, "/live", ec);
    if (ec) return;
    // Set only after the handshake, so the destructor sends a close only on a connection that was
    // opened.
    connected_ = true;
    send({{"t", "hello"}, {"secret", *secret}, {"takeover", true}});
}

Page::~Page() {
    beast::error_code ec;
    if (connected_) impl_->ws.close(websocket::close_code::normal, ec);
}

// A write error is dropped here; the caller learns of a lost connection from a later next().
void Page::send(const json &message) {
    beast::error_code ec;
    impl_->ws.next_layer().expires_after(std::chrono::seconds(20));
    impl_->ws.write(asio::buffer(message.dump()), ec);
}

std::optional<json> Page::next(const std::function<bool(const json &)> &match, std::chrono::milliseconds limit) {
    // The deadline is fixed once, so messages passed over do not extend it: with a limit of 20 s,
    // one that comes after 5 s leaves 15 s for the rest.
    auto until = std::chrono::steady_clock::now() + limit;
    while (connected_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        /* The stream's time limit holds for asynchronous reads only. */
        impl_->ws.next_layer().expires_after(left);
        beast::error_code ec;
        impl_->ws.async_read(impl_->buffer, [&ec](beast::error_code e, std::size_t) { ec = e; });
        // A run() that has finished its work leaves the context stopped; without restart() the
        // next run() would return at once, with nothing read. run() returns after the handler has
        // set ec.
        impl_->io.restart();
        impl_->io.run();
        if (ec == beast::error::timeout) connected_ = false;   /* the time ran out: the stream is closed */
        if (ec) return std::nullopt;
        json message = json::parse(beast::buffers_to_string(impl_->buffer.data()), nullptr, false);
        // A read appends to the buffer, so it is emptied before the next one, or two messages
        // would be parsed as one text.
        impl_->buffer.consume(impl_->buffer.size());
        if (!message.is_object()) continue;
        // Kept before match is asked, so a desktop state that a caller passes over still reaches
        // handleOf() and doubleClick().
        if (message.value("t", "") == "desktop") lastState_ = message;
        if (match(message)) return message;
    }
    return std::nullopt;
}

std::optional<unsigned long> Page::handleOf(const std::string &title) {
    auto find = [&](const json &state) -> std::optional<unsigned long> {
        /* The desktop's view of its icons, as far as it shows them. */
        if (!state.is_object() || !state.contains("icons")) return std::nullopt;
        for (const json &o : state["icons"].value("items", json::array())) {
            std::string t = o.value("text", "");
            // Only the first line counts: "Letters\nlocked" is found as "Letters", and a text
            // without a newline is compared whole.
            if (t.substr(0, t.find('\n')) == title) return o.value("id", 0ul);
        }
        return std::nullopt;
    };
    // The last state seen may already show the icon; waiting first could time out when the desktop
    // has nothing new to push.
    if (auto found = find(lastState_)) return found;
    auto state = next([&](const json &m) { return m.value("t", "") == "desktop" && find(m).has_value(); });
    return state ? find(*state) : std::nullopt;
}

std::optional<unsigned long> Page::nextModal(std::chrono::milliseconds limit) {
    auto modal = next(
        [](const json &m) {
            std::string t = m.value("t", "");
            return t == "dialog" || t == "msgbox";
        },
        limit);
    if (!modal) return std::nullopt;
    return modal->value("hwnd", 0ul);
}

// The text is sent byte by byte, so it has to be ASCII: a lone byte of a longer UTF-8 sequence
// makes dump() throw.
void Page::type(unsigned long hwnd, const std::string &text) {
    for (char c : text) send({{"t", "input"}, {"root", hwnd}, {"key", "Char"}, {"text", std::string(1, c)}});
    send({{"t", "input"}, {"root", hwnd}, {"key", "Enter"}});
}

// Needs a desktop state received earlier, as after handleOf(): value() throws on the null that
// lastState_ starts as.
void Page::doubleClick(unsigned long handle) {
    /* On the icon in the desktop's view. */
    send({{"t", "input"}, {"root", 0}, {"key", "PointerDouble"}, {"target", lastState_.value("hwnd", 0ul)},
          {"hit", "Item"}, {"item", handle}});
}

std::optional<unsigned long> Page::open(unsigned long handle, const std::string &password) {
    doubleClick(handle);
    auto shown = [handle](const json &m) { return m.value("t", "") == "view" && m.value("h", 0ul) == handle; };
    // Either may come first: a dialog when a password is wanted, or the view itself, in which case
    // nothing is typed.
    auto first = next([&](const json &m) { return m.value("t", "") == "dialog" || shown(m); });
    if (first && first->value("t", "") == "dialog") {
        type(first->value("hwnd", 0ul), password);
        // Only the view counts now, so a second dialog is passed over and the call ends with
        // nullopt when the time runs out.
        first = next(shown);
    }
    if (!first) return std::nullopt;
    return first->value("frame", 0ul);
}

}  // namespace e2e
