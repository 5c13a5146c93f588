// terminal.h: giving the terminal back.  A program that runs dialogs on a
// terminal changes its settings (raw mode, no echo); these are put back
// however the program ends, and while it is stopped.
#pragma once

#include "pmtypes.h"

namespace pm {

// Takes the settings that the terminal on `fd` has now as the ones to give
// back, and gives them back at exit; on SIGINT, SIGTERM, SIGHUP and SIGQUIT
// (then the signal ends the program as it would have); and on SIGTSTP while
// the program is stopped, the settings in force before being taken up again
// when it continues.  A signal that was ignored stays ignored.  Nothing
// happens for a descriptor that is not a terminal; a second call does
// nothing.
PLATFORM_API void keepTerminal(int fd);

}  // namespace pm
