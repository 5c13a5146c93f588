/*
** server.h: the web server of the browser desktop: HTTP and one live
** WebSocket connection for one person, on the loopback addresses only.
** It runs its own thread; the shell never runs there.  What the live page
** says is handed on as text; what the shell has to say is sent from any
** thread with send().
**
** Who is served: a connection whose peer socket belongs to another user
** is closed before anything is read from it (peer.h).  The page and its
** files need no secret; the live connection does: its first message
** presents the page secret that the page's script got for a one-time
** token (admission.h).  One page is live at a time: a page presenting the
** live page's secret (a reload) takes over, another one waits until the
** person asks for it there.  A secret is held by one connection at a
** time: a newer one presenting it takes the older one's place.  Every
** request passes the guard (guard.h);
** a refused one gets its status, a short text, and its connection closed.
** Responses allow only the page's own scripts and styles, may not be
** framed and are not cached.
**
** Bounds: the connections (at the cap the oldest that holds no secret
** goes), the time to the first request, a request's header in all (431
** above it; fields the server does not look at, cookies among them, are
** skipped unstored, reader.h),
** what waits to be written to the page (outqueue.h; a page that lets more
** wait is cut off), and what waits for the shell: the live connection is
** not read while the shell has `shellPause` bytes waiting (resume() once
** it took them), and is closed with 1008 above `shellLimit`.
*/
#ifndef WORKPLACE_WEB_SERVER_H
#define WORKPLACE_WEB_SERVER_H

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "offers.h"
#include "uploads.h"

namespace workplace::web {

struct ServerLimits {
    size_t connections = 32;
    std::chrono::milliseconds firstRequest{5000};
    /* The most cookies a browser keeps for one host fit: other local
    ** servers' cookies reach this one too and must not shut it out. */
    size_t headerBytes = 1024 * 1024;
    /* Far above the snapshots of a large desktop pushed at once to a new
    ** page: what a page that never reads costs at most. */
    size_t toPageBytes = 64 * 1024 * 1024;
    size_t shellPause = 1024 * 1024;
    size_t shellResume = 256 * 1024;
    size_t shellLimit = 4 * 1024 * 1024;
};

struct ServerConfig {
    unsigned short port = 0;            /* 0: a free one */
    std::filesystem::path pageDir;      /* the page's files, read at start */
    /* The PNG of a class's icon, nullopt when there is none.  Called on the
    ** server's thread. */
    std::function<std::optional<std::string>(const std::string &className)> icon;
    /* A message of the live page, on the server's thread; returns the
    ** bytes of the page's messages that wait for the shell, this one
    ** included. */
    std::function<size_t(std::string message)> received;
    /* A page became the live one. */
    std::function<void()> connected;
    /* What the owner is told once (running out of descriptors); default:
    ** standard error. */
    std::function<void(std::string_view message)> notice;
    ServerLimits limits;
};

class Server {
public:
    explicit Server(ServerConfig config);
    ~Server();   /* stops */
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    /* Binds 127.0.0.1 and ::1 (where the system has it) on the port and
    ** starts the thread.  False, with the cause, when it cannot listen. */
    bool start(std::string &error);
    void stop();

    unsigned short port() const;
    /* The addresses it listens on, as "ADDRESS PORT". */
    std::vector<std::string> listening() const;

    /* A new one-time token (see desktopAddress in guard.h); nullopt when
    ** the random source fails.  Any thread. */
    std::optional<std::string> newToken();

    /* An upload the shell granted (uploads.h): the id the live page names
    ** it by in POST /upload; nullopt when the random source fails.  A
    ** cancelled one is dropped with what it wrote.  Any thread. */
    std::optional<std::string> grantUpload(UploadSink sink);
    void cancelUpload(std::string id);

    /* The pictures and downloads offered to the live page (offers.h): the
    ** shell offers them, the server serves them from the content files;
    ** all go when another page becomes the live one.  Any thread. */
    Offers &offers();

    /* Sends one message to the live page, if there is one; a message with
    ** a key replaces the one of that key still waiting to be written. */
    void send(std::string message, std::string key = {});
    /* The shell has taken what waited: the live page is read again. */
    void resume();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_SERVER_H */
