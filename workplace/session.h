/*
** session.h: running commands: one from the command line, or a session of
** them read from standard input one a line, with help and quit.
*/
#ifndef WORKPLACE_SESSION_H
#define WORKPLACE_SESSION_H

#include <span>
#include <string>

namespace workplace {

/* The help text on standard output; `inSession` adds help and quit. */
void printHelp(bool inSession);

/* One command (its name first) on its own run of the shell. */
int runOne(std::span<const std::string> words);

/* A session: commands from standard input until quit or its end; on a
** terminal with a prompt.  Views stay open until closed. */
int runSession();

} // namespace workplace

#endif /* WORKPLACE_SESSION_H */
