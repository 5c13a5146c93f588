/*
** clientcontent.cpp: the small program's side of import, export and cat
** beside a running shell.
*/
#include "clientcontent.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "hold/reach.h"
#include "transfer.h"

namespace workplace {
namespace {

// These must agree with the exit statuses that commands.h sets out, since the same command may be
// answered here or by the shell.
constexpr int kRefused = 1, kFault = 2;

// What a step came to: the exit status the shell gave it, and its standard output without the line
// ends at its end.
struct Answer {
    int status = 0;
    std::string output;
};

/* A step asked of the running shell, its standard output read back (a
** line or two: it fits the pipe, so the shell never waits on it). */
std::optional<Answer> ask(const std::filesystem::path &homeDir, const std::vector<std::string> &words, int &fault) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        clientComplain("no pipe to the running shell");
        fault = kFault;
        return std::nullopt;
    }
    // Only standard output goes into the pipe. The shell gets this program's own standard error,
    // so its messages reach the user directly and are not repeated here.
    std::array<int, 3> standard{STDIN_FILENO, pipeFds[1], STDERR_FILENO};
    auto forwarded = hold::forwardCommand(homeDir, words, &standard);
    (void)::close(pipeFds[1]);   // the write end is the shell's
    std::string output;
    char buffer[4096];
    // A pipe reports its end only when no write end is open, which is why this process has just
    // closed its own. Were it still open, the last read would wait for ever.
    for (;;) {
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    (void)::close(pipeFds[0]);   // only read from
    // The outcome is looked at only now, when both ends of the pipe are closed, so no return below
    // leaves a descriptor open.
    if (!forwarded) {
        clientComplain(forwarded.message());
        fault = kFault;
        return std::nullopt;
    }
    // No shell took the words. The fault stays as the caller set it, 0, and that tells this case
    // from a failure, where it is kFault.
    if (!*forwarded) return std::nullopt;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return Answer{**forwarded, std::move(output)};
}

/* cat OBJECT, export OBJECT PATH [--force] */
std::optional<int> takeOut(const std::filesystem::path &homeDir, std::span<const std::string> words) {
    bool force = false;
    std::vector<std::string> rest;
    for (const std::string &word : words.subspan(1)) {
        // The option may stand anywhere after export. For cat it is a word like the others, so
        // "cat X --force" has two words and fails the count below.
        if (word == "--force" && words[0] == "export") force = true;
        else rest.push_back(word);
    }
    bool toPath = words[0] == "export";
    if (rest.size() != (toPath ? 2u : 1u)) return std::nullopt;   // the shell tells the usage
    int fault = 0;
    std::optional<Answer> where = ask(homeDir, {"content-of", rest[0]}, fault);
    if (!where) return fault != 0 ? std::optional<int>(fault) : std::nullopt;
    if (where->status != 0) return where->status;
    // The shell's answer is used as a path. With O_NOFOLLOW the open fails if its last part is a
    // symbolic link.
    int fd = ::open(where->output.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        clientComplain("the contents of " + rest[0] + " changed as they were asked for: try again");
        return kFault;
    }
    base::Status done = toPath ? writeToPath(fd, rest[1], force) : store::copyOut(fd, STDOUT_FILENO);
    (void)::close(fd);   // only read from
    if (!done) {
        clientComplain(toPath ? done.message() : "the contents of " + rest[0] + " were not all written: " + done.message());
        // A failed cat is a fault, as part of the bytes may already be on standard output; a
        // failed export counts as refused.
        return toPath ? kRefused : kFault;
    }
    return 0;
}

/* import [--into FOLDER] PATH... */
std::optional<int> bringIn(const std::filesystem::path &homeDir, std::span<const std::string> words) {
    std::vector<std::string> into, paths;
    for (size_t i = 1; i < words.size(); ++i) {
        // The option is kept with its folder as a pair, since the check and the commit both take
        // it unchanged. A second --into replaces the first.
        if (words[i] == "--into" && i + 1 < words.size()) into = {"--into", words[++i]};
        else paths.push_back(words[i]);
    }
    if (paths.empty()) return std::nullopt;
    std::vector<std::string> check{"import-stored"};
    check.insert(check.end(), into.begin(), into.end());
    check.push_back("--check");
    int fault = 0;
    // Asked before a byte is stored, so that a refusal by the shell ends the import with nothing
    // to take back. The answer is the size limit for each file.
    std::optional<Answer> limit = ask(homeDir, check, fault);
    if (!limit) return fault != 0 ? std::optional<int>(fault) : std::nullopt;
    if (limit->status != 0) return limit->status;
    char *end = nullptr;
    std::uint64_t limitBytes = std::strtoull(limit->output.c_str(), &end, 10);
    // strtoull leaves end at the start when it finds no digits, which tells an empty answer from a
    // limit of 0.
    if (end == limit->output.c_str()) {
        clientComplain("the running shell did not tell the largest data file");
        return kFault;
    }

    store::ContentFiles files(homeDir);
    // A file that cannot be stored does not stop the rest: it sets the status to kRefused and the
    // loop goes on.
    int status = 0;
    std::vector<std::string> commit{"import-stored"};
    commit.insert(commit.end(), into.begin(), into.end());
    std::vector<std::string> stored;
    for (const std::string &path : paths) {
        auto one = storeFile(files, path, limitBytes);
        if (!one) {
            clientComplain(one.message());
            status = kRefused;
            continue;
        }
        stored.push_back(one->name);
        // Four words for each file, in the order NAME SIZE TYPE TITLE that import-stored takes.
        // Two files make eight words after the optional --into pair.
        commit.insert(commit.end(), {one->name, std::to_string(one->size), one->type, titleOfPath(path)});
    }
    if (stored.empty()) return status;
    // One commit carries the rows of all stored files. No descriptors are passed, so unlike in ask
    // the shell's output is not gathered here.
    auto forwarded = hold::forwardCommand(homeDir, commit);
    if (!forwarded || !*forwarded) {
        /* The shell went meanwhile: what was stored is nobody's. */
        for (const std::string &name : stored) files.remove(name);
        if (!forwarded) {
            clientComplain(forwarded.message());
            return kFault;
        }
        // The caller in client.cpp then starts again with the words as typed, so the files are
        // read anew from their paths.
        return std::nullopt;
    }
    // The higher status wins: one file refused (1) and a commit that went well (0) give 1, while a
    // commit that ended with 2 gives 2.
    return std::max(status, **forwarded);
}

} // namespace

// Called before the words are forwarded whole. A nullopt sends them on that way, which is also how
// a wrong number of words gets its usage line from the shell.
std::optional<int> forwardContentCommand(const std::filesystem::path &homeDir, std::span<const std::string> words) {
    if (words.empty()) return std::nullopt;
    if (words[0] == "cat" || words[0] == "export") return takeOut(homeDir, words);
    if (words[0] == "import") return bringIn(homeDir, words);
    return std::nullopt;
}

} // namespace workplace
