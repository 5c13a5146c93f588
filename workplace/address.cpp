/*
** address.cpp: address, the way back into the browser desktop: a new
** address that admits one page once, printed or opened in the browser.
** Only the shell that serves the desktop has one to give.
*/
#include <iostream>

#include "commands.h"

namespace workplace {

namespace {

bool wordsRight(std::span<const std::string> args) {
    return args.empty() || (args.size() == 1 && args[0] == "--open");
}

int noDesktop() {
    Host::complain("no desktop holds the home (workplace serve starts one)");
    return kFault;
}

} // namespace

int runAddress(const Invocation &invoked) {
    if (!wordsRight(invoked.args)) return usage("address");
    bool open = !invoked.args.empty();
    ServedDesktop *served = invoked.host.servedDesktop();
    if (served == nullptr) return noDesktop();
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

/* Where there is no home yet, no desktop holds one: none is made. */
int addressWithoutHome(std::span<const std::string> args) { return wordsRight(args) ? noDesktop() : usage("address"); }

} // namespace workplace
