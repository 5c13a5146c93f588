/*
** server.cpp: the loopback server's life: listening, admitting connections
** (the peer's owner first, then the cap), backing off when the process is
** out of descriptors, which page is live, and the end.
*/
#include "server.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "secret.h"
#include "serverparts.h"

namespace workplace::web {
namespace {

constexpr auto kEndWait = std::chrono::seconds(2);
constexpr auto kBackOff = std::chrono::milliseconds(250);

bool outOfDescriptors(const beast::error_code &ec) {
    return ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
           ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

template <typename T>
void pruneExpired(std::vector<std::weak_ptr<T>> &list) {
    std::erase_if(list, [](const std::weak_ptr<T> &w) { return w.expired(); });
}

/* The acceptor's own accept leaves the connection open across exec: a
** child started meanwhile (the browser) would hold it.  accept4 makes it
** close-on-exec from the start. */
beast::error_code acceptOne(tcp::acceptor &acceptor, tcp::socket &socket) {
    int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return {errno, boost::system::system_category()};
    beast::error_code ec;
    tcp::endpoint at = acceptor.local_endpoint(ec);
    if (!ec) socket.assign(at.protocol(), fd, ec);
    if (ec) ::close(fd);
    return ec;
}

bool tryAgain(const beast::error_code &ec) {
    return ec == asio::error::would_block || ec == asio::error::try_again || ec == asio::error::interrupted ||
           ec == asio::error::connection_aborted || ec == boost::system::errc::protocol_error;
}

} // namespace

Server::Impl::Impl(ServerConfig c) : config(std::move(c)), owner(::geteuid()) {
    if (!config.notice) config.notice = [](std::string_view m) { std::cerr << "workplace: " << m << '\n'; };
}

void Server::Impl::accept(tcp::acceptor &acceptor) {
    acceptor.async_wait(tcp::acceptor::wait_read, [this, &acceptor](beast::error_code ec) {
        if (ec == asio::error::operation_aborted) return;
        tcp::socket socket(io);
        if (!ec) ec = acceptOne(acceptor, socket);
        if (tryAgain(ec)) return accept(acceptor);
        if (outOfDescriptors(ec)) {
            if (!toldOutOfDescriptors) {
                toldOutOfDescriptors = true;
                config.notice("the process is out of file descriptors: connections to the desktop wait");
            }
            /* A descriptor freed is taken at once; else the queue of the
            ** listening socket waits a little rather than be asked again
            ** and again. */
            if (shutOldestUnproven()) return accept(acceptor);
            auto timer = std::make_shared<asio::steady_timer>(io, kBackOff);
            timer->async_wait([this, &acceptor, timer](beast::error_code waited) {
                if (!waited) accept(acceptor);
            });
            return;
        }
        /* A connection that cannot be taken in (out of memory) is let go;
        ** the next one is accepted all the same. */
        if (!ec) {
            try {
                admit(std::move(socket));
            } catch (const std::exception &) {
            }
        }
        accept(acceptor);
    });
}

void Server::Impl::admit(tcp::socket socket) {
    beast::error_code ignored;
    std::optional<uid_t> peer = peers.peerOwner(socket.native_handle());
    if (!peer || *peer != owner) {
        /* Another user's process, or one the table cannot name: closed
        ** before a byte of it is read. */
        socket.close(ignored);
        return;
    }
    slots.remove_if([](const std::weak_ptr<Slot> &s) { return s.expired(); });
    if (slots.size() >= config.limits.connections && !shutOldestUnproven()) {
        socket.close(ignored);
        return;
    }
    auto slot = std::make_shared<Slot>();
    slots.push_back(slot);
    /* Small messages both ways: none waits for the one before it. */
    socket.set_option(tcp::no_delay(true), ignored);
    serveRequests(*this, std::move(socket), std::move(slot));
}

void Server::Impl::run() {
    /* The connections catch what their requests make throw; anything that
    ** still leaves a handler ends that handler's connection (its last
    ** owner goes with the handler), never the thread or the process. */
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception &e) {
            if (!toldFault) {
                toldFault = true;
                config.notice(std::string("a connection to the desktop failed: ") + e.what());
            }
        }
    }
}

bool Server::Impl::shutOldestUnproven() {
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        std::shared_ptr<Slot> slot = it->lock();
        if (!slot || slot->proven) continue;
        slots.erase(it);
        if (slot->shut) slot->shut();
        return true;
    }
    return false;
}

void Server::Impl::presented(const std::shared_ptr<LivePage> &session, const std::string &secret, bool asked) {
    pruneExpired(pages);
    /* A secret admits one connection: a newer one presenting it (a reload,
    ** a duplicated tab) takes the place of a waiting one here, of the live
    ** one below. */
    for (const auto &weak : pages) {
        auto other = weak.lock();
        if (other && other->waitsWith(secret)) other->takenOver();
    }
    pages.push_back(session);
    bool reload;
    bool none;
    {
        std::lock_guard guard(liveMutex);
        none = live.expired();
        reload = !none && sameToken(secret, liveSecret);
    }
    /* A reload or a duplicated tab carries the live page's secret; any
    ** other page takes over only when the person asks for it there. */
    if (none || reload || asked) adopt(session, secret);
    else session->waits();
}

void Server::Impl::adopt(const std::shared_ptr<LivePage> &session, const std::string &secret) {
    std::shared_ptr<LivePage> old;
    {
        std::lock_guard guard(liveMutex);
        old = live.lock();
        live = session;
        liveSecret = secret;
        /* What the page before was sending goes with it. */
        if (old != session) {
            uploads.dropAll();
            offers.withdrawAll();
        }
    }
    if (old == session) return;
    if (old) old->takenOver();
    session->becameLive();
    if (config.connected) config.connected();
}

/* ---- Server ------------------------------------------------------------ */

Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() { stop(); }

namespace {

std::unique_ptr<tcp::acceptor> listenOn(asio::io_context &io, const asio::ip::address &address,
                                        unsigned short port, beast::error_code &ec) {
    tcp::endpoint at(address, port);
    /* Close-on-exec from the start, as the program's other descriptors. */
    int fd = ::socket(at.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        ec.assign(errno, boost::system::system_category());
        return nullptr;
    }
    auto acceptor = std::make_unique<tcp::acceptor>(io);
    if (acceptor->assign(at.protocol(), fd, ec)) {
        ::close(fd);
        return nullptr;
    }
    /* accept4 on it must never block the I/O thread. */
    if (acceptor->non_blocking(true, ec)) return nullptr;
    if (address.is_v6()) acceptor->set_option(asio::ip::v6_only(true), ec);
    acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (acceptor->bind(at, ec) || acceptor->listen(asio::socket_base::max_listen_connections, ec)) return nullptr;
    return acceptor;
}

} // namespace

bool Server::start(std::string &error) {
    Impl &s = *impl_;
    s.loadPage();
    /* A free port is taken on 127.0.0.1 first, then the same one on ::1;
    ** where ::1 is taken by someone else, another free port is tried. */
    for (int attempt = 0; attempt < 16; ++attempt) {
        beast::error_code ec;
        auto v4 = listenOn(s.io, asio::ip::address_v4::loopback(), s.config.port, ec);
        if (!v4) {
            error = "cannot listen on 127.0.0.1: " + ec.message();
            return false;
        }
        unsigned short port = v4->local_endpoint().port();
        auto v6 = listenOn(s.io, asio::ip::address_v6::loopback(), port, ec);
        bool noV6 = !v6 && (ec == asio::error::address_family_not_supported ||
                            ec == boost::system::errc::address_not_available);
        if (!v6 && !noV6) {
            if (s.config.port != 0) {
                error = "cannot listen on [::1]: " + ec.message();
                return false;
            }
            continue;
        }
        s.port = port;
        s.acceptors.push_back(std::move(v4));
        if (v6) s.acceptors.push_back(std::move(v6));
        for (auto &acceptor : s.acceptors) s.accept(*acceptor);
        s.thread = std::thread([&s] { s.run(); });
        return true;
    }
    error = "no free port on both loopback addresses";
    return false;
}

void Server::stop() {
    Impl &s = *impl_;
    if (!s.thread.joinable()) return;
    /* Every page hears that the desktop ended, not that it was cut off; a
    ** page that does not answer is not waited for long. */
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    asio::post(s.io, [&s, closed] {
        pruneExpired(s.pages);
        auto left = std::make_shared<size_t>(s.pages.size());
        if (*left == 0) return closed->set_value();
        for (const auto &weak : s.pages) {
            auto page = weak.lock();
            auto one = [closed, left] {
                if (--*left == 0) closed->set_value();
            };
            if (page) page->ended(one);
            else one();
        }
    });
    done.wait_for(kEndWait);
    s.io.stop();
    s.thread.join();
    s.acceptors.clear();
}

unsigned short Server::port() const { return impl_->port; }

std::vector<std::string> Server::listening() const {
    std::vector<std::string> out;
    for (const auto &acceptor : impl_->acceptors) {
        beast::error_code ec;
        tcp::endpoint at = acceptor->local_endpoint(ec);
        if (!ec) out.push_back(at.address().to_string() + " " + std::to_string(at.port()));
    }
    return out;
}

std::optional<std::string> Server::newToken() { return impl_->admission.newToken(); }

Offers &Server::offers() { return impl_->offers; }

std::optional<std::string> Server::grantUpload(UploadSink sink) {
    std::optional<std::string> id = makeToken();
    if (!id) return std::nullopt;
    auto shared = std::make_shared<UploadSink>(std::move(sink));
    asio::post(impl_->io, [impl = impl_.get(), name = *id, shared] { impl->uploads.grant(name, std::move(*shared)); });
    return id;
}

void Server::cancelUpload(std::string id) {
    asio::post(impl_->io, [impl = impl_.get(), id = std::move(id)] { impl->uploads.drop(id); });
}

void Server::send(std::string message, std::string key) {
    std::shared_ptr<LivePage> live;
    {
        std::lock_guard guard(impl_->liveMutex);
        live = impl_->live.lock();
    }
    if (live) live->deliver(std::move(message), std::move(key));
}

void Server::resume() {
    Impl &s = *impl_;
    asio::post(s.io, [&s] {
        s.readPaused = false;
        std::vector<std::shared_ptr<LivePage>> stalled = std::exchange(s.stalled, {});
        for (const auto &session : stalled) session->resumeReading();
    });
}

} // namespace workplace::web
