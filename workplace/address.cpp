/*
** address.cpp: address, the way back into the browser desktop: a new
** address that admits one page once, printed or opened in the browser.
** Only the shell that serves the desktop has one to give.
*/
#include <iostream>

#include "commands.h"

namespace workplace {

int runAddress(const Call &call) {
    bool open = call.args.size() == 1 && call.args[0] == "--open";
    if (call.args.size() > 1 || (call.args.size() == 1 && !open)) return usage("address");
    ServedDesktop *served = call.host.servedDesktop();
    if (served == nullptr) {
        Host::complain("no desktop holds the home (workplace serve starts one)");
        return kFault;
    }
    std::optional<std::string> address = served->newAddress();
    if (!address) {
        Host::complain("the system's random source cannot be read");
        return kFault;
    }
    if (!open) {
        std::cout << *address << '\n';
        return kDone;
    }
    if (served->open(*address)) return kDone;
    Host::complain("no browser is at hand here: workplace address without --open prints the address");
    return kRefused;
}

} // namespace workplace
