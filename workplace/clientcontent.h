/*
** clientcontent.h: import, export and cat as the small program runs them
** beside a shell that holds the home.  The program moves the bytes itself,
** between its own descriptors and the home's content files; the running
** shell is asked only where a data file's bytes are (content-of, after its
** lock rules) and to commit the rows of what was stored (import-stored),
** so that its thread never waits for them.
*/
#ifndef WORKPLACE_CLIENTCONTENT_H
#define WORKPLACE_CLIENTCONTENT_H

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace workplace {

/* The exit status of a content command that a running shell took part in;
** nullopt when the words are no such command, or no running shell
** answered (the program then runs the shell itself). */
std::optional<int> forwardContentCommand(const std::filesystem::path &homeDir, std::span<const std::string> words);

/* "workplace: MESSAGE" on standard error, control characters escaped. */
void clientComplain(std::string_view message);

} // namespace workplace

#endif /* WORKPLACE_CLIENTCONTENT_H */
