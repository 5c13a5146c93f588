/*
** opener.cpp: the forwarding page and xdg-open.
*/
#include "opener.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace workplace::web {
namespace {

bool displayAtHand() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

bool writePrivate(const std::filesystem::path &path, const std::string &text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    /* A written file's close may be the first to tell that it did not land. */
    return ::close(fd) == 0 && ok;
}

} // namespace

Opener::Opener(const std::string &address) {
    if (!displayAtHand()) return;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string pattern = ((runtime != nullptr && *runtime != '\0') ? std::filesystem::path(runtime)
                                                                    : std::filesystem::temp_directory_path()) /
                          "workplace-open-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    std::filesystem::path page = dir_ / "desktop.html";
    std::string html = "<!doctype html><meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">"
                       "<meta http-equiv=\"refresh\" content=\"0;url=" + address + "\"><title>Desktop</title>";
    if (!writePrivate(page, html)) return;
    std::string path = page.string();
    char program[] = "xdg-open";
    char *argv[] = {program, path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    /* The browser outlives the desktop: it gets the standard descriptors
    ** alone, never a socket of the desktop's (it would hold the port). */
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    /* The browser may stay in front of it: not waited for, and given the
    ** signals that this process keeps for its own loop. */
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    if (posix_spawnp(&pid_, program, &actions, &attributes, argv, environ) != 0) pid_ = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

Opener::~Opener() {
    /* A browser that runs on is reaped by init once this process ends. */
    if (pid_ != 0) (void)waitpid(pid_, nullptr, WNOHANG);
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

} // namespace workplace::web
