// rc_lexer.h: the tokens of a resource script and the error that stops a
// compilation, always with the file and line it concerns.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

struct Location {
    std::string file;   // as the user named it, or as an include found it
    int line = 0;
};

// Carries "file:line: message", ready to print.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const Location &where, std::string_view message);

enum class TokenKind {
    Name,     // an identifier
    Number,   // value holds it
    String,   // text holds the bytes between the quotes, escapes resolved
    Word,     // any other run of printable characters, such as a file name
    Punct,    // one of , | ( ) + - { }
};

struct Token {
    TokenKind kind = TokenKind::Word;
    std::string text;
    uint32_t value = 0;
    Location where;

    bool is(std::string_view name) const { return kind == TokenKind::Name && text == name; }
    bool isPunct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
    // How an error message shows the token.
    std::string shown() const;
};

// The tokens of one line from which comments have been removed.
std::vector<Token> lexLine(std::string_view line, const Location &where);

}  // namespace rc
