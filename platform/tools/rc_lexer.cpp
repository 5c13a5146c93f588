// rc_lexer.cpp: splits a script line into tokens.  Text between quotes is
// taken byte for byte, so texts in the script's code page pass through
// untouched; outside quotes only printable ASCII is allowed.
#include "rc_lexer.h"

#include <cstdio>

namespace rc {
namespace {

// Cuts one line into tokens in a single pass, the first character of each piece deciding how it is
// read. Blanks are skipped, a quote starts a string, a character of kPunct stands alone, and any
// other printable run goes on until one of these or an unprintable character. lexLine leaves
// strings and numbers to stringLiteral and number, and malformed input ends in fail, which throws.
// Nothing is kept between calls, so a string cannot continue on the next line.
constexpr std::string_view kPunct = ",|()+-{}";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool isPrintable(char c) { return c > ' ' && c < 0x7F; }
bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// A C integer literal: decimal, octal with a leading 0, or hex; any u/l
// suffix; 32 bits at most.
uint32_t number(std::string_view word, const Location &where) {
    size_t end = word.size();
    while (end > 0 && (word[end - 1] == 'u' || word[end - 1] == 'U' || word[end - 1] == 'l' ||
                       word[end - 1] == 'L'))
        --end;
    std::string_view digits = word.substr(0, end);
    unsigned base = 10;
    // The length tests let a lone 0 through as decimal zero. A bare 0x falls into the octal
    // branch, where the x is refused as a digit.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        digits.remove_prefix(1);
    }
    if (digits.empty()) fail(where, "bad number " + quoted(word));
    uint64_t value = 0;
    for (char c : digits) {
        unsigned d = c >= '0' && c <= '9'   ? unsigned(c - '0')
                     : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                            : 99;
        // The placeholder 99 exceeds every base, so one test refuses both foreign characters and
        // digits too large for the base, as in 08.
        if (d >= base) fail(where, "bad number " + quoted(word));
        value = value * base + d;
        // Tested after each digit, so the 64-bit value cannot wrap however long the literal is.
        if (value > 0xFFFFFFFFu) fail(where, "number " + quoted(word) + " does not fit in 32 bits");
    }
    return static_cast<uint32_t>(value);
}

// The text of a string literal starting at line[at] == '"'; at is left
// after the closing quote.  A doubled quote stands for one quote.
std::string stringLiteral(std::string_view line, size_t &at, const Location &where) {
    std::string text;
    ++at;
    for (;;) {
        if (at >= line.size()) fail(where, "unterminated string");
        char c = line[at++];
        if (c == '"') {
            // A quote directly after a quote continues the text, so "a""b" is one string with a
            // quote in the middle.
            if (at < line.size() && line[at] == '"') {
                text += '"';
                ++at;
                continue;
            }
            return text;
        }
        // A backslash always starts an escape, so a quoted path must double its backslashes.
        if (c == '\\') {
            if (at >= line.size()) fail(where, "unterminated string");
            char e = line[at++];
            switch (e) {
            case '\\': text += '\\'; break;
            case '"': text += '"'; break;
            case 't': text += '\t'; break;
            case 'n': text += '\n'; break;
            default: fail(where, std::string("unknown escape '\\") + e + "' in a string");
            }
            continue;
        }
        if (c == '\0') fail(where, "NUL byte in a string");
        text += c;
    }
}

}  // namespace

// A line of 0 means the place has no line, and the message then names only the file.
void fail(const Location &where, std::string_view message) {
    std::string text = where.file;
    if (where.line > 0) text += ":" + std::to_string(where.line);
    throw ScriptError(text + ": " + std::string(message));
}

std::string Token::shown() const {
    if (kind == TokenKind::String) return "\"" + text + "\"";
    return quoted(text);
}

std::vector<Token> lexLine(std::string_view line, const Location &where) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < line.size()) {
        char c = line[at];
        if (isSpace(c)) {
            ++at;
        } else if (c == '"') {
            std::string text = stringLiteral(line, at, where);
            tokens.push_back({TokenKind::String, std::move(text), 0, where});
        } else if (kPunct.find(c) != std::string_view::npos) {
            tokens.push_back({TokenKind::Punct, std::string(1, c), 0, where});
            ++at;
        } else if (isPrintable(c)) {
            size_t start = at;
            while (at < line.size() && isPrintable(line[at]) && line[at] != '"' &&
                   kPunct.find(line[at]) == std::string_view::npos)
                ++at;
            std::string_view word = line.substr(start, at - start);
            Token t{TokenKind::Word, std::string(word), 0, where};
            // A word that starts with a digit must be a number as a whole, so an unquoted 3d.ptr
            // is an error.
            if (word[0] >= '0' && word[0] <= '9') {
                t.kind = TokenKind::Number;
                t.value = number(word, where);
            } else if (isIdentStart(word[0])) {
                bool ident = true;
                // One foreign character is enough to keep the kind at Word: arrow.ptr is a Word,
                // arrow a Name.
                for (char w : word) ident = ident && isIdentChar(w);
                if (ident) t.kind = TokenKind::Name;
            }
            tokens.push_back(std::move(t));
        } else {
            char hex[8];
            // Without the cast a negative char would be sign-extended and print as 0xFFFFFFE9
            // instead of 0xE9.
            snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(c));
            fail(where, std::string("unexpected character ") + hex + " outside a string");
        }
    }
    return tokens;
}

}  // namespace rc
