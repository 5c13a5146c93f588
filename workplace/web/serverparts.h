/*
** serverparts.h: the server's own parts, shared by its files and seen by
** nothing else: the server's state on its I/O thread (Server::Impl), the
** record every admitted connection keeps there (Slot), and the two kinds
** of connection: plain requests (http.cpp) and the live WebSocket
** (live.cpp).  Everything here but the live page's pointer and the
** sessions' queues is touched on the I/O thread only.
*/
#ifndef WORKPLACE_WEB_SERVERPARTS_H
#define WORKPLACE_WEB_SERVERPARTS_H

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "admission.h"
#include "outqueue.h"
#include "peer.h"
#include "reader.h"
#include "server.h"
#include "uploads.h"

namespace workplace::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

using Response = http::response<http::string_body>;

class WsSession;

/* One admitted connection, in the order of admission.  `shut` closes it
** at once; `proven` while it holds a page secret (presented, and not
** taken over since). */
struct Slot {
    std::function<void()> shut;
    bool proven = false;
};

struct Server::Impl {
    ServerConfig config;
    asio::io_context io{1};
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::thread thread;
    unsigned short port = 0;
    uid_t owner = 0;
    Admission admission;
    SocketTable peers;
    std::map<std::string, std::string> pageFiles;   /* name -> contents */
    Uploads uploads;

    std::list<std::weak_ptr<Slot>> slots;
    bool toldOutOfDescriptors = false;
    bool toldFault = false;

    /* The live page: its session (also read by send() on other threads)
    ** and its secret. */
    std::mutex liveMutex;
    std::weak_ptr<WsSession> live;
    std::string liveSecret;
    /* Every WebSocket that presented a secret, told when the desktop ends. */
    std::vector<std::weak_ptr<WsSession>> pages;

    /* While the shell has too much waiting, the live page is not read;
    ** the sessions that stopped (kept here, as no read holds them) are
    ** read again on resume(). */
    bool readPaused = false;
    std::vector<std::shared_ptr<WsSession>> stalled;

    explicit Impl(ServerConfig c);
    void loadPage();
    /* The I/O thread's body. */
    void run();
    void accept(tcp::acceptor &acceptor);
    void admit(tcp::socket socket);
    /* Closes the oldest connection that presented no secret; false when
    ** every one did. */
    bool shutOldestUnproven();
    /* A session presented a valid secret; `asked`: the person asked for
    ** the desktop on that page. */
    void presented(const std::shared_ptr<WsSession> &session, const std::string &secret, bool asked);
    void adopt(const std::shared_ptr<WsSession> &session, const std::string &secret);
    /* The answer to a plain request, and whether it upgrades to the live
    ** connection; a refused one closes its connection. */
    Response respond(const Request &req, bool &upgrade, bool &refused);
    /* POST /upload: one piece, written; the upload dropped when refused. */
    Response takePiece(const Request &req, std::string_view origin, std::string_view host, bool &refused);
};

/* A WebSocket of a page.  It first waits for the page secret; with it the
** page is live or waits to be asked for (Server::Impl::presented).  Only
** the live one's messages reach the shell. */
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(Server::Impl &server, beast::tcp_stream stream, std::shared_ptr<Slot> slot);
    void run(Request req);

    /* Any thread: queues a message (outqueue.h); a page that lets more
    ** wait than the bound is cut off. */
    void deliver(std::string message, std::string key = {});

    /* I/O thread only. */
    void becameLive();
    void waits();          /* another page is live: this one is told so */
    /* Tells the page, then closes; the connection no longer holds its
    ** secret, so the cap may close it as one that presented none. */
    void takenOver();
    bool waitsWith(const std::string &secret) const;
    /* The desktop ends: the page is told; `done` runs once the
    ** connection is closed or has failed. */
    void ended(std::function<void()> done);
    void resumeReading();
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

/* A response with the headers every answer carries. */
Response baseResponse(unsigned version);
/* A refusal: the status and a short text; the connection closes. */
Response refusal(http::status status, std::string_view text, unsigned version);

/* Starts reading requests on an admitted connection (http.cpp). */
void serveRequests(Server::Impl &server, tcp::socket socket, std::shared_ptr<Slot> slot);
/* Takes an upgraded connection over as a WebSocket (live.cpp). */
void serveLive(Server::Impl &server, beast::tcp_stream stream, Request req, std::shared_ptr<Slot> slot);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_SERVERPARTS_H */
