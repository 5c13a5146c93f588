/*
** guard.h: the checks every request to the browser desktop passes before
** anything else looks at it: the Host header names this loopback server
** (no page of another site reaches it through a rebound name), the live
** connection comes from the page's own origin, and the request carries the
** token, in the address or in the cookie that the first load set.
*/
#ifndef WORKPLACE_WEB_GUARD_H
#define WORKPLACE_WEB_GUARD_H

#include <optional>
#include <string>
#include <string_view>

namespace workplace::web {

/* 127.0.0.1, [::1] or localhost, each with the port. */
bool hostAllowed(std::string_view host, unsigned short port);
/* The origin of the page served under that (allowed) Host header. */
bool originAllowed(std::string_view origin, std::string_view host);

/* The cookie carrying the token; its name holds the port, since a cookie
** of a loopback address reaches every port there. */
std::string cookieName(unsigned short port);
/* The Set-Cookie value that hands the token to the page. */
std::string setCookie(unsigned short port, std::string_view token);

/* The value of `name` in a Cookie header, or of `name` in the query of a
** request target ("/path?a=b&token=..."). */
std::optional<std::string_view> cookieValue(std::string_view header, std::string_view name);
std::optional<std::string_view> queryValue(std::string_view target, std::string_view name);
/* The target without its query. */
std::string_view pathOf(std::string_view target);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_GUARD_H */
