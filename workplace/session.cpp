/*
** session.cpp: one command on its own run of the shell, or a session of
** commands.  Each command is one event: the shell's end of event (the
** deferred saves) follows it.
**
** A session holds its home and serves the commands started beside it
** between its own lines (serving.h), on the host's one event loop; a
** command started while a session holds the home runs there (hold/reach.h),
** else on its own run.  A session started while another session or a
** desktop holds the home says so and ends (takehome.h).  SIGINT, SIGTERM and SIGHUP end a session as quit
** does: its views close (an "Always locked" folder locks again), the
** pending saves are carried out and the home is let go.
*/
#include "session.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "basedos.h"

#include "base/homedir.h"
#include "base/wait.h"
#include "commands.h"
#include "hold/holder.h"
#include "hold/reach.h"
#include "host.h"
#include "loop.h"
#include "output.h"
#include "pm/front/textfront.h"
#include "serving.h"
#include "takehome.h"
#include "text.h"
#include "wps/home/registry.h"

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
    if (command->run == nullptr) {
        Host::complain(std::string(command->name) + " runs only as a program of its own: workplace " +
                       command->name);
        return kFault;
    }
    int status = command->run(Invocation{host, words.subspan(1), session});
    host.endOfEvent();
    return status;
}

/* The status a command ends with once its output is known: 2 when some of
** it did not arrive, told on standard error when that still can be. */
int withOutput(CommandOutput &output, int status) {
    if (auto failed = output.failure()) {
        Host::complain("the output could not be written (" + *failed + ")");
        return kFault;
    }
    return status;
}

} // namespace

/* A command handed over by another workplace process, run as a one-shot
** run would run it: dialogs on its descriptors, and the views it opened
** closed when it ends.  It ends with 2 when its client hung up or
** cancelled, when a save of its own event failed, and when its output did
** not arrive. */
int runForwarded(Host &host, std::span<const std::string> words) {
    CommandOutput output;
    if (!environmentUsable()) return withOutput(output, kFault);
    if (words.empty() || findCommand(words.front()) == nullptr) {
        Host::complain(kUnknown);
        return withOutput(output, kFault);
    }
    auto own = pm::setFrontEnd(std::make_shared<pm::TextFrontEnd>(0, std::cout));
    Host::FaultMark faults = host.faultMark();
    std::uint64_t mark = host.viewMark();
    int status = dispatch(host, words, false);
    host.closeViewsSince(mark);
    host.endOfEvent();
    pm::setFrontEnd(own);
    if (base::givingUp() || host.faultedSince(faults)) status = kFault;
    return withOutput(output, status);
}

void printHelp(bool inSession) {
    std::cout << (inSession ? "Commands, one a line:\n" : "usage: workplace [COMMAND [ARGUMENTS]]\n\n");
    for (const Command &c : commands()) {
        if (inSession && c.run == nullptr) continue;   /* runs only on its own */
        if (c.internal) continue;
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
    const Command *command = findCommand(words.front());
    if (command == nullptr) {
        Host::complain(kUnknown);
        return kFault;
    }
    auto dir = base::homeDirectory();
    /* Reaching the home would make it. */
    if (dir && command->withoutHome != nullptr && store::HomeDatabase::wouldBeMade(*dir))
        return command->withoutHome(words.subspan(1));
    auto reached = dir ? hold::reachWithCommand(*dir, words) : base::Result<hold::Reached>(dir.error());
    if (!reached) {
        Host::complain(reached.message());
        return kFault;
    }
    if (!reached->lock) return reached->status;
    /* A reader that went away is output that did not arrive: status 2, as
    ** beside a running shell, not the end of the process. */
    (void)std::signal(SIGPIPE, SIG_IGN);   // a valid signal: never refused
    CommandOutput output;
    Host host;
    if (!host.start()) return withOutput(output, kFault);
    int status = dispatch(host, words, false);
    host.stop();
    return withOutput(output, host.faulted() ? kFault : status);
}

int runCall(std::span<const std::string> words) {
    auto dir = base::homeDirectory();
    auto reached = dir ? hold::reachWithCall(*dir, words) : base::Result<hold::Reached>(dir.error());
    if (!reached) {
        Host::complain(reached.message());
        return kFault;
    }
    if (!reached->lock) return reached->status != 0 ? kDone : kRefused;
    Host host(HostFront{nullptr, nullptr, false});
    if (!host.start()) return kFault;
    BOOL done = wps::registry::carryOut(words);
    host.endOfEvent();
    host.stop();
    if (host.faulted()) return kFault;
    return done ? kDone : kRefused;
}

int runSession() {
    /* Taken before the loop blocks the ending signals: a wait for a single
    ** command that holds the home still ends at Ctrl-C. */
    TakenHome taken = takeHomeForSession();
    if (!taken.holder) return taken.status;
    EventLoop loop;   /* before anything else starts */
    Host host;
    if (!host.start()) return kFault;
    Serving serving(host, *taken.holder, loop);
    host.resumeLockUp();
    loop.watchInput(0);
    bool terminal = isatty(0) == 1;
    bool prompt = true;
    std::string line;
    while (!loop.stopping()) {
        if (terminal && prompt) std::cout << "workplace> " << std::flush;
        std::string unused;
        EventLoop::Woken woken = loop.waitEvent(unused);
        if (woken == EventLoop::Woken::Stop) break;
        /* A command served beside it does not draw the prompt again. */
        prompt = woken == EventLoop::Woken::Input;
        if (!prompt) continue;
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
        host.resumeLockUp();
    }
    if (terminal) std::cout << '\n';
    host.stop();
    return host.faulted() ? kFault : kDone;
}

} // namespace workplace
