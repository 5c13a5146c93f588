/*
** secret.h: the secret that admits one person to the browser desktop: 128
** random bits from OpenSSL's generator, written as 32 hex digits, and the
** comparison of a presented token with it in constant time.
*/
#ifndef WORKPLACE_WEB_SECRET_H
#define WORKPLACE_WEB_SECRET_H

#include <optional>
#include <string>
#include <string_view>

namespace workplace::web {

/* A fresh token; nullopt when the random source cannot be read. */
std::optional<std::string> makeToken();

/* True when `presented` is the token.  The time taken depends on the
** token's length only, never on where the two first differ. */
bool sameToken(std::string_view presented, std::string_view token);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_SECRET_H */
