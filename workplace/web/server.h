/*
** server.h: the web server of the browser desktop: HTTP and one live
** WebSocket connection for one person, on the loopback addresses only.
** It runs its own thread; the shell never runs there.  What the page says
** on the live connection is handed on as text; what the shell has to say
** is sent from any thread with send().
**
** Every request passes the guard (guard.h) first; a refused one gets 403
** and a short text.  Responses allow only the page's own scripts and
** styles, may not be framed and are not cached.
*/
#ifndef WORKPLACE_WEB_SERVER_H
#define WORKPLACE_WEB_SERVER_H

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace workplace::web {

struct ServerConfig {
    unsigned short port = 0;            /* 0: a free one */
    std::string token;
    std::filesystem::path pageDir;      /* the page's files */
    /* The PNG of a class's icon, nullopt when there is none.  Called on the
    ** server's thread. */
    std::function<std::optional<std::string>(const std::string &className)> icon;
    /* A message of the live page; called on the server's thread. */
    std::function<void(std::string message)> received;
    /* A page became the live one. */
    std::function<void()> connected;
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

    /* Sends one message to the live page, if there is one. */
    void send(std::string message);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_SERVER_H */
