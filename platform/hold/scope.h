/*
** scope.h: a forwarded command's surroundings for the length of its run:
** its descriptors as 0, 1 and 2, its working directory, its settings in
** the environment, SIGPIPE ignored (a reader that went away must not end
** the holder).  Everything is put back when the
** scope ends.  The holder's own are copied before any is replaced, so
** that a holder short of descriptors refuses the command instead of
** losing its own.
*/
#ifndef HOLD_SCOPE_H
#define HOLD_SCOPE_H

#include <signal.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "hold/fd.h"
#include "hold/wire.h"

namespace hold {

class CommandScope {
public:
    /* The error when the holder's own cannot be kept (too many open files). */
    static base::Result<std::unique_ptr<CommandScope>> enter(Request &request);
    ~CommandScope();
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    CommandScope() = default;

    bool installed_ = false;
    std::array<UniqueFd, 3> savedStd_;
    UniqueFd savedDir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedSettings_;
    struct sigaction savedPipe_{};
    bool pipeSaved_ = false;
};

} // namespace hold

#endif /* HOLD_SCOPE_H */
