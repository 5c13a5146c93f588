/*
** serverparts.h: the server's own parts, shared by its files and seen by
** nothing else: the server's state on its I/O thread (Server::Impl), the
** record every admitted connection keeps there (Slot), and the two kinds
** of connection: plain requests (http.cpp) and the live WebSocket
** (live.cpp), seen here only as a LivePage: the WebSocket's stream and
** its templates are compiled in live.cpp alone.  Everything here but the
** live page's pointer and the sessions' queues is touched on the I/O
** thread only.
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

#include "admission.h"
#include "offers.h"
#include "outqueue.h"
#include "peer.h"
#include "reader.h"
#include "server.h"
#include "uploads.h"

namespace workplace::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using Response = http::response<http::string_body>;
/* A content file's bytes, read from the file as they are written. */
using FileResponse = http::response<http::file_body>;

class LivePage;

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
    Offers offers;

    std::list<std::weak_ptr<Slot>> slots;
    bool toldOutOfDescriptors = false;
    bool toldFault = false;

    /* The live page: its session (also read by send() on other threads)
    ** and its secret. */
    std::mutex liveMutex;
    std::weak_ptr<LivePage> live;
    std::string liveSecret;
    /* Every WebSocket that presented a secret, told when the desktop ends. */
    std::vector<std::weak_ptr<LivePage>> pages;

    /* While the shell has too much waiting, the live page is not read;
    ** the sessions that stopped (kept here, as no read holds them) are
    ** read again on resume(). */
    bool readPaused = false;
    std::vector<std::shared_ptr<LivePage>> stalled;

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
    void presented(const std::shared_ptr<LivePage> &session, const std::string &secret, bool asked);
    void adopt(const std::shared_ptr<LivePage> &session, const std::string &secret);
    /* The answer to a plain request, and whether it upgrades to the live
    ** connection; a refused one closes its connection. */
    Response respond(const Request &req, bool &upgrade, bool &refused);
    /* GET /picture/TOKEN and GET /download/TOKEN (content.cpp): false for
    ** any other request; else `file` holds the content file's answer, or
    ** `refusal` why not (the connection closes then). */
    bool serveContent(const Request &req, std::optional<FileResponse> &file, std::optional<Response> &refusal);
    /* POST /upload: one piece, written; the upload dropped when refused. */
    Response takePiece(const Request &req, std::string_view origin, std::string_view host, bool &refused);
};

/* A WebSocket of a page (live.cpp).  It first waits for the page secret;
** with it the page is live or waits to be asked for
** (Server::Impl::presented).  Only the live one's messages reach the
** shell. */
class LivePage {
public:
    virtual ~LivePage() = default;

    /* Any thread: queues a message (outqueue.h); a page that lets more
    ** wait than the bound is cut off. */
    virtual void deliver(std::string message, std::string key) = 0;

    /* I/O thread only. */
    virtual void becameLive() = 0;
    virtual void waits() = 0;          /* another page is live: this one is told so */
    /* Tells the page, then closes; the connection no longer holds its
    ** secret, so the cap may close it as one that presented none. */
    virtual void takenOver() = 0;
    virtual bool waitsWith(const std::string &secret) const = 0;
    /* The desktop ends: the page is told; `done` runs once the
    ** connection is closed or has failed. */
    virtual void ended(std::function<void()> done) = 0;
    virtual void resumeReading() = 0;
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
