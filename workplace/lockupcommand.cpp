/*
** lockupcommand.cpp: the desktop lock-up password.  It is typed on standard input
** (unechoed on a terminal), never taken from the command line, and goes to
** the user profile only in the record's scrambled form.  Changing or
** removing it first asks for the current one, when there is one: whoever
** holds it opens every folder that uses the desktop password.  Every copy
** of a typed text is wiped when it goes.
*/
#include <iostream>
#include <unistd.h>

#include "commands.h"
#include "lockup.h"
#include "prf/lockup_check.h"
#include "prf/lockup_writer.h"
#include "text.h"

namespace workplace {
namespace {

bool askPassword(const char *prompt, Secret &typed) {
    if (isatty(0) == 1) std::cout << prompt << std::flush;
    return readSecretLine(0, typed);
}

/* A typed line in the shell's code page, or the refusal told. */
bool converted(const Secret &typed, Secret &text) {
    text.text().clear();
    if (toShellExact(typed.text(), text.text())) return true;
    Host::complain(notInCodePage("the lock-up password"));
    return false;
}

/* kDone when there is no current password or the one typed is it. */
int askCurrent() {
    if (!prf::hasLockupPassword()) return kDone;
    Secret typed, text;
    if (!askPassword("Current lock-up password: ", typed)) {
        Host::complain("the current lock-up password must be typed first on standard input; nothing "
                       "was changed");
        return kRefused;
    }
    if (!converted(typed, text)) return kRefused;
    if (prf::checkLockupPassword(text.text()) != prf::LockupCheck::Matches) {
        Host::complain("that is not the current lock-up password; nothing was changed");
        return kRefused;
    }
    return kDone;
}

int remove() {
    if (int asked = askCurrent(); asked != kDone) return asked;
    if (!prf::removeLockupRecord()) {
        Host::complain("the lock-up record cannot be removed from the user profile");
        return kFault;
    }
    return kDone;
}

} // namespace

int runLockup(const Invocation &invoked) {
    if (invoked.args.size() == 1 && invoked.args[0] == "--remove") return remove();
    if (!invoked.args.empty()) return usage("lockup");
    if (int asked = askCurrent(); asked != kDone) return asked;

    Secret first, second;
    if (!askPassword("Lock-up password: ", first) || !askPassword("Once more: ", second)) {
        Host::complain("the password must be typed twice on standard input");
        return kRefused;
    }
    if (first.text() != second.text()) {
        Host::complain("the two passwords differ; nothing was changed");
        return kRefused;
    }
    Secret text;
    if (!converted(first, text)) return kRefused;
    switch (prf::writeLockupPassword(text.text())) {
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
