/*
** forward.h: where a registration call is carried out when no shell runs
** in this process: by the shell that holds the home, else by a shell
** started for the call alone (the workplace program beside the calling
** one, in a process of its own, so that the caller loads no class
** library).  With a shell in the process nothing is forwarded.  A call
** that cannot be carried out is refused (FALSE) without a word: the
** platform writes nothing to the caller's standard output or error.
*/
#ifndef WPS_FORWARD_H
#define WPS_FORWARD_H

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "basedos.h"
#include "hold/homelock.h"

namespace wps::registry {

/* Where a call without a shell in the process is carried out. */
struct Here {
    std::shared_ptr<hold::HomeLock> lock;   /* held here for the call */
    std::optional<BOOL> done;               /* the holder's answer, or FALSE: not reached */
};

/* Nothing done (no lock, no answer) while a shell runs here; else the
** answer of whoever carried the call out, or the home's lock, held, when
** this process holds the home without a shell and the call is checked
** against the profile alone. */
Here holdOrForward(std::initializer_list<std::string> words);

} // namespace wps::registry

#endif /* WPS_FORWARD_H */
