/*
** session.cpp: one command on its own run of the shell, or a session of
** commands.  Each command is one event: the shell's end of event (the
** deferred saves) follows it.
*/
#include "session.h"

#include <iostream>
#include <unistd.h>

#include "commands.h"
#include "host.h"
#include "text.h"

namespace workplace {
namespace {

constexpr const char *kObjectForms =
    "OBJECT is a handle number, an object id such as <LETTERS>, or the first line\n"
    "of a title that exactly one object on the desktop has.\n";

/* The word itself is not repeated: in a session, a password typed when
** no prompt was waiting for it would otherwise be shown. */
constexpr const char *kUnknown = "unknown command (try: help)";

int dispatch(Host &host, std::span<const std::string> words, bool session) {
    const Command *command = findCommand(words.front());
    if (command == nullptr) {
        Host::complain(kUnknown);
        return kFault;
    }
    int status = command->run(Call{host, words.subspan(1), session});
    host.endOfEvent();
    return status;
}

} // namespace

void printHelp(bool inSession) {
    std::cout << (inSession ? "Commands, one a line:\n" : "usage: workplace [COMMAND [ARGUMENTS]]\n\n");
    for (const Command &c : commands()) {
        std::string line = std::string("  ") + c.name;
        if (*c.synopsis != '\0') line += std::string(" ") + c.synopsis;
        std::cout << line << "\n      " << c.summary << '\n';
    }
    if (inSession) std::cout << "  help\n      shows this text\n  quit\n      ends the session\n";
    std::cout << '\n' << kObjectForms;
    if (!inSession)
        std::cout << "Without a command, commands are read from standard input, one a line.\n";
}

int runOne(std::span<const std::string> words) {
    if (findCommand(words.front()) == nullptr) {
        Host::complain(kUnknown);
        return kFault;
    }
    Host host;
    if (!host.start()) return kFault;
    int status = dispatch(host, words, false);
    host.stop();
    return host.faulted() ? kFault : status;
}

int runSession() {
    Host host;
    if (!host.start()) return kFault;
    bool terminal = isatty(0) == 1;
    std::string line;
    for (;;) {
        if (terminal) std::cout << "workplace> " << std::flush;
        if (!readLine(0, line)) break;
        auto words = splitWords(line);
        if (!words) {
            Host::complain("a quote is not closed");
            continue;
        }
        if (words->empty() || words->front().starts_with('#')) continue;
        const std::string &name = words->front();
        if (name == "quit" || name == "exit") break;
        if (name == "help") {
            printHelp(true);
            continue;
        }
        dispatch(host, *words, true);
    }
    if (terminal) std::cout << '\n';
    host.stop();
    return host.faulted() ? kFault : kDone;
}

} // namespace workplace
