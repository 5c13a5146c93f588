/*
** session.cpp: one command on its own run of the shell, or a session of
** commands.  Each command is one event: the shell's end of event (the
** deferred saves) follows it.
*/
#include "session.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "basedos.h"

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

/* An environment variable's value; empty when it is not set. */
std::string_view variable(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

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
    if (inSession)
        std::cout << "  help [COMMAND]\n      shows this text, or the usage of one command\n"
                     "  quit\n      ends the session\n";
    std::cout << '\n' << kObjectForms;
    if (!inSession)
        std::cout << "Without a command, commands are read from standard input, one a line.\n"
                     "workplace help COMMAND shows the usage of one command.\n";
}

int printCommandHelp(std::string_view name) {
    const Command *command = findCommand(name);
    if (command == nullptr) {
        Host::complain(kUnknown);
        return kFault;
    }
    std::cout << "usage: workplace " << command->name;
    if (*command->synopsis != '\0') std::cout << ' ' << command->synopsis;
    std::cout << "\n      " << command->summary << '\n';
    return kDone;
}

bool environmentUsable() {
    std::string_view codepage = variable("WORKPLACE_CODEPAGE");
    if (!codepage.empty() && codepage != "850" && codepage != "437") {
        Host::complain("WORKPLACE_CODEPAGE is \"" + shownUtf8(codepage) +
                       "\": the code pages are 850 and 437");
        return false;
    }
    std::string_view country = variable("WORKPLACE_COUNTRY");
    if (!country.empty()) {
        std::optional<ULONG> number = parseNumber(country);
        COUNTRYCODE code{number.value_or(0), 0};
        COUNTRYINFO info{};
        ULONG length = 0;
        bool digits = country.find_first_not_of("0123456789") == std::string_view::npos;
        bool known = digits && number && *number != 0 &&
                     DosQueryCtryInfo(sizeof info, &code, &info, &length) == NO_ERROR;
        if (!known) {
            Host::complain("WORKPLACE_COUNTRY is \"" + shownUtf8(country) +
                           "\": not a country the platform knows");
            return false;
        }
    }
    return true;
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
        bool tooLong = false;
        if (!readLine(0, line, kMaxLine, tooLong)) break;
        if (tooLong) {
            Host::complain("the line is longer than " + std::to_string(kMaxLine) + " bytes: not run");
            continue;
        }
        auto words = splitWords(line);
        if (!words) {
            Host::complain("a quote is not closed");
            continue;
        }
        if (words->empty() || words->front().starts_with('#')) continue;
        const std::string &name = words->front();
        if (name == "quit" || name == "exit") break;
        if (name == "help") {
            if (words->size() == 1) printHelp(true);
            else if (words->size() == 2) printCommandHelp((*words)[1]);
            else Host::complain("usage: help [COMMAND]");
            continue;
        }
        dispatch(host, *words, true);
    }
    if (terminal) std::cout << '\n';
    host.stop();
    return host.faulted() ? kFault : kDone;
}

} // namespace workplace
