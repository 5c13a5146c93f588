/*
** takehome.h: the hold that a session or the browser desktop takes on its
** home.  A single command that holds the home is waited for (up to 30 s,
** as a command waits for it); a session or desktop that holds it is not,
** for it may run for hours.  A session then says what holds the home and
** how to reach it; `serve` that finds a desktop asks that one for a new
** address and prints or opens it instead of starting a second desktop.
*/
#ifndef WORKPLACE_TAKEHOME_H
#define WORKPLACE_TAKEHOME_H

#include <memory>

#include "hold/holder.h"

namespace workplace {

struct TakenHome {
    /* Null when this process does not hold the home: the run ends with
    ** `status` (its reason told). */
    std::unique_ptr<hold::Holder> holder;
    int status = 0;
};

TakenHome takeHomeForSession();
/* What serve was asked for: print an address (not with --no-address), open
** one in the browser (--open); done by the desktop that holds the home
** already, if one does. */
TakenHome takeHomeForDesktop(bool printAddress, bool openAddress);

} // namespace workplace

#endif /* WORKPLACE_TAKEHOME_H */
