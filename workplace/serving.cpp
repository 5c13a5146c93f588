/*
** serving.cpp: taking and running what comes on the home's socket.
*/
#include "serving.h"

#include <cassert>
#include <chrono>

#include "base/wait.h"
#include "commands.h"
#include "hold/scope.h"
#include "host.h"
#include "session.h"
#include "wps/home/registry.h"
#include "wps/host/tracescope.h"

namespace workplace {
namespace {

/* Connections that may be arriving at once; past it the oldest goes. */
constexpr size_t kMostArriving = 64;

/* A command that changes nothing may run inside a dialog. */
bool onlyReads(const hold::Request &request) {
    if (request.kind != hold::Kind::Command || request.words.empty()) return false;
    const Command *command = findCommand(request.words.front());
    return command != nullptr && command->onlyReads;
}

} // namespace

// Ties the holder's listening descriptor to the event loop: a waiting connection wakes takeOne(),
// which accepts it and hands it to serve(), while a one-second tick runs check(). Both serve() and
// check() test the hold with keep() and go to lose() when it fails. The two callbacks capture
// this, so the destructor replaces them with empty ones; host, holder and loop are kept by
// reference and must outlive the object.
Serving::Serving(Host &host, hold::Holder &holder, EventLoop &loop) : host_(host), holder_(holder), loop_(loop) {
    watch();
    loop_.everySecond([this] { check(); });
}

Serving::~Serving() {
    loop_.everySecond({});
    for (Pending &p : pending_) p.arriving.refuse("its shell stops");
}

void Serving::watch() {
    watchedFd_ = holder_.listenFd();
    listening_ = loop_.watch(watchedFd_, EventLoop::When::AlsoInModal, [this] { acceptOne(); },
                             [this] { listenerInvalid(); });
}

/* The socket's descriptor went from under its watch: it is made again. */
void Serving::listenerInvalid() {
    if (lost_) return;
    if (base::Status again = holder_.listenAgain(); !again) return lose(again.message());
    watch();
}

void Serving::lose(const std::string &why) {
    if (lost_) return;
    lost_ = true;
    host_.fault("the shell stops: " + why);
    listening_.reset();
    loop_.requestStop();
}

base::Status Serving::keep() {
    base::Status held = holder_.keep();
    if (held && holder_.listenFd() != watchedFd_) watch();
    return held;
}

void Serving::check() {
    if (lost_) return;
    dropLate();
    if (base::Status held = keep(); !held) return lose(held.message());
}

void Serving::dropLate() {
    auto now = std::chrono::steady_clock::now();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->arriving.deadline() > now) {
            ++it;
            continue;
        }
        it->arriving.refuse("the request did not come in time");
        it = pending_.erase(it);
    }
}

/* One connection each time the socket is readable: the loop comes back at
** once while more wait. */
void Serving::acceptOne() {
    auto taken = holder_.accept();
    if (!taken) {
        if (!acceptFailing_) Host::complain(taken.message() + "; the shell tries again");
        acceptFailing_ = true;
        listening_.backOff();
        return;
    }
    acceptFailing_ = false;
    listening_.backOff(false);
    if (!*taken) return;
    if (pending_.size() >= kMostArriving) {
        pending_.front().arriving.refuse("too many commands arrive at once");
        pending_.pop_front();
    }
    pending_.push_back(Pending{std::move(**taken), {}});
    auto it = std::prev(pending_.end());
    it->watch = loop_.watch(it->arriving.fd(), EventLoop::When::AlsoInModal, [this, it] { readFrom(it); });
    /* The request may be there already. */
    readFrom(it);
}

void Serving::readFrom(std::list<Pending>::iterator pending) {
    hold::Arriving::Step step = pending->arriving.read();
    if (step == hold::Arriving::Step::More) return;
    std::optional<hold::Incoming> incoming;
    if (step == hold::Arriving::Step::Ready) incoming.emplace(pending->arriving.incoming());
    pending_.erase(pending);   /* its watch with it */
    if (incoming) answer(*incoming);
}

void Serving::answer(hold::Incoming &incoming) {
    if (lost_) return incoming.refuse("its shell stops");
    if (!host_.shell().mayServe()) {
        /* Inside a dialog: what only reads runs, the rest is refused at once. */
        if (!onlyReads(incoming.request())) return incoming.refuse(kDialogOpen);
        return serve(incoming);
    }
    serve(incoming);
    /* A lock-up that the command began and did not end stays on the desktop. */
    host_.resumeLockUp();
}

void Serving::serve(hold::Incoming &incoming) {
    assert(host_.shell().mayServe() || onlyReads(incoming.request()));
    if (base::Status held = keep(); !held) {
        incoming.refuse("its shell stops: " + held.message());
        return lose(held.message());
    }
    if (!incoming.start()) return;
    /* A client that hung up or cancelled as it handed over runs nothing. */
    {
        base::GiveUpOn hangup(incoming.hangupFd());
        if (base::givingUp()) return incoming.end(kFault);
    }
    hold::Request &request = incoming.request();
    if (request.kind == hold::Kind::PlatformCall) {
        incoming.end(wps::registry::carryOut(request.words));
        return;
    }
    auto scope = hold::CommandScope::enter(request);
    if (!scope) {
        incoming.refuse(scope.message());
        return;
    }
    int status;
    {
        wps::TraceFromSettings trace;
        base::GiveUpOn hangup(incoming.hangupFd());
        status = runForwarded(host_, request.words);
    }
    scope->reset();
    incoming.end(status);
}

} // namespace workplace
