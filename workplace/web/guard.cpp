/*
** guard.cpp: Host and Origin checks of the browser desktop.
*/
#include "guard.h"

namespace workplace::web {

bool hostAllowed(std::string_view host, unsigned short port) {
    std::string suffix = ":" + std::to_string(port);
    for (std::string_view name : {"127.0.0.1", "[::1]", "localhost"}) {
        if (host == std::string(name) + suffix) return true;
        /* A browser leaves the default port out of Host. */
        if (port == 80 && host == name) return true;
    }
    return false;
}

// A request without an Origin header gives an empty text here, which never matches.
bool originAllowed(std::string_view origin, std::string_view host) {
    return origin == "http://" + std::string(host);
}

// Without a '?' find gives npos and the whole target is kept.
std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

std::string desktopAddress(unsigned short port, std::string_view token) {
    return "http://127.0.0.1:" + std::to_string(port) + "/?token=" + std::string(token);
}

} // namespace workplace::web
