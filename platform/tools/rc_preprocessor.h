// rc_preprocessor.h: reads a resource script and its headers into one
// stream of tokens: comments removed, #include followed, #define'd names
// replaced, #ifdef/#ifndef sections kept or dropped.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rc_lexer.h"

namespace rc {

class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::filesystem::path> includeDirs);

    // The tokens of the script; throws ScriptError.
    std::vector<Token> run(const std::filesystem::path &script);
    // The same for a script held in memory, named `shown` in messages.
    std::vector<Token> runText(std::string_view text, const std::string &shown);

    // A file that a script names: beside the file that names it (when
    // `beside` is set), then in the include directories.
    std::optional<std::filesystem::path> find(const std::string &name, const std::string &namingFile,
                                              bool beside) const;

    // Every file read, for the build's dependency list.
    const std::vector<std::string> &dependencies() const { return dependencies_; }
    void addDependency(const std::filesystem::path &file);

private:
    struct Macro {
        std::vector<Token> body;
        Location where;
    };
    struct Conditional {
        bool active;        // this branch's lines are kept
        bool parentActive;  // the enclosing section's lines are kept
        bool seenElse;
        Location where;
    };

    void file(const std::filesystem::path &path, const std::string &shown, int depth);
    void lines(std::string_view text, const std::string &shown, int depth);
    void line(std::string_view text, const Location &where, int depth);
    void directive(std::string_view text, const Location &where, int depth);
    void include(std::string_view rest, const Location &where, int depth);
    void define(std::string_view rest, const Location &where);
    void expand(const Token &token, const Location &use, std::vector<std::string> &hidden);
    bool active() const { return conditionals_.empty() || conditionals_.back().active; }
    bool defined(const std::string &name) const;

    std::vector<std::filesystem::path> includeDirs_;
    std::map<std::string, Macro> macros_;
    std::vector<Conditional> conditionals_;
    std::vector<Token> out_;
    size_t expansions_ = 0;   // tokens handed to expand(), see kMaxExpansions
    std::vector<std::string> dependencies_;
};

}  // namespace rc
