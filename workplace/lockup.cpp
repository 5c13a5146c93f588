/*
** lockup.cpp: the desktop lock-up password.  It is typed twice on
** standard input (unechoed on a terminal), never taken from the command
** line, and goes to the user profile only in the record's scrambled form.
*/
#include <iostream>
#include <unistd.h>

#include "commands.h"
#include "lockup.h"
#include "prf/lockup_writer.h"
#include "text.h"

namespace workplace {
namespace {

bool askPassword(const char *prompt, Secret &typed) {
    bool terminal = isatty(0) == 1;
    if (terminal) {
        std::cout << prompt << std::flush;
    }
    return readSecretLine(0, typed);
}

} // namespace

int runLockup(const Call &call) {
    if (call.args.size() == 1 && call.args[0] == "--remove") {
        if (!prf::removeLockupRecord()) {
            Host::complain("the lock-up record cannot be removed from the user profile");
            return kFault;
        }
        return kDone;
    }
    if (!call.args.empty()) return usage("lockup");

    Secret first, second;
    if (!askPassword("Lock-up password: ", first) || !askPassword("Once more: ", second)) {
        Host::complain("the password must be typed twice on standard input");
        return kRefused;
    }
    if (first.text() != second.text()) {
        Host::complain("the two passwords differ; nothing was changed");
        return kRefused;
    }
    Secret converted;
    converted.text() = toShell(first.text());
    switch (prf::writeLockupPassword(converted.text())) {
    case prf::LockupResult::Written: return kDone;
    case prf::LockupResult::Empty:
        Host::complain("the lock-up password cannot be empty");
        return kRefused;
    case prf::LockupResult::TooLong:
        Host::complain("the lock-up password does not fit the record's " +
                       std::to_string(LOCKUP_PASSWORD_SIZE) + " bytes");
        return kRefused;
    case prf::LockupResult::Failed: break;
    }
    Host::complain("the lock-up record cannot be written to the user profile");
    return kFault;
}

} // namespace workplace
