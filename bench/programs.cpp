/*
** programs.cpp: scratch homes and the programs run on them.
*/
#include "programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Prepares isolated homes and runs programs on them as child processes. A Scratch must outlive the
// processes started on it, because its destructor deletes their directories. The pid from start
// goes to finish, which also takes the -1 of a failed spawn, so callers need no check in between.
extern char **environ;

namespace bench {

std::vector<store::ObjectRecord> desktopHolding(unsigned count, const char *className, const char *titlePrefix) {
    std::vector<store::ObjectRecord> all(count + 1);
    // Handle h sits at index h - 1: a count of 3 gives the desktop and objects 2 to 4.
    for (unsigned h = 1; h <= count + 1; ++h) {
        store::ObjectRecord &o = all[h - 1];
        o.handle = h;
        o.className = h == 1 ? "WPDesktop" : className;
        o.folder = h == 1 ? 0 : 1;
        o.title = h == 1 ? "Desktop" : std::string(titlePrefix) + " " + std::to_string(h);
        o.state.setText("WPObject", 1, o.title);
        o.state.setNumber("WPObject", 2, 0);
    }
    return all;
}

fs::path programBeside(const char *name) {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / name;
}

Scratch::Scratch() {
    std::string pattern = (fs::temp_directory_path() / "kivro-bench-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure all three paths stay empty.
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir = pattern;
    home = dir / "home";
    runtime = dir / "run";
    ::mkdir(runtime.c_str(), 0700);
}

Scratch::~Scratch() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
}

pid_t start(const Scratch &s, const std::vector<std::string> &args, int in, const char *name) {
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        // Inherited values are dropped, since a lookup among duplicates usually finds the first,
        // which would be the caller's home.
        if (!entry.starts_with("WORKPLACE_HOME=") && !entry.starts_with("XDG_RUNTIME_DIR=")) env.push_back(entry);
    }
    env.push_back("WORKPLACE_HOME=" + s.home.string());
    env.push_back("XDG_RUNTIME_DIR=" + s.runtime.string());
    std::vector<char *> argv, envp;
    std::string program = std::string(name).find('/') != std::string::npos ? name : programBeside(name).string();
    argv.push_back(program.data());
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // Pointers are taken once env is complete; a later push_back could move the strings.
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate loses close-on-exec, so a pipe opened with O_CLOEXEC still reaches the child
    // as its input.
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    // A negative pid must not reach waitpid, where -1 means any child and could reap a running
    // session.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace bench
