/*
** commands.cpp: the table of commands, their usage lines, and reading a
** setup string from the command line or a file.
*/
#include "commands.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "text.h"
#ifdef WORKPLACE_WEB
#include "web/serve.h"
#endif

namespace workplace {
namespace {

#ifdef WORKPLACE_WEB
// Both branches define the same two names, so the table's row for serve is written once. The
// function must have the type of Command::alone.
constexpr auto runServe = web::runServe;
constexpr const char *kServeSummary =
    "serves the desktop in a web browser on the loopback addresses and prints\n"
    "      the address to open, with its secret token (not with --no-address);\n"
    "      --open opens it in a browser; beside a running desktop it does so\n"
    "      with a new address of that one and ends; SIGINT, SIGTERM or SIGHUP ends it";
#else
// Without the browser desktop, serve stays a known command that tells why it cannot run, and
// returns kFault.
int runServe(std::span<const std::string>) {
    Host::complain("this program was built without the browser desktop");
    return kFault;
}
constexpr const char *kServeSummary = "the desktop in a web browser (left out of this build)";
#endif

// The fields are given by position: name, synopsis, summary, run, alone, withoutHome, internal,
// onlyReads. A row that needs a later field fills those before it, so "nullptr, nullptr, false,
// true" after run means only onlyReads is set. A field put into the middle of Command would shift
// these values. In content-of both flags are true; import-stored is internal but commits rows, so
// its onlyReads stays false. serve has a null run, and code that calls run must test for that. A
// summary's further lines carry their own six spaces.
constexpr std::array kCommands{
    Command{"register", "CLASS MODULE", "registers an object class from its module", runRegister},
    Command{"deregister", "CLASS", "deregisters an object class", runDeregister},
    Command{"classes", "", "lists the registered classes and the replacements in force", runClasses, nullptr,
            classesWithoutHome, false, true},
    Command{"create", "CLASS TITLE LOCATION [SETUP | --setup-file FILE]",
            "creates an object in LOCATION (<WP_DESKTOP> or a folder);\n      prints its handle", runCreate},
    Command{"setup", "OBJECT SETUP | OBJECT --setup-file FILE",
            "applies a setup string (FILE - is standard input)", runSetup},
    Command{"open", "OBJECT [default|icon|tree|details|settings]", "opens a view and prints it", runOpen},
    Command{"close", "OBJECT", "closes every view of an object", runClose},
    Command{"menu", "OBJECT [ITEM]", "prints the pop-up menu, or selects ITEM (its id or text)", runMenu},
    Command{"settings", "OBJECT [PAGE]",
            "opens the Settings notebook and prints its tabs; PAGE then takes\n"
            "      the keyboard until input ends (Ctrl-D on a terminal)",
            runSettings},
    Command{"drag", "OBJECT TARGET", "drags OBJECT over TARGET and drops it when allowed", runDrag},
    Command{"move", "OBJECT FOLDER", "moves an object into a folder", runMove},
    Command{"copy", "OBJECT FOLDER", "copies an object into a folder; prints the copy's handle", runCopy},
    Command{"shadow", "OBJECT FOLDER", "makes a shadow in a folder; prints its handle", runShadow},
    Command{"delete", "OBJECT", "deletes an object", runDelete},
    Command{"rename", "OBJECT TITLE", "gives an object a new title", runRename},
    Command{"info", "OBJECT [--json]", "prints an object's handle, class, id, title, style and saved state",
            runInfo, nullptr, nullptr, false, true},
    Command{"lockup", "[--remove]",
            "sets the desktop lock-up password (typed twice on standard input),\n"
            "      or removes it; the current one is asked for first, when there is one",
            runLockup},
    Command{"list", "[FOLDER]",
            "lists the objects within FOLDER (by default the desktop), one a line:\n"
            "      handle, folder, class, object id and title, apart by tabs; nothing\n"
            "      inside a locked folder; never makes a home",
            runList, nullptr, listWithoutHome, false, true},
    Command{"import", "[--into FOLDER] PATH...",
            "brings each file in as a data file of FOLDER (by default the desktop),\n"
            "      titled by its name; prints each handle",
            runImport},
    Command{"export", "OBJECT PATH [--force]",
            "writes a data file's contents to PATH (an existing PATH only with --force)", runExport},
    Command{"cat", "OBJECT", "writes a data file's contents to standard output", runCat, nullptr, nullptr,
            false, true},
    Command{"content-of", "OBJECT", "", runContentOf, nullptr, nullptr, true, true},
    Command{"import-stored", "[--into FOLDER] --check | NAME SIZE TYPE TITLE...", "", runImportStored, nullptr,
            nullptr, true},
    Command{"address", "[--open]",
            "prints a new address of the desktop in the browser, good for one page,\n"
            "      or opens it there (--open); only while workplace serve holds the home",
            runAddress, nullptr, addressWithoutHome, false, true},
    Command{"serve", "[--port N] [--open] [--no-address]", kServeSummary, nullptr, runServe},
};

} // namespace

// The span points into a constant table that lasts as long as the program, so callers may keep it,
// and the pointers findCommand returns.
std::span<const Command> commands() { return kCommands; }

// The whole name must match, case included; an abbreviation is not found and gives nullptr.
const Command *findCommand(std::string_view name) {
    for (const Command &c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

int usage(const Command &command) {
    std::string line = std::string("usage: workplace ") + command.name;
    // A command without words, such as classes, gets "usage: workplace classes" with no space at
    // the end.
    if (*command.synopsis != '\0') line += std::string(" ") + command.synopsis;
    // Output written earlier is sent out first, so that it stands before the usage line when both
    // streams go to the same place.
    std::cout.flush();
    std::cerr << line << '\n';
    return kFault;
}

int usage(std::string_view name) {
    // A name that is not in the table prints nothing and still returns kFault, so callers must
    // pass the name just as the table spells it.
    const Command *command = findCommand(name);
    return command != nullptr ? usage(*command) : kFault;
}

namespace {

void tooLong() {
    Host::complain("the setup string is longer than " + std::to_string(kMaxSetup / 1024) +
                   " KiB: refused");
}

/* A regular file or a pipe; anything else (a terminal, a device) is
** refused before it is opened, whose opening alone may wait or act. */
bool fitForSetup(const struct stat &st) { return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode); }

/* A file named on the command line, bounded: a regular file that is too
** long is refused by its size, a pipe after kMaxSetup bytes.  A pipe is
** opened without waiting for a writer; its reads wait as every read of a
** command does, giving up when the command's client hangs up. */
SetupRead readSetupFile(const std::string &file, Secret &raw) {
    // The kind of file is tested by name first, because opening a device or a terminal may itself
    // wait or act.
    struct stat named{};
    if (::stat(file.c_str(), &named) != 0) {
        Host::complain("cannot read " + shownUtf8(file) + ": " + std::strerror(errno));
        return SetupRead::Unreadable;
    }
    if (!fitForSetup(named)) {
        Host::complain("cannot read " + shownUtf8(file) + ": a setup file is a regular file, a pipe or -");
        return SetupRead::Unreadable;
    }
    // With O_NONBLOCK, opening a pipe for reading returns at once even when no writer has it open.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Host::complain("cannot read " + shownUtf8(file) + ": " + std::strerror(errno));
        return SetupRead::Unreadable;
    }
    struct stat st{};
    // The name may have come to mean another file since the stat above, so the test is made again
    // on what was really opened.
    if (fstat(fd, &st) != 0 || !fitForSetup(st)) {
        (void)::close(fd);   // only read from: nothing the close could tell
        Host::complain("cannot read " + shownUtf8(file) + ": a setup file is a regular file, a pipe or -");
        return SetupRead::Unreadable;
    }
    // Only a regular file has a size to judge by; a pipe is measured while it is read. The 2
    // leaves room for a carriage return and a line feed: a string of kMaxSetup bytes with both
    // passes, one byte more is refused without reading.
    bool over = S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > kMaxSetup + 2;
    bool ok = true;
    if (!over) ok = readAll(fd, raw, kMaxSetup + 2, over);   /* room for a line end */
    (void)::close(fd);   // only read from: nothing the close could tell
    // Tested before ok, so that input which is too long is told as such, whatever readAll
    // returned.
    if (over) {
        tooLong();
        return SetupRead::TooLong;
    }
    if (!ok) {
        Host::complain("cannot read " + shownUtf8(file));
        return SetupRead::Unreadable;
    }
    return SetupRead::Read;
}

} // namespace

SetupRead readSetup(const Invocation &invoked, size_t first, Secret &setup) {
    // The words from index first on are the setup string's. The caller must have made sure that
    // there are at least first words, as subspan does not check it.
    auto args = invoked.args.subspan(first);
    // Declared out here because text may become a view into it, and that view is used until the
    // conversion at the end.
    Secret raw;
    std::string_view text;
    // A single word is the setup string itself, unless it is --setup-file with its FILE left out.
    // That case, no words at all, and two words that do not begin with --setup-file give Usage.
    if (args.size() == 1 && args[0] != "--setup-file") {
        text = args[0];
    } else if (args.size() != 2 || args[0] != "--setup-file") {
        // Nothing is told here: setupFailure prints the usage line, since it is given the
        // command's name.
        return SetupRead::Usage;
    } else {
        const std::string &file = args[1];
        if (file == "-") {
            bool over = false;
            // In a session the lines that follow are the next commands, so just one is taken;
            // otherwise standard input is read to its end.
            bool ok = invoked.session ? readLine(0, raw.text(), kMaxSetup, over)
                                   : readAll(0, raw, kMaxSetup + 2, over);
            if (over) {
                tooLong();
                return SetupRead::TooLong;
            }
            // In a session a false result is not an error here: the work goes on with what raw
            // holds, which may be nothing.
            if (!ok && !invoked.session) {
                Host::complain("cannot read the setup string from standard input");
                return SetupRead::Unreadable;
            }
        } else if (SetupRead read = readSetupFile(file, raw); read != SetupRead::Read) {
            return read;
        }
        /* A file ends with its line end; the setup string does not. */
        text = raw.text();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    }
    // The reads above let two bytes more through for the line end, and a string typed as a word
    // has not been measured yet. So kMaxSetup + 1 bytes without a line end pass the read and are
    // refused here. The length is that of the UTF-8 text, before conversion.
    if (text.size() > kMaxSetup) {
        tooLong();
        return SetupRead::TooLong;
    }
    setup.text().clear();
    // Room is made before the first byte is written. A string that grows while it is filled copies
    // itself into a new buffer and gives the old one back with its text. This holds as long as the
    // converted text takes no more bytes than the UTF-8 did.
    if (text.size() > setup.text().capacity()) setup.text().reserve(text.size());
    // The text is not used if the conversion fails, so callers may use setup only after Read.
    if (!toShellExact(text, setup.text())) {
        Host::complain(notInCodePage("the setup string"));
        return SetupRead::NotInCodePage;
    }
    return SetupRead::Read;
}

// To be called only after a failure, as Read would also fall to the default and give kFault. A
// string the code page cannot express was read well but is refused (1); one that is unreadable or
// too long is a fault (2).
int setupFailure(SetupRead failure, std::string_view command) {
    switch (failure) {
    case SetupRead::Usage: return usage(command);
    case SetupRead::NotInCodePage: return kRefused;
    default: return kFault;
    }
}

} // namespace workplace
