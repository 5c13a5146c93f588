/*
** live.cpp: the page's WebSocket.  Its first message, within the time for
** a first request, is {"t":"hello","secret":S,"takeover":B}; a secret the
** server did not hand out closes it with 1008.  A page that waits may send
** {"t":"takeover"} when the person asks for the desktop there.  The live
** page's messages go to the shell, but for a bare echo, answered here.
*/
#include <exception>
#include <utility>

#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "secret.h"
#include "serverparts.h"

namespace workplace::web {

namespace websocket = beast::websocket;

class WsSession final : public LivePage, public std::enable_shared_from_this<WsSession> {
public:
    WsSession(Server::Impl &server, beast::tcp_stream stream, std::shared_ptr<Slot> slot);
    void run(Request req);

    /* Any thread: queues a message (outqueue.h); a page that lets more
    ** wait than the bound is cut off. */
    void deliver(std::string message, std::string key) override;

    /* I/O thread only. */
    void becameLive() override;
    void waits() override;       /* another page is live: this one is told so */
    /* Tells the page, then closes; the connection no longer holds its
    ** secret, so the cap may close it as one that presented none. */
    void takenOver() override;
    bool waitsWith(const std::string &secret) const override;
    /* The desktop ends: the page is told; `done` runs once the
    ** connection is closed or has failed. */
    void ended(std::function<void()> done) override;
    void resumeReading() override;
    void shut();

private:
    enum class Stage { Unproven, Waiting, Live, Closing };
    void read();
    void readNext();
    void onMessage(std::string text);
    void hello(const std::string &text);
    void forward(std::string text);
    /* Writes `last` (when not empty) after what is being written, drops
    ** the rest, and closes with the code. */
    void finishWith(std::string last, websocket::close_code code);
    void writeNext();
    void finished();

    Server::Impl &server_;
    websocket::stream<beast::tcp_stream> ws_;
    std::shared_ptr<Slot> slot_;
    beast::flat_buffer buffer_;
    asio::steady_timer deadline_;
    Stage stage_ = Stage::Unproven;
    bool reading_ = false;
    bool over_ = false;    /* closed or failed */
    std::string secret_;
    std::string inFlight_;
    std::function<void()> done_;

    /* Shared with deliver() on other threads. */
    std::mutex mutex_;
    OutQueue queue_;
    bool writing_ = false;
    bool closing_ = false;
    websocket::close_code closeCode_ = websocket::close_code::normal;
};

namespace {

constexpr size_t kHelloLimit = 1024;
/* A paste into a text's editor may be as long as its 4 MiB limit and more,
** which the window system then refuses whole: the page cuts one to 4 Mi
** characters and one past, at most 12 MiB as JSON.  Only a page that
** proved its secret is read this far. */
constexpr size_t kMessageLimit = 16 * 1024 * 1024;
constexpr const char *kWaits = R"({"t":"elsewhere"})";
constexpr const char *kTakenOver = R"({"t":"takenover"})";
constexpr const char *kEnded = R"({"t":"ended"})";
constexpr const char *kRefused = R"({"t":"refused"})";

std::string typeOf(const nlohmann::json &message) {
    auto it = message.find("t");
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

WsSession::WsSession(Server::Impl &server, beast::tcp_stream stream, std::shared_ptr<Slot> slot)
    : server_(server), ws_(std::move(stream)), slot_(std::move(slot)), deadline_(server.io),
      queue_(server.config.limits.toPageBytes) {}

void WsSession::run(Request req) {
    // The session owns slot_, so a shared_ptr captured here would form a cycle and neither would
    // be freed.
    slot_->shut = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->shut();
    };
    websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.handshake_timeout = server_.config.limits.firstRequest;
    ws_.set_option(timeouts);
    ws_.read_message_max(kHelloLimit);
    /* The page secret comes within the time a first request has. */
    deadline_.expires_after(server_.config.limits.firstRequest);
    deadline_.async_wait([weak = weak_from_this()](beast::error_code ec) {
        auto self = weak.lock();
        // Cancelling the timer ends the wait with an error. The stage is tested too, since a timer
        // that had already run out when the hello was accepted can no longer be cancelled.
        if (!ec && self && self->stage_ == Stage::Unproven) self->shut();
    });
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
        if (ec) return self->finished();
        self->read();
    });
}

void WsSession::read() {
    reading_ = true;
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
        self->reading_ = false;
        if (ec) return self->finished();
        /* What a message makes throw ends this connection alone. */
        try {
            std::string text = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            self->onMessage(std::move(text));
        } catch (const std::exception &) {
            self->shut();
        }
    });
}

/* The live page is not read while the shell has too much waiting. */
void WsSession::readNext() {
    // A session put aside here has no read pending; resumeReading starts it again. Sessions in
    // other stages read on regardless of readPaused.
    if (stage_ == Stage::Live && server_.readPaused) {
        server_.stalled.push_back(shared_from_this());
        return;
    }
    read();
}

void WsSession::resumeReading() {
    // The stream allows one read at a time, so a session whose read is still pending is left
    // alone.
    if (!reading_ && stage_ != Stage::Closing) readNext();
}

void WsSession::onMessage(std::string text) {
    switch (stage_) {
    case Stage::Unproven:
        hello(text);
        break;
    case Stage::Waiting: {
        nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
        if (typeOf(message) == "takeover") server_.adopt(shared_from_this(), secret_);
        // The stage is looked at afresh here, so a session that has become live by now also obeys
        // the pause.
        readNext();
        break;
    }
    case Stage::Live:
        forward(std::move(text));
        break;
    case Stage::Closing:
        read();   /* until the close completes */
        break;
    }
}

void WsSession::hello(const std::string &text) {
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    auto secret = message.is_object() ? message.find("secret") : message.end();
    bool valid = message.is_object() && typeOf(message) == "hello" && secret != message.end() &&
                 secret->is_string() && server_.admission.admits(secret->get_ref<const std::string &>());
    if (!valid) {
        finishWith(kRefused, websocket::close_code::policy_error);
        read();
        return;
    }
    deadline_.cancel();
    slot_->proven = true;
    secret_ = secret->get<std::string>();
    // Until the secret is admitted a message may have at most 1024 bytes; from here on 65536.
    ws_.read_message_max(kMessageLimit);
    auto asked = message.find("takeover");
    server_.presented(shared_from_this(), secret_, asked != message.end() && asked->is_boolean() && asked->get<bool>());
    readNext();
}

void WsSession::forward(std::string text) {
    /* A bare echo measures the connection alone: answered here, the
    ** shell never sees it. */
    if (text.starts_with(R"({"t":"echo")")) {
        deliver(std::move(text), {});
        return readNext();
    }
    size_t waiting = server_.config.received ? server_.config.received(std::move(text)) : 0;
    if (waiting > server_.config.limits.shellLimit) {
        finishWith({}, websocket::close_code::policy_error);
        return read();
    }
    if (waiting >= server_.config.limits.shellPause) server_.readPaused = true;
    readNext();
}

void WsSession::becameLive() { stage_ = Stage::Live; }

void WsSession::waits() {
    stage_ = Stage::Waiting;
    deliver(kWaits, {});
}

void WsSession::takenOver() {
    slot_->proven = false;
    finishWith(kTakenOver, websocket::close_code::normal);
}

bool WsSession::waitsWith(const std::string &secret) const {
    return stage_ == Stage::Waiting && sameToken(secret_, secret);
}

void WsSession::ended(std::function<void()> done) {
    // If the connection is over, finished will not necessarily run again, so done is called at
    // once. Otherwise it is kept in done_ for finished to call.
    if (over_) return done();
    done_ = std::move(done);
    finishWith(kEnded, websocket::close_code::normal);
}

void WsSession::deliver(std::string message, std::string key) {
    {
        std::lock_guard guard(mutex_);
        if (closing_) return;
        if (!queue_.push(std::move(message), std::move(key))) {
            /* The page lets more wait than the bound: it does not read. */
            closing_ = true;
            queue_.clear();
            asio::post(server_.io, [self = shared_from_this()] { self->shut(); });
            return;
        }
        if (writing_) return;
        // Set under the same lock as the push, so of several deliver calls in a row only the first
        // posts writeNext; the chain it starts takes the others' messages.
        writing_ = true;
    }
    asio::post(server_.io, [self = shared_from_this()] { self->writeNext(); });
}

void WsSession::finishWith(std::string last, websocket::close_code code) {
    stage_ = Stage::Closing;
    {
        std::lock_guard guard(mutex_);
        if (closing_) return;
        // What still waits is dropped, so the last message is the next one written after any write
        // in progress.
        queue_.clear();
        if (!last.empty()) queue_.push(std::move(last));
        closing_ = true;
        closeCode_ = code;
        if (writing_) return;   /* writeNext closes once the queue is empty */
        writing_ = true;
    }
    writeNext();
}

void WsSession::writeNext() {
    std::optional<std::string> next;
    bool close = false;
    {
        std::lock_guard guard(mutex_);
        next = queue_.pop();
        close = !next && closing_;
    }
    if (next) {
        // async_write does not copy the text, so it lives in a member until the handler runs. The
        // next write starts from that handler, so inFlight_ is not overwritten early.
        inFlight_ = std::move(*next);
        ws_.text(true);
        ws_.async_write(asio::buffer(inFlight_), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->finished();
            self->writeNext();
        });
        return;
    }
    if (close) {
        ws_.async_close(closeCode_, [self = shared_from_this()](beast::error_code) { self->finished(); });
        return;
    }
    // deliver may have queued a message after the pop, seen writing_ still true and posted
    // nothing. Testing the queue and clearing writing_ under one lock keeps that message from
    // being stranded.
    std::lock_guard guard(mutex_);
    /* A message that came after the queue was found empty is written. */
    if (!queue_.empty()) {
        asio::post(server_.io, [self = shared_from_this()] { self->writeNext(); });
        return;
    }
    writing_ = false;
}

void WsSession::shut() {
    stage_ = Stage::Closing;
    {
        std::lock_guard guard(mutex_);
        closing_ = true;
        queue_.clear();
    }
    deadline_.cancel();
    beast::error_code ignored;
    // Closes the socket with no WebSocket close handshake; operations still pending end with an
    // error and call finished again.
    beast::get_lowest_layer(ws_).socket().close(ignored);
    finished();
}

void WsSession::finished() {
    /* The live page gone: what it was sending is dropped. */
    if (stage_ == Stage::Live) server_.uploads.dropAll();
    over_ = true;
    stage_ = Stage::Closing;
    deadline_.cancel();
    if (done_) std::exchange(done_, nullptr)();
}

} // namespace workplace::web

namespace workplace::web {

// The accept handler started in run holds the session once this temporary shared_ptr is gone.
void serveLive(Server::Impl &server, beast::tcp_stream stream, Request req, std::shared_ptr<Slot> slot) {
    std::make_shared<WsSession>(server, std::move(stream), std::move(slot))->run(std::move(req));
}

} // namespace workplace::web
