/*
** text.h: the program's text handling.  The terminal speaks UTF-8 and the
** shell code page 850 (the process's code page): every word from the
** command line is converted on the way in, every text of the shell on the
** way out.  Also here: JSON strings, the words of a session line, number
** parsing, and lines read straight from a descriptor (never buffered, so
** that the window system's key reader sees every byte that follows).
*/
#ifndef WORKPLACE_TEXT_H
#define WORKPLACE_TEXT_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pmtypes.h"

namespace workplace {

/* UTF-8 to the process code page and back.  toShell turns what the code
** page cannot hold into '?': for names that are looked up only. */
std::string toShell(std::string_view utf8);
std::string toTerminal(std::string_view cpText);
/* A text that must reach the shell exactly as given, appended to out (no
** copies on the way); false, out as it was, when the code page cannot
** hold it whole. */
bool toShellExact(std::string_view utf8, std::string &out);
/* The message for such a text: "<what> holds characters that code page
** NNN cannot hold; nothing was changed". */
std::string notInCodePage(std::string_view what);

/* A shell text as a person is shown it: in UTF-8, each control character
** written as an escape ("\x1b"), so that no text can steer the terminal.
** Line breaks are escaped too: split or join the lines first. */
std::string shown(std::string_view cpText);
/* The same for a text in UTF-8 already (words as typed). */
std::string shownUtf8(std::string_view utf8);

/* A shell text on one line: each line break becomes a space. */
std::string oneLine(std::string_view cpText);
/* The first line of a shell text. */
std::string_view firstLine(std::string_view cpText);

/* Equal but for ASCII letter case. */
bool sameIgnoringCase(std::string_view a, std::string_view b);

/* A JSON string literal (quotes included) of a UTF-8 text. */
std::string jsonString(std::string_view utf8);

/* The words of a session line: blanks separate, "..." and '...' group,
** a backslash takes the next character as it is (not inside '...').
** Null when a quote is left open. */
std::optional<std::vector<std::string>> splitWords(std::string_view line);

/* A decimal number, or hexadecimal after 0x; null for anything else or a
** value that does not fit 32 bits. */
std::optional<ULONG> parseNumber(std::string_view text);

/* A text that may hold a secret: wiped when it goes.  Room is made up
** front so that growing it leaves no copies behind in freed memory. */
class Secret {
public:
    Secret();
    ~Secret();
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;
    std::string &text() { return text_; }
    const std::string &text() const { return text_; }

private:
    std::string text_;
};

/* The longest setup string taken, from any source; and the longest line of
** a session (room for a command with a setup string of that length). */
constexpr size_t kMaxSetup = 64 * 1024;
constexpr size_t kMaxLine = kMaxSetup + 4096;

/* Reads one line from the descriptor, byte by byte, without its line end
** ("\n" or "\r\n").  False at the end of input with nothing read. */
bool readLine(int fd, std::string &line);
/* The same, keeping at most `limit` bytes: the rest of a longer line is
** read and dropped, and `tooLong` is set. */
bool readLine(int fd, std::string &line, size_t limit, bool &tooLong);
/* The same with the terminal's echo off (when fd is a terminal). */
bool readSecretLine(int fd, Secret &line);
/* Everything up to the end of input; false when it cannot be read. */
bool readAll(int fd, Secret &text);
/* The same, reading no more than limit + 1 bytes: `tooLong` is set when
** there were more than `limit` (and what was read is dropped). */
bool readAll(int fd, Secret &text, size_t limit, bool &tooLong);
/* Replaces the text in place with its wiped-out form and empties it. */
void wipe(std::string &text);

} // namespace workplace

#endif /* WORKPLACE_TEXT_H */
