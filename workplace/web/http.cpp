/*
** http.cpp: plain requests.  The page and its files are served to anyone
** the guard lets through: they carry nothing of the desktop.  POST
** /session exchanges a one-time token for a page secret; POST /upload
** takes a piece of a file the shell granted (uploads.h), from the live
** page alone: its secret in a header, never a cookie.  A refused
** request, a request that does not come in time and one whose header is
** over the limit end their connection.
*/
#include <cerrno>
#include <charconv>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <utility>

#include <boost/beast/websocket/rfc6455.hpp>

#include "guard.h"
#include "secret.h"
#include "serverparts.h"

namespace workplace::web {
namespace {

// Each accepted socket gets an HttpSession that reads one request, has it answered and reads the
// next, until an answer closes the connection or the socket goes over to the live connection. A
// request that came whole is offered to serveContent first, then to respond, which checks Host
// before it looks at the path and passes upload pieces on to takePiece. Sessions share the
// Server::Impl: the page files loadPage put in memory, the admission tokens, the uploads and the
// live page's secret, which is read under liveMutex. Answers made here start from baseResponse, so
// they carry the same protective headers.
constexpr const char *kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
/* The one body taken: a token. */
constexpr size_t kBodyLimit = 1024;
// With the size limit below, this bounds what loadPage keeps in memory: 64 files of 1 MiB, 64 MiB
// at the most.
constexpr size_t kPageFiles = 64;
constexpr std::uintmax_t kPageFileBytes = 1024 * 1024;
constexpr const char *kUsed =
    "Forbidden: this address was used already or is not the desktop's. Run workplace address for a new "
    "one, or workplace address --open to open one.";

/* Names of the page's files: plain names, no way out of its directory. */
bool plainFileName(std::string_view name) {
    // Refusing a leading dot shuts out "." and ".." as well as hidden files; the loop shuts out
    // slashes. Capitals fail too, so "app.js" passes and "App.js" does not, when loading as well
    // as when asked for.
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Goes by the ending alone. The type has to be right because baseResponse sends nosniff: a browser
// then refuses a script or style sheet declared as something else.
std::string contentType(std::string_view name) {
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".json")) return "application/json";
    return "application/octet-stream";
}

/* Read with a descriptor of its own, close-on-exec as every one of the
** program's (a stream's is not). */
std::optional<std::string> readFile(const std::filesystem::path &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[16384];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A signal can interrupt the read before a byte came; that is neither the end nor an
        // error, so it is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(fd);
            // Zero is the end of the file and gives the text, an empty one for an empty file. An
            // error gives up what was read so far, so that half a file is not served as a whole
            // one.
            if (got < 0) return std::nullopt;
            return text;
        }
        text.append(chunk, static_cast<size_t>(got));
    }
}

// Returns a view into its argument, which has to outlive it. Lets a token sent with a trailing
// line end still match.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Lives as long as a pending read or write holds its shared pointer; when a handler starts no
// further operation, the last reference goes and the socket with it. It therefore has to be made
// by make_shared.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(Server::Impl &server, tcp::socket socket, std::shared_ptr<Slot> slot)
        : server_(server), stream_(std::move(socket)),
          buffer_(server.config.limits.headerBytes + Uploads::kPieceBytes + 4096), slot_(std::move(slot)) {}

    void start() {
        // Weak on purpose: the session holds the slot, so a shared pointer kept in the slot would
        // make a ring that frees neither. start() does this and not the constructor, where
        // weak_from_this() is still empty.
        slot_->shut = [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->shut();
        };
        read();
    }

private:
    void read() {
        // A parser serves one message only, so each request on a kept connection gets a new one.
        // The buffer stays, as it may already hold the start of the next request.
        parser_.emplace(server_.config.limits.headerBytes, kBodyLimit, "/upload", Uploads::kPieceBytes);
        // The deadline covers the whole request, not each read, so one that trickles in is cut off
        // as well. It stays in force while an ordinary answer is written, until the next read()
        // sets it anew.
        stream_.expires_after(server_.config.limits.firstRequest);
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->onRead(ec);
        });
    }

    /* Whatever a request makes throw ends its connection alone. */
    void onRead(beast::error_code ec) {
        try {
            take(ec);
        } catch (const std::exception &) {
            shut();
        }
    }

    // Sorts the outcome of a read: errors worth an answer are answered and closed, a connection
    // that is gone or late is just closed, and a whole request is served. The refusals name
    // version 11 (HTTP/1.1) themselves, since no complete request is there to take it from.
    void take(beast::error_code ec) {
        /* A piece that does not come whole (too long, broken off, late)
        ** ends its upload: nothing of it stays. */
        if (ec) {
            auto id = parser_->partial().find(RequestReader::kUploadField);
            if (id != parser_->partial().end()) server_.uploads.drop(std::string_view(id->value().data(), id->value().size()));
        }
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return answer(refusal(http::status::request_header_fields_too_large, "Request header too large.", 11), true);
        if (ec == http::error::body_limit)
            return answer(refusal(http::status::payload_too_large, "Request too large.", 11), true);
        // Nobody is waiting for an answer in these cases, or the time for one is up.
        // operation_aborted is also what a pending read reports after shut() closed the socket;
        // closing again does no harm, as the error is ignored.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
            ec == asio::error::connection_reset)
            return shut();
        if (ec) return answer(refusal(http::status::bad_request, "Bad request.", 11), true);
        Request req = parser_->release();
        std::optional<FileResponse> file;
        std::optional<Response> denial;
        // True means the request was for content and is settled, with either the file or the
        // denial filled in; false leaves the request for respond().
        if (server_.serveContent(req, file, denial)) {
            if (file) {
                /* A large file takes longer to write than a request may
                ** take to come. */
                stream_.expires_never();
                return answer(std::move(*file), !req.keep_alive());
            }
            return answer(std::move(*denial), true);
        }
        bool upgrade = false, refused = false;
        Response res = server_.respond(req, upgrade, refused);
        if (upgrade) {
            // The request's deadline would otherwise go on running and cut the live connection.
            // The stream and the request are moved away here, so the session must not touch them
            // afterwards; hence the return with no further read().
            stream_.expires_never();
            serveLive(server_, std::move(stream_), std::move(req), slot_);
            return;
        }
        answer(std::move(res), refused || !req.keep_alive());
    }

    /* A content file's body is read as it is written, never whole. */
    template <class Body>
    void answer(http::response<Body> res, bool close) {
        // Set before prepare_payload(), which works out the length fields from the finished header
        // and body.
        res.keep_alive(!close);
        res.prepare_payload();
        // async_write only refers to the message, so the handler holds it until the last byte is
        // out; a local one would be gone when this method returns.
        auto shared = std::make_shared<http::response<Body>>(std::move(res));
        http::async_write(stream_, *shared, [self = shared_from_this(), shared, close](beast::error_code ec, size_t) {
            if (ec || close) {
                beast::error_code ignored;
                // Ends the sending side only, so that the answer just written still reaches the
                // browser; the socket closes when the session goes.
                self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            // Only now is the next request read, so answers leave in the order of their requests
            // and a connection has one operation at a time.
            self->read();
        });
    }

    void shut() {
        beast::error_code ignored;
        stream_.socket().close(ignored);
    }

    Server::Impl &server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<RequestReader> parser_;
    std::shared_ptr<Slot> slot_;
};

} // namespace

Response baseResponse(unsigned version) {
    Response res{http::status::ok, version};
    res.set("Content-Security-Policy", kPolicy);
    res.set("X-Frame-Options", "DENY");
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Referrer-Policy", "no-referrer");
    res.set(http::field::cache_control, "no-store");
    return res;
}

// Turns keep-alive off in the response; within a session it is the `close` passed to answer() that
// ends the connection, which is why respond() reports `refused` as well.
Response refusal(http::status status, std::string_view text, unsigned version) {
    Response res = baseResponse(version);
    res.result(status);
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.body() = std::string(text) + "\n";
    res.keep_alive(false);
    return res;
}

void serveRequests(Server::Impl &server, tcp::socket socket, std::shared_ptr<Slot> slot) {
    std::make_shared<HttpSession>(server, std::move(socket), std::move(slot))->start();
}

// Reads the page once into memory, so a request for a page file does no disk work. A directory
// that cannot be opened leaves the map empty, and "/" is then answered with 404.
void Server::Impl::loadPage() {
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(config.pageDir, ec)) {
        std::string name = entry.path().filename().string();
        // When the size cannot be read, file_size returns the largest value of its type, which is
        // over the limit, so such an entry is skipped too.
        if (pageFiles.size() >= kPageFiles || !plainFileName(name) || !entry.is_regular_file(ec) ||
            entry.file_size(ec) > kPageFileBytes)
            continue;
        if (auto text = readFile(entry.path())) pageFiles[name] = std::move(*text);
    }
}

// Checks origin, then secret, then offset, before any byte is handed to uploads.piece().
Response Server::Impl::takePiece(const Request &req, std::string_view origin, std::string_view host, bool &refused) {
    auto field = [&](const char *name) {
        auto it = req.find(name);
        return it == req.end() ? std::string_view() : std::string_view(it->value().data(), it->value().size());
    };
    std::string_view id = field(RequestReader::kUploadField);
    auto fail = [&](http::status status, std::string_view text) {
        // A refusal ends the whole upload, not just this piece: after an offset out of order, say,
        // the page has to ask for a new upload.
        if (!id.empty()) uploads.drop(id);
        refused = true;
        return refusal(status, text, req.version());
    };
    if (!originAllowed(origin, host)) return fail(http::status::forbidden, "Forbidden: only the desktop's own page sends files.");
    bool live = false;
    {
        std::lock_guard guard(liveMutex);
        // The test for empty matters: with no live page the secret is empty, and so is a header
        // that was not sent. The lock is held for the comparison only, not while the piece is
        // written.
        live = !liveSecret.empty() && sameToken(field(RequestReader::kSecretField), liveSecret);
    }
    if (!live) return fail(http::status::forbidden, "Forbidden: only the live page sends files.");
    std::uint64_t offset = 0;
    std::string_view text = field(RequestReader::kOffsetField);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), offset);
    // The whole field has to be the number: "4096" passes, "4096x" stops before the end, and "-1",
    // an empty field or a number too large for 64 bits gives an error.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return fail(http::status::bad_request, "Bad request: a piece names its offset.");
    std::string_view bytes(req.body().data(), req.body().size());
    Uploads::Taken taken = uploads.piece(id, offset, bytes);
    switch (taken) {
    case Uploads::Taken::Written:
    case Uploads::Taken::Finished: {
        Response res = baseResponse(req.version());
        res.set(http::field::content_type, "application/json");
        // The page learns here that the last piece completed the file; the object made of it is
        // announced later by Incoming, on the shell's thread.
        res.body() = taken == Uploads::Taken::Finished ? R"({"done":true})" : R"({"done":false})";
        return res;
    }
    case Uploads::Taken::Unknown:
        return fail(http::status::not_found, "Not found: no such upload.");
    case Uploads::Taken::TooLong:
        return fail(http::status::payload_too_large, "Request too large: more than the file's size.");
    case Uploads::Taken::OutOfOrder:
        return fail(http::status::conflict, "Conflict: the piece is not the next one.");
    case Uploads::Taken::Failed:
        break;
    }
    return fail(http::status::insufficient_storage, "The file could not be written.");
}

// The order counts: Host first, then the upgrade, the two POSTs, and GET for the rest, so HEAD and
// other methods get 405. `upgrade` set means the caller drops the returned response and hands the
// connection over.
Response Server::Impl::respond(const Request &req, bool &upgrade, bool &refused) {
    auto fail = [&](http::status status, std::string_view text) {
        refused = true;
        return refusal(status, text, req.version());
    };
    std::string_view host(req[http::field::host].data(), req[http::field::host].size());
    if (!hostAllowed(host, port)) return fail(http::status::forbidden, "Forbidden: this server answers for its loopback address only.");
    std::string_view target(req.target().data(), req.target().size());
    std::string path(pathOf(target));
    std::string_view origin(req[http::field::origin].data(), req[http::field::origin].size());

    if (beast::websocket::is_upgrade(req)) {
        if (path != "/live") return fail(http::status::not_found, "Not found.");
        if (!originAllowed(origin, host)) return fail(http::status::forbidden, "Forbidden: the live connection must come from the desktop's own page.");
        upgrade = true;
        return baseResponse(req.version());
    }
    if (req.method() == http::verb::post && path == "/session") {
        if (!originAllowed(origin, host)) return fail(http::status::forbidden, "Forbidden: the desktop's own page asks for its secret.");
        std::optional<std::string> secret = admission.exchange(trimmed(req.body()));
        // A spent token and a wrong one get the same answer.
        if (!secret) return fail(http::status::forbidden, kUsed);
        Response res = baseResponse(req.version());
        res.set(http::field::content_type, "application/json");
        // The secret goes into the JSON as it is, so it must hold no quote or backslash.
        res.body() = R"({"secret":")" + *secret + R"("})";
        return res;
    }
    if (req.method() == http::verb::post && path == "/upload") return takePiece(req, origin, host, refused);
    if (req.method() != http::verb::get) return fail(http::status::method_not_allowed, "Only GET is served.");

    std::optional<std::string> body;
    std::string type;
    // Leaves `body` unset for a name that was not loaded, which ends in the 404 below.
    auto file = [&](const std::string &name) {
        auto it = pageFiles.find(name);
        if (it != pageFiles.end()) body = it->second;
        type = contentType(name);
    };
    if (path == "/") {
        file("index.html");
    } else if (path.starts_with("/page/") && plainFileName(path.substr(6))) {
        file(path.substr(6));
    } else if (path.starts_with("/icon/") && path.ends_with(".png") && config.icon) {
        // Cuts "/icon/" (6 characters) and ".png" (4) off: "/icon/WPFolder.png" has 18, so 8 are
        // taken from position 6, "WPFolder".
        body = config.icon(path.substr(6, path.size() - 10));
        type = contentType(".png");
    }
    if (!body) return fail(http::status::not_found, "Not found.");
    Response res = baseResponse(req.version());
    res.set(http::field::content_type, type);
    res.body() = std::move(*body);
    return res;
}

} // namespace workplace::web
