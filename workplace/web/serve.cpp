/*
** serve.cpp: the browser desktop's run: the shell on its home with the
** web front end, the server on the loopback addresses, and the event loop
** until SIGINT or SIGTERM.  At the end every view is closed (so "Always
** locked" folders lock again), the pending saves are carried out and the
** home is released.
*/
#include "serve.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <span>

#include "../commands.h"
#include "../host.h"
#include "../loop.h"
#include "../serving.h"
#include "../text.h"
#include "base/homedir.h"
#include "desktop.h"
#include "hold/holder.h"
#include "opener.h"
#include "secret.h"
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

} // namespace

int runServe(std::span<const std::string> args) {
    unsigned short port = 0;
    bool open = false;
    /* Under a service manager standard output goes to a journal, which
    ** must never hold the token. */
    bool quiet = false;
    if (!parseArgs(args, port, open, quiet)) return usage("serve");
    std::optional<std::string> token = makeToken();
    if (!token) {
        Host::complain("the system's random source cannot be read");
        return kFault;
    }

    EventLoop loop;   /* first: the signals are blocked before any thread starts */
    /* The desktop holds its home: commands started beside it run here. */
    auto dir = base::homeDirectory();
    auto holder = dir ? hold::Holder::serve(*dir) : base::Result<std::unique_ptr<hold::Holder>>(dir.error());
    if (!holder) {
        Host::complain(holder.message());
        return kFault;
    }
    IconCache icons;
    std::unique_ptr<Server> server;
    Desktop desktop(loop, icons, [&server](std::string message) {
        if (server) server->send(std::move(message));
    });
    auto front = std::make_shared<WebFrontEnd>(desktop);
    Host host(HostFront{front});
    if (!host.start()) return kFault;
    /* Served between events only: the loop does not watch it during a dialog. */
    Serving serving(host, **holder, loop);

    ServerConfig config;
    config.port = port;
    config.token = *token;
    config.pageDir = pageDir();
    config.icon = [&icons](const std::string &name) { return icons.png(name); };
    config.received = [&loop](std::string message) { loop.post(std::move(message)); };
    config.connected = [&loop] { loop.post(R"({"t":"hello"})"); };
    server = std::make_unique<Server>(std::move(config));
    std::string error;
    if (!server->start(error)) {
        Host::complain(error);
        host.stop();
        return kFault;
    }
    std::string address = "http://127.0.0.1:" + std::to_string(server->port()) + "/?token=" + *token;
    if (!quiet) std::cout << "Open the desktop at " << address << std::endl;
    std::optional<Opener> opener;
    if (open) opener.emplace(address);

    desktop.run(host);
    host.stop();
    server->stop();
    return host.faulted() ? kFault : kDone;
}

} // namespace workplace::web
