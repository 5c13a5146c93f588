/*
** text.cpp: code-page conversion, JSON strings, session words, numbers
** and unbuffered line reading.
*/
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "base/wait.h"
#include "nls/codepage.h"
#include "pm/front/textfront.h"

namespace workplace {

// Converts text between UTF-8 and the process's code page, formats it for output, splits and
// parses command input, and reads lines or whole texts from a descriptor. Line readers take one
// byte at a time, so input after the line end stays in the descriptor for the next reader. Secret
// input grows through appendWiping() and is cleared by wipe(), so that no outgrown buffer is freed
// with its contents. The readers check base::givingUp() to tell a real end of input from an
// abandoned wait.
std::string toShell(std::string_view utf8) { return nls::fromUtf8(utf8, 0); }

std::string toTerminal(std::string_view cpText) { return nls::toUtf8(cpText, 0); }

bool toShellExact(std::string_view utf8, std::string &out) { return nls::fromUtf8Exact(utf8, 0, out); }

std::string notInCodePage(std::string_view what) {
    return std::string(what) + " holds characters that code page " +
           std::to_string(nls::processCodepage()) + " cannot hold; nothing was changed";
}

std::string shown(std::string_view cpText) { return pm::escapeControls(toTerminal(cpText)); }

std::string shownUtf8(std::string_view utf8) { return pm::escapeControls(utf8); }

// A "\r\n" pair gives one space because its "\r" is skipped, so "a\r\nb" becomes "a b"; a lone
// "\r" or "\n" gives a space of its own.
std::string oneLine(std::string_view cpText) {
    std::string line;
    for (size_t i = 0; i < cpText.size(); ++i) {
        char c = cpText[i];
        if (c == '\r' && i + 1 < cpText.size() && cpText[i + 1] == '\n') continue;
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    return line;
}

std::string_view firstLine(std::string_view cpText) {
    // Without a line end the search gives npos, and substr then returns the whole text.
    return cpText.substr(0, cpText.find_first_of("\r\n"));
}

// Folds only a to z; other bytes, accented letters of a code page among them, must match exactly.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative, pass for control characters
    // below 0x20 and get escaped.
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return out;
}

std::optional<std::vector<std::string>> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being empty, so that a quoted empty argument still counts: a '' b gives
    // three words, the second one empty.
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote == '\'') {
            if (c == '\'') quote = 0;
            else word.push_back(c);
            continue;
        }
        // Tested after the single-quote case, where a backslash is literal, and before the
        // double-quote case, where it still escapes. A backslash that ends the line has nothing to
        // escape and is kept as itself.
        if (c == '\\' && i + 1 < line.size()) {
            word.push_back(line[++i]);
            inWord = true;
            continue;
        }
        if (quote == '"') {
            if (c == '"') quote = 0;
            else word.push_back(c);
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (quote != 0) return std::nullopt;
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::optional<ULONG> parseNumber(std::string_view text) {
    int base = 10;
    // "0x1F" gives 31, while a leading zero alone stays decimal: "010" is 10. A bare "0x" is too
    // short for the prefix and fails below at its "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    ULONG value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Refuses overflow through ec and trailing characters through end: "12a" stops at the "a" and
    // yields nothing rather than 12.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/* ---- Secrets and reading ------------------------------------------------ */

Secret::Secret() { text_.reserve(4096); }

Secret::~Secret() { wipe(text_); }

void wipe(std::string &text) {
    // Must come before clear(), which only shortens the string and leaves its bytes in memory;
    // explicit_bzero is not optimized away as a plain memset could be.
    explicit_bzero(text.data(), text.size());
    text.clear();
}

namespace {

/* One byte; false at the end of input, on an error, or when the shell
** gives the wait up (base/wait.h). */
bool readByte(int fd, char &c) { return base::readWaiting(fd, &c, 1) == 1; }

/* Grown by hand, so that the smaller buffer is wiped before it is let go. */
void appendWiping(std::string &held, const char *bytes, size_t count) {
    if (held.size() + count > held.capacity()) {
        std::string bigger;
        // Doubling keeps these copies rare: 4096 full bytes plus one more reserve 8194. After the
        // swap, bigger owns the wiped old buffer and frees it.
        bigger.reserve(2 * (held.size() + count));
        bigger.assign(held);
        wipe(held);
        held.swap(bigger);
    }
    held.append(bytes, count);
}

/* Restores the terminal's echo when it goes. */
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        // For a pipe or file active_ stays false, so the destructor neither touches settings nor
        // prints a line end.
        if (isatty(fd_) != 1 || tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards input typed but not yet read, so what was typed before the echo
        // went off is not taken as the secret.
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (!active_) return;
        (void)tcsetattr(fd_, TCSAFLUSH, &saved_);   // the settings it had: nothing better to put back
        /* The typed line end was not echoed either. */
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

} // namespace

bool readLine(int fd, std::string &line) {
    bool tooLong = false;
    // With npos as the limit the length tests cannot fail, so no line counts as too long.
    return readLine(fd, line, std::string::npos, tooLong);
}

bool readLine(int fd, std::string &line, size_t limit, bool &tooLong) {
    line.clear();
    tooLong = false;
    char c = 0;
    bool any = false;
    // Reads on to the line end even when the line is too long, so that its rest is not taken for
    // the next line.
    while (readByte(fd, c)) {
        any = true;
        if (c == '\n') break;
        /* One more than the limit, for the "\r" of a "\r\n" line end. */
        if (line.size() <= limit) line.push_back(c);
        else tooLong = true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Checked after the "\r" is dropped: with a limit of 80, 80 characters and "\r" pass, while 81
    // characters without one are too long.
    if (line.size() > limit) tooLong = true;
    if (tooLong) wipe(line);
    /* A line cut off by giving up was never ended: it is no line. */
    if (c != '\n' && base::givingUp()) {
        wipe(line);
        return false;
    }
    // An empty line returns true, since its "\n" was read; false means that input ended before any
    // byte.
    return any;
}

bool readSecretLine(int fd, Secret &line) {
    EchoOff quiet(fd);
    std::string &held = line.text();
    held.clear();
    char c = 0;
    bool any = false;
    while (readByte(fd, c)) {
        any = true;
        if (c == '\n') break;
        appendWiping(held, &c, 1);
    }
    // Noted now, because the next statement zeroes c.
    bool ended = c == '\n';
    explicit_bzero(&c, sizeof c);
    if (!ended && base::givingUp()) {
        wipe(held);
        return false;
    }
    if (!held.empty() && held.back() == '\r') {
        // Overwritten first, since a later wipe() reaches only the bytes within the string's size.
        held.back() = '\0';
        held.pop_back();
    }
    return any;
}

bool readAll(int fd, Secret &text) {
    bool tooLong = false;
    // One below npos, because the other overload computes limit + 1: npos itself would wrap to 0
    // and leave no room from the start.
    return readAll(fd, text, std::string::npos - 1, tooLong);
}

bool readAll(int fd, Secret &text, size_t limit, bool &tooLong) {
    text.text().clear();
    tooLong = false;
    char buffer[512];
    for (;;) {
        // Allows one byte past the limit to tell a full text from an overlong one. With a limit of
        // 100, a text of 100 bytes leaves room for 1 and the next read finds the end; a 101st byte
        // brings room to 0. That case returns true with the text emptied, so callers must look at
        // tooLong.
        size_t room = limit + 1 - text.text().size();
        if (room == 0) {
            tooLong = true;
            wipe(text.text());
            explicit_bzero(buffer, sizeof buffer);
            return true;
        }
        ssize_t n = base::readWaiting(fd, buffer, std::min(sizeof buffer, room));
        if (n > 0) {
            appendWiping(text.text(), buffer, static_cast<size_t>(n));
            continue;
        }
        explicit_bzero(buffer, sizeof buffer);
        /* An end that came from giving up is not the end of the text. */
        return n == 0 && !base::givingUp();
    }
}

} // namespace workplace
