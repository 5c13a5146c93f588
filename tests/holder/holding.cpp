// holding.cpp: starting a session or the browser desktop and waiting for
// it to serve.
#include "holding.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>

namespace e2e {

using namespace std::chrono_literals;

const char *nameOf(Holder kind) { return kind == Holder::Session ? "session" : "serve"; }

std::vector<Holder> holderKinds() {
#ifdef WORKPLACE_WEB
    return {Holder::Session, Holder::Serve};
#else
    return {Holder::Session};
#endif
}

// A start that fails or takes too long leaves serving_ false, so callers check serving() before
// they use the holder. A session is recognised by its lock file, serve by the address it prints,
// which also gives port_ and token_.
Holding::Holding(Holder kind, const std::filesystem::path &bin, const Environment &env) : kind_(kind) {
    std::vector<std::string> argv{(bin / "workplace").string()};
    if (kind == Holder::Serve) argv.push_back("serve");
    process_ = std::make_unique<Process>(argv, env);
    if (kind == Holder::Session) {
        /* Its lock says so: its input may be taken by a dialog at its start. */
        std::filesystem::path runtime = std::filesystem::path(env.at("XDG_RUNTIME_DIR")) / "workplace";
        std::string says = std::to_string(process_->pid()) + " serving session";
        serving_ = eventually([&] {
            // The directory may not exist yet just after the start: with ec the iterator is then
            // empty, and the next poll looks again.
            std::error_code ec;
            for (const auto &entry : std::filesystem::directory_iterator(runtime, ec)) {
                if (entry.path().extension() != ".lock") continue;
                std::ifstream in(entry.path());
                std::string line;
                // The whole line must match, pid included, so another process's lock is passed
                // over.
                if (std::getline(in, line) && line == says) return true;
            }
            return false;
        });
        return;
    }
    const std::string said = "Open the desktop at http://127.0.0.1:";
    if (!process_->waitForOutput("\n", 20s)) return;
    const std::string &out = process_->outSoFar();
    size_t at = out.find(said);
    if (at == std::string::npos) return;
    size_t portAt = at + said.size();
    size_t slash = out.find('/', portAt);
    size_t token = out.find("token=", portAt);
    size_t end = out.find('\n', portAt);
    if (slash == std::string::npos || token == std::string::npos || end == std::string::npos) return;
    port_ = static_cast<unsigned short>(std::stoi(out.substr(portAt, slash - portAt)));
    token_ = out.substr(token + 6, end - token - 6);
    serving_ = true;
}

Holding::~Holding() = default;

Outcome Holding::end(int sig) {
    ::kill(process_->pid(), sig);
    /* Its input stays open until it has ended: the signal ends it, not
    ** the end of its input. */
    process_->waitEnded(30s);
    return process_->finish();
}

}  // namespace e2e
