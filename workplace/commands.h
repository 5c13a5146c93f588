/*
** commands.h: the program's commands.  Each takes the words that follow
** its name (UTF-8, as typed) and returns its exit status: 0 done, 1
** refused (with a message or the shell's own message box), 2 a usage
** error, an unknown object or a fault of the home (told on standard
** error).  One file per group:
**   classcommands.cpp   register, deregister, classes
**   objectcommands.cpp  create, setup, rename, delete, move, copy, shadow
**   infocommand.cpp     info
**   viewcommands.cpp    open, close, settings
**   menucommands.cpp    menu, drag
**   lockupcommand.cpp   lockup
**   list.cpp            list
**   content.cpp         import, export, cat (and the steps the small program asks)
**   address.cpp         address
** serve, the browser desktop, runs in a process of its own (web/serve.h).
*/
#ifndef WORKPLACE_COMMANDS_H
#define WORKPLACE_COMMANDS_H

#include <span>
#include <string>
#include <string_view>

#include "host.h"

namespace workplace {

/* What a command is run with. */
struct Invocation {
    Host &host;
    std::span<const std::string> args;
    /* True inside an interactive session: standard input also carries
    ** the next commands, so a command reads at most one line of it. */
    bool session = false;
};

struct Command {
    const char *name;
    const char *synopsis;   /* the words after the name */
    const char *summary;
    /* Runs on the shell that holds the home: this run's own, or the
    ** session's it was handed to.  Null for a command that runs alone. */
    int (*run)(const Invocation &invoked);
    /* A command that is its own process's whole run, with a shell of its
    ** own making (serve); never run in a session or handed to one. */
    int (*alone)(std::span<const std::string> args) = nullptr;
    /* What a command that only reads does where no home exists yet, so
    ** that it makes none; null for a command that makes the home. */
    int (*withoutHome)(std::span<const std::string> args) = nullptr;
    /* A step that the small program asks of a running shell; help, the
    ** manual page and the completion leave it out. */
    bool internal = false;
    /* Changes nothing (no object, view, save or setting): it runs even
    ** while a dialog is open on the desktop, which refuses every other. */
    bool onlyReads = false;
};

/* Every command, in the order help lists them. */
std::span<const Command> commands();
const Command *findCommand(std::string_view name);

/* The usage line of a command on standard error; returns kFault. */
int usage(const Command &command);
int usage(std::string_view name);

int runRegister(const Invocation &invoked);
int runDeregister(const Invocation &invoked);
int runClasses(const Invocation &invoked);
int classesWithoutHome(std::span<const std::string> args);

int runCreate(const Invocation &invoked);
int runSetup(const Invocation &invoked);
int runRename(const Invocation &invoked);
int runDelete(const Invocation &invoked);
int runMove(const Invocation &invoked);
int runCopy(const Invocation &invoked);
int runShadow(const Invocation &invoked);

int runInfo(const Invocation &invoked);

int runOpen(const Invocation &invoked);
int runClose(const Invocation &invoked);
int runSettings(const Invocation &invoked);

int runMenu(const Invocation &invoked);
int runDrag(const Invocation &invoked);

int runLockup(const Invocation &invoked);

int runList(const Invocation &invoked);
int listWithoutHome(std::span<const std::string> args);

int runImport(const Invocation &invoked);
int runExport(const Invocation &invoked);
int runCat(const Invocation &invoked);
int runContentOf(const Invocation &invoked);
int runImportStored(const Invocation &invoked);

int runAddress(const Invocation &invoked);
int addressWithoutHome(std::span<const std::string> args);

/* The setup string of a command's words: the text itself, or the contents
** of the file after --setup-file ("-": standard input), in the shell's code
** page.  Anything but Read has been told on standard error, but for Usage. */
enum class SetupRead { Read, Usage, Unreadable, TooLong, NotInCodePage };
class Secret;
SetupRead readSetup(const Invocation &invoked, size_t first, Secret &setup);
/* The exit status of a setup string that was not read. */
int setupFailure(SetupRead failure, std::string_view command);

} // namespace workplace

#endif /* WORKPLACE_COMMANDS_H */
