/*
** output.h: a command's standard output and error for the length of its
** run.  Everything written to them (the streams of the host, the C
** streams of the platform, the trace) waits through base/wait.h, so that
** a reader that is gone never keeps the shell waiting, and the first write
** that fails is kept: the command then ends with status 2, as it does for
** any output that did not arrive (a full disk, a closed descriptor, a
** reader that went away).  One-shot and forwarded runs use it alike.
*/
#ifndef WORKPLACE_OUTPUT_H
#define WORKPLACE_OUTPUT_H

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace workplace {

class CommandOutput {
public:
    CommandOutput();
    /* Flushes and puts the process's own streams back. */
    ~CommandOutput();
    CommandOutput(const CommandOutput &) = delete;
    CommandOutput &operator=(const CommandOutput &) = delete;

    /* Flushes both; then what failed ("standard output: No space left on
    ** device"), nullopt when every write arrived. */
    std::optional<std::string> failure();

    class Writer;

private:
    std::unique_ptr<Writer> out_, err_;
    std::streambuf *coutWas_, *cerrWas_;
    std::FILE *stdoutWas_, *stderrWas_;
    std::FILE *cOut_ = nullptr, *cErr_ = nullptr;
};

} // namespace workplace

#endif /* WORKPLACE_OUTPUT_H */
