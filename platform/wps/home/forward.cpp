/*
** forward.cpp: registration calls of a process without a shell, sent to
** the shell that holds the home or to a shell started for them
** (forward.h), and carryOut, the table of these calls by name for a shell
** that carries out the calls of other processes (registry.h).  The answer
** is the call's result alone: what kept it from being carried out (a home
** that cannot be made, a setting the platform does not know) is a refusal,
** and nothing of it reaches the caller's output, which is the caller's own.
*/
#include "wps/home/forward.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/homedir.h"
#include "hold/reach.h"
#include "wps/home/registry.h"
#include "wps/host/shellcore.h"
#include "wpshell.h"

namespace wps::registry {
namespace {

/* The workplace program in the calling program's own directory. */
std::filesystem::path shellProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "workplace";
}

/* The call carried out by a shell of its own: TRUE when that shell did it. */
BOOL inShellOfItsOwn(const std::vector<std::string> &call) {
    std::filesystem::path program = shellProgram();
    if (::access(program.c_str(), X_OK) != 0) return FALSE;
    std::vector<std::string> args{program.string(), "--platform-call"};
    args.insert(args.end(), call.begin(), call.end());
    std::vector<char *> argv;
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    /* Nothing of it (its start-up errors, a notice, a trace) mixes with
    ** the caller's output: its exit status is the answer. */
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    /* It starts with the standard descriptors alone, whatever the caller
    ** left open across exec. */
    posix_spawn_file_actions_addclosefrom_np(&quiet, 3);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return FALSE;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TRUE : FALSE;
}

} // namespace

Here holdOrForward(std::initializer_list<std::string> words) {
    Here here;
    if (ShellCore::active() != nullptr) return here;
    std::vector<std::string> call(words);
    auto dir = base::homeDirectory();
    auto reached = dir ? hold::reachWithCall(*dir, call) : base::Result<hold::Reached>(dir.error());
    if (!reached) {
        here.done = FALSE;
    } else if (!reached->lock) {
        here.done = reached->status != 0 ? TRUE : FALSE;
    } else if (reached->lock.use_count() > 1) {
        /* This process holds the home without a shell (yet): no other may
        ** take it, so the profile alone is checked here. */
        here.lock = std::move(reached->lock);
    } else {
        reached->lock.reset();
        here.done = inShellOfItsOwn(call);
    }
    return here;
}

BOOL carryOut(std::span<const std::string> words) {
    auto is = [&](const char *name, size_t args) { return words.size() == args + 1 && words[0] == name; };
    if (is("WinReplaceObjectClass", 3))
        return WinReplaceObjectClass(words[1].c_str(), words[2].c_str(), words[3] == "1" ? TRUE : FALSE);
    if (is("WinRegisterObjectClass", 2)) return WinRegisterObjectClass(words[1].c_str(), words[2].c_str());
    if (is("WinDeRegisterObjectClass", 1)) return WinDeRegisterObjectClass(words[1].c_str());
    return FALSE;
}

} // namespace wps::registry
