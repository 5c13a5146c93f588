/*
** session.h: running commands: one from the command line, or a session of
** them read from standard input one a line, with help and quit.
*/
#ifndef WORKPLACE_SESSION_H
#define WORKPLACE_SESSION_H

#include <span>
#include <string>
#include <string_view>

namespace workplace {

class Host;

/* The help text on standard output; `inSession` adds help and quit. */
void printHelp(bool inSession);
/* help COMMAND: that command's usage and summary on standard output; 2,
** told on standard error, for a command that does not exist. */
int printCommandHelp(std::string_view name);

/* The settings of the process that the environment gives (its code page
** and country); false, told on standard error, for one the platform does
** not know. */
bool environmentUsable();

/* A command handed over by another workplace process (serving.h), run on
** the host's shell as a one-shot run would run it: its dialogs on its own
** descriptors, and the views it opened closed when it ends.  Status 2 as
** well when its client hung up or cancelled, a save of its own event
** failed, or its output did not arrive. */
int runForwarded(Host &host, std::span<const std::string> words);

/* One command (its name first) on its own run of the shell. */
int runOne(std::span<const std::string> words);

/* A platform call (its name, then its arguments) carried out by a shell:
** the running one, else one started for it alone, with the check of a
** running shell (the classes built).  0 when it was done, 1 when refused,
** 2 for a fault of the home.  The platform starts a program for the call
** this way when no shell runs (wps/home/forward.cpp). */
int runCall(std::span<const std::string> words);

/* A session: commands from standard input until quit or its end; on a
** terminal with a prompt.  Views stay open until closed. */
int runSession();

} // namespace workplace

#endif /* WORKPLACE_SESSION_H */
