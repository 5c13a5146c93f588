/*
** serve.cpp: the browser desktop's run: the shell on its home with the
** web front end, the server on the loopback addresses, and the event loop
** until SIGINT or SIGTERM.  At the end every view is closed (so "Always
** locked" folders lock again), the pending saves are carried out and the
** home is released.
*/
#include "serve.h"

#include <deque>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>

#include "../commands.h"
#include "../host.h"
#include "../loop.h"
#include "../serving.h"
#include "../takehome.h"
#include "../text.h"
#include "desktop.h"
#include "guard.h"
#include "opener.h"
#include "server.h"
#include "webfront.h"

namespace workplace::web {
namespace {

/* The page's files: share/workplace/page beside the program's bin/. */
std::filesystem::path pageDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "share" / "workplace" / "page";
}

bool parseArgs(std::span<const std::string> args, unsigned short &port, bool &open, bool &quiet) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--open") {
            open = true;
        } else if (args[i] == "--no-address") {
            quiet = true;
        } else if (args[i] == "--port" && i + 1 < args.size()) {
            auto n = parseNumber(args[++i]);
            if (!n || *n > 65535) return false;
            port = static_cast<unsigned short>(*n);
        } else {
            return false;
        }
    }
    return true;
}

/* The desktop as `workplace address` reaches it.  The forwarding pages
** of the browsers it started stay until the end: a browser may read its
** page late. */
class Served : public ServedDesktop {
public:
    static constexpr size_t kOpeners = 4;

    void serving(Server &server) { server_ = &server; }

    std::optional<std::string> newAddress() override {
        if (server_ == nullptr) return std::nullopt;
        std::optional<std::string> token = server_->newToken();
        if (!token) return std::nullopt;
        return desktopAddress(server_->port(), *token);
    }

    bool open(const std::string &address) override {
        openers_.emplace_back(address);
        bool started = openers_.back().started();
        if (!started || openers_.size() > kOpeners) openers_.pop_front();
        return started;
    }

private:
    Server *server_ = nullptr;
    std::deque<Opener> openers_;
};

} // namespace

int runServe(std::span<const std::string> args) {
    unsigned short port = 0;
    bool open = false;
    /* Under a service manager standard output goes to a journal, which
    ** must never hold an address. */
    bool quiet = false;
    if (!parseArgs(args, port, open, quiet)) return usage("serve");
    /* The desktop holds its home: commands started beside it run here.
    ** Where a desktop holds it already, that one is asked instead. */
    TakenHome taken = takeHomeForDesktop(!quiet, open);
    if (!taken.holder) return taken.status;
    EventLoop loop;   /* before any thread starts: the signals are blocked in all */
    IconCache icons;
    std::unique_ptr<Server> server;
    Desktop desktop(loop, icons, [&server](std::string message, std::string key) {
        if (server) server->send(std::move(message), std::move(key));
    });
    auto front = std::make_shared<WebFrontEnd>(desktop);
    Served served;
    Host host(HostFront{front, &served, true, &desktop});
    if (!host.start()) return kFault;
    /* Served between events only: the loop does not watch it during a dialog. */
    Serving serving(host, *taken.holder, loop);

    ServerConfig config;
    config.port = port;
    config.pageDir = pageDir();
    config.icon = [&icons](const std::string &name) { return icons.png(name); };
    config.received = [&loop](std::string message) { return loop.post(std::move(message)); };
    config.connected = [&loop] { loop.post(R"({"t":"hello"})"); };
    config.notice = [](std::string_view message) { Host::complain(message); };
    /* The page is read again once the shell has taken what waited. */
    loop.onDrained(config.limits.shellResume, [&server] { server->resume(); });
    server = std::make_unique<Server>(std::move(config));
    std::string error;
    if (!server->start(error)) {
        Host::complain(error);
        host.stop();
        return kFault;
    }
    served.serving(*server);
    desktop.incoming().grantThrough([&server](UploadSink sink) { return server->grantUpload(std::move(sink)); },
                                    [&server](std::string id) { server->cancelUpload(std::move(id)); });
    desktop.outgoing().offerThrough(&server->offers());
    /* Each address admits one page once: the browser started here gets
    ** its own, the printed one stays for another. */
    if (!quiet) {
        std::optional<std::string> address = served.newAddress();
        if (!address) {
            Host::complain("the system's random source cannot be read");
            host.stop();
            return kFault;
        }
        std::cout << "Open the desktop at " << *address << std::endl;
    }
    if (open)
        if (std::optional<std::string> own = served.newAddress()) served.open(*own);

    desktop.run(host);
    host.stop();
    server->stop();
    return host.faulted() ? kFault : kDone;
}

} // namespace workplace::web
