// holding.h: a shell that holds the home, of either kind: a session (its
// standard input a pipe of the test's) or the browser desktop (serve), and
// a page's live connection to the desktop, for the tests of what the
// running shell does when its clients and its own run end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../waits.h"
#include "../workplace/process.h"

namespace e2e {

enum class Holder { Session, Serve };
const char *nameOf(Holder kind);
// The kinds that this build has (serve needs the browser desktop).
std::vector<Holder> holderKinds();

class Holding {
public:
    // Started on the environment's home; returns once it serves commands.
    Holding(Holder kind, const std::filesystem::path &bin, const Environment &env);
    ~Holding();
    Holding(const Holding &) = delete;
    Holding &operator=(const Holding &) = delete;

    Holder kind() const { return kind_; }
    pid_t pid() const { return process_->pid(); }
    Process &process() { return *process_; }
    bool serving() const { return serving_; }
    // serve: where its page is.
    unsigned short port() const { return port_; }
    const std::string &token() const { return token_; }

    // Ends it with the signal and waits: the status (128 + the signal when
    // it was killed by it), its output and standard error.
    Outcome end(int sig);

private:
    Holder kind_;
    std::unique_ptr<Process> process_;
    bool serving_ = false;
    unsigned short port_ = 0;
    std::string token_;
};

using testwait::descriptorOf;
using testwait::eventually;

}  // namespace e2e
