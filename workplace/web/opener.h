/*
** opener.h: opening the desktop's address in the user's browser, where
** one is at hand, without the token on any command line: the address goes
** into an owner-only page in a private directory that forwards to it, and
** that page's path is what the browser is started with.  The page is
** removed when the opener goes.
*/
#ifndef WORKPLACE_WEB_OPENER_H
#define WORKPLACE_WEB_OPENER_H

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace workplace::web {

class Opener {
public:
    explicit Opener(const std::string &address);
    ~Opener();
    Opener(const Opener &) = delete;
    Opener &operator=(const Opener &) = delete;

    /* False when no browser is at hand or it could not be started. */
    bool started() const { return pid_ != 0; }

private:
    std::filesystem::path dir_;
    pid_t pid_ = 0;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_OPENER_H */
