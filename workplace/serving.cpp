/*
** serving.cpp: taking and running what comes on the home's socket.
*/
#include "serving.h"

#include <cassert>

#include "base/wait.h"
#include "hold/holder.h"
#include "hold/scope.h"
#include "host.h"
#include "loop.h"
#include "session.h"
#include "wps/home/registry.h"
#include "wps/host/tracescope.h"

namespace workplace {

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
    loop_.watch(-1, {});
    loop_.everySecond({});
}

void Serving::watch() {
    loop_.watch(holder_.listenFd(), [this] { takeOne(); });
}

void Serving::lose(const std::string &why) {
    // The first loss wins: a later call neither reports a second fault nor asks the loop to stop
    // again.
    if (lost_) return;
    lost_ = true;
    host_.fault("the shell stops: " + why);
    loop_.watch(-1, {});
    loop_.requestStop();
}

void Serving::check() {
    if (lost_) return;
    // The loop watches a descriptor number, so if keep() leaves the holder listening on another
    // one, the watch has to move to it.
    int before = holder_.listenFd();
    if (base::Status held = holder_.keep(); !held) return lose(held.message());
    if (holder_.listenFd() != before) watch();
}

void Serving::takeOne() {
    if (!host_.shell().mayServe()) {
        loop_.backOff();
        return;
    }
    auto taken = holder_.take();
    if (!taken) {
        if (!acceptFailing_) Host::complain(taken.message() + "; the shell tries again");
        acceptFailing_ = true;
        loop_.backOff();
        return;
    }
    acceptFailing_ = false;
    loop_.backOff(false);
    // A failed result was handled above; an empty one means there is no connection to serve, which
    // is no error.
    if (!*taken) return;
    serve(**taken);
    /* A lock-up that the command began and did not end stays on the desktop. */
    host_.resumeLockUp();
}

void Serving::serve(hold::Incoming &incoming) {
    assert(host_.shell().mayServe());   // between events, never inside a dialog
    if (base::Status held = holder_.keep(); !held) {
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
        // The call's own result goes back here, not a command status: runCall() turns nonzero into
        // kDone and 0 into kRefused.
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
    // The command's scope ends before the status is sent, so the client does not learn of the end
    // while it still applies.
    scope->reset();
    incoming.end(status);
}

} // namespace workplace
