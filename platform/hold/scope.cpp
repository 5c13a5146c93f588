/*
** scope.cpp: putting a forwarded command's surroundings in force and back.
*/
#include "hold/scope.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <iostream>


namespace hold {
namespace {

void flushOutput() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

std::optional<std::string> setting(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void put(const std::string &name, const std::optional<std::string> &value) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
}

bool known(const std::string &name) {
    for (const char *s : kSettings)
        if (name == s) return true;
    return false;
}

UniqueFd currentDirectory() {
    UniqueFd dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) dir.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return dir;
}

} // namespace

base::Result<std::unique_ptr<CommandScope>> CommandScope::enter(Request &request) {
    std::unique_ptr<CommandScope> scope(new CommandScope());
    /* Every copy first: a holder short of descriptors refuses the command
    ** before anything of its own is replaced. */
    for (int fd = 0; fd < 3; ++fd) scope->savedStd_[fd].reset(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
    scope->savedDir_ = currentDirectory();
    for (const UniqueFd &copy : scope->savedStd_)
        if (!copy) return base::Error{std::string("the shell cannot take the command: ") + std::strerror(errno)};
    if (!scope->savedDir_) return base::Error{std::string("the shell cannot take the command: ") + std::strerror(errno)};
    for (int fd = 0; fd < kSlots - kInput; ++fd)
        if (!request.fds[kInput + fd]) return base::Error{"the command's descriptors are missing"};
    flushOutput();
    /* From the first replaced descriptor on, the scope puts the holder's back. */
    scope->installed_ = true;
    for (int fd = 0; fd < 3; ++fd)
        if (::dup2(request.fds[kInput + fd].get(), fd) < 0)
            return base::Error{std::string("the shell cannot take the command: ") + std::strerror(errno)};
    if (request.fds[kDirectory] && ::fchdir(request.fds[kDirectory].get()) != 0) {
        /* The command's directory is gone: it runs where the holder is. */
    }
    for (const char *name : kSettings) scope->savedSettings_.emplace_back(name, setting(name));
    for (const char *name : kSettings) ::unsetenv(name);
    for (const auto &[name, value] : request.settings)
        if (known(name)) put(name, value);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGPIPE, &ignore, &scope->savedPipe_) != 0)
        return base::Error{std::string("the shell cannot take the command: ") + std::strerror(errno)};
    scope->pipeSaved_ = true;
    return scope;
}

CommandScope::~CommandScope() {
    if (!installed_) return;
    flushOutput();
    /* A reader that went away leaves the streams failed: the holder's own
    ** output goes on. */
    std::cout.clear();
    std::cerr.clear();
    std::clearerr(stdout);
    std::clearerr(stderr);
    for (int fd = 0; fd < 3; ++fd)
        if (savedStd_[fd]) (void)::dup2(savedStd_[fd].get(), fd);   // its own copies: nothing better to put back
    if (savedDir_ && ::fchdir(savedDir_.get()) != 0) {
        /* Nothing better to go back to. */
    }
    for (const auto &[name, value] : savedSettings_) put(name, value);
    if (pipeSaved_) (void)::sigaction(SIGPIPE, &savedPipe_, nullptr);   // the action it had: never refused
}

} // namespace hold
