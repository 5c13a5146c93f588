/*
** serve.h: `workplace serve [--port N] [--open] [--no-address]`, the
** desktop in a web browser.
*/
#ifndef WORKPLACE_WEB_SERVE_H
#define WORKPLACE_WEB_SERVE_H

#include <span>
#include <string>

namespace workplace::web {

/* The words after "serve"; the exit status. */
int runServe(std::span<const std::string> args);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_SERVE_H */
