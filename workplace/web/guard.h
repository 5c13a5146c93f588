/*
** guard.h: the checks every request to the browser desktop passes before
** anything else looks at it: the Host header names this loopback server
** (no page of another site reaches it through a rebound name), and what
** reads or changes the desktop comes from the page's own origin.  Who may
** see the desktop at all is admission.h's; cookies admit nothing.
*/
#ifndef WORKPLACE_WEB_GUARD_H
#define WORKPLACE_WEB_GUARD_H

#include <string>
#include <string_view>

namespace workplace::web {

/* 127.0.0.1, [::1] or localhost, each with the port; on port 80 without
** it as well. */
bool hostAllowed(std::string_view host, unsigned short port);
/* The origin of the page served under that (allowed) Host header. */
bool originAllowed(std::string_view origin, std::string_view host);

/* The target without its query. */
std::string_view pathOf(std::string_view target);

/* The address that admits one page once: the page's script takes the
** token out of it. */
std::string desktopAddress(unsigned short port, std::string_view token);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_GUARD_H */
