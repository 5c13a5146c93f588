/*
** client.cpp: the workplace program as it starts.  A command goes first to
** a shell that runs on the home already (hold/reach.h): then nothing of
** the shell, the store or the crypto library is loaded, and the command
** costs little more than starting a process.  When no running shell takes
** it, and for what only the program itself does (a session, the browser
** desktop, help), the shell (shellmain.cpp and all it needs) is loaded from
** lib/ beside bin/ and runs in this process.  Import, export and cat move
** their bytes here beside a running shell (clientcontent.h).
*/
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/homedir.h"
#include "clientcontent.h"
#include "hold/reach.h"

namespace {

/* Words that only the program itself answers. */
constexpr std::string_view kOwnWords[] = {"serve", "help", "--help", "-h", "--platform-call"};

/* Standard descriptors that came closed are opened on /dev/null, so that
** no file opened later (a lock file) takes their place and gets output. */
void openMissingStandard() {
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        /* One that cannot be opened stays closed: the program runs on as it came. */
        if (opened >= 0 && opened != fd) {
            (void)::dup2(opened, fd);
            (void)::close(opened);
        }
    }
}

bool forwardable(std::span<const std::string> words) {
    if (words.empty()) return false;
    for (std::string_view own : kOwnWords)
        if (words.front() == own) return false;
    return true;
}

/* The shell, loaded now: lib/workplace (an installed tree) or lib (the
** build tree) beside the program's bin/. */
int runShell(int argc, char *argv[]) {
    std::error_code ec;
    std::filesystem::path lib = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "lib";
    std::filesystem::path library = lib / "workplace" / WORKPLACE_SHELL_LIBRARY;
    if (!std::filesystem::exists(library, ec)) library = lib / WORKPLACE_SHELL_LIBRARY;
    void *shell = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (shell == nullptr) {
        const char *why = ::dlerror();
        workplace::clientComplain(std::string("the shell cannot be loaded: ") + (why != nullptr ? why : library.string()));
        return 2;
    }
    using Main = int(int, char **);
    auto *run = reinterpret_cast<Main *>(::dlsym(shell, "workplace_host_main"));
    if (run == nullptr) {
        workplace::clientComplain("the shell cannot be loaded: " + library.string() + " has no entry");
        return 2;
    }
    return run(argc, argv);
}

} // namespace

namespace workplace {

/* Control characters are written as escapes, so that no text in a message
** (a path, the holder's reason) steers the terminal. */
void clientComplain(std::string_view message) {
    std::string shown = "workplace: ";
    for (size_t i = 0; i < message.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(message[i]);
        char escape[8];
        if (c < 0x20 || c == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else if (c == 0xc2 && i + 1 < message.size() && (static_cast<unsigned char>(message[i + 1]) & 0xe0) == 0x80) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(message[++i]));
            shown += escape;
        } else {
            shown.push_back(static_cast<char>(c));
        }
    }
    shown.push_back('\n');
    std::fflush(stdout);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

} // namespace workplace

int main(int argc, char *argv[]) {
    openMissingStandard();
    std::vector<std::string> words(argv + 1, argv + argc);
    if (forwardable(words)) {
        if (auto dir = base::homeDirectory()) {
            if (auto content = workplace::forwardContentCommand(*dir, words)) return *content;
            auto forwarded = hold::forwardCommand(*dir, words);
            if (!forwarded) {
                workplace::clientComplain(forwarded.message());
                return 2;
            }
            if (*forwarded) return **forwarded;
        }
    }
    return runShell(argc, argv);
}
