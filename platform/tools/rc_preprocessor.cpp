// rc_preprocessor.cpp: the script's preprocessor.  It knows the directives
// that headers shared with C code use (#include, #define, #undef, #ifdef,
// #ifndef, #else, #endif, #error; #pragma is ignored) and rejects others.
// A #define'd name is replaced by its tokens where it is used, and each
// token keeps the place of the use so that errors point there.
#include "rc_preprocessor.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "rc_names.h"

namespace rc {
namespace {

// The script is at depth 0, so a chain of sixteen nested includes is read and the seventeenth
// fails. This also ends a header that includes itself without a guard.
constexpr int kMaxIncludeDepth = 16;
// Names whose bodies use other names twice double at each step: a few lines
// would otherwise make more tokens than memory holds, or replace empty names
// for ever.  Every token and every replacement counts.
constexpr size_t kMaxExpansions = size_t(1) << 18;

std::string_view trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\f\v");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\f\v");
    return s.substr(b, e - b + 1);
}

bool isIdentChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Removes comments from one line; a block comment may run on from, or into,
// neighbouring lines.  Quoted text is left alone.
std::string stripComments(std::string_view line, bool &inBlock) {
    // inBlock belongs to the caller and carries an open comment from one call to the next, so
    // lines must be passed in order.
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        if (inBlock) {
            size_t end = line.find("*/", i);
            if (end == std::string_view::npos) return out;
            inBlock = false;
            i = end + 2;
            out += ' ';
        } else if (line[i] == '"') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // text.
            size_t j = i + 1;
            while (j < line.size() && line[j] != '"') j += line[j] == '\\' ? 2 : 1;
            // Without a closing quote j can stand past the end of the line. The limit turns that
            // into "the rest of the line".
            j = std::min(j + 1, line.size());
            out.append(line.substr(i, j - i));
            i = j;
        } else if (line.compare(i, 2, "//") == 0) {
            return out;
        } else if (line.compare(i, 2, "/*") == 0) {
            inBlock = true;
            i += 2;
        } else {
            out += line[i++];
        }
    }
    return out;
}

// The tokens' places are not compared, so two headers may both define a name as long as the bodies
// match.
bool sameBody(const std::vector<Token> &a, const std::vector<Token> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Token &x, const Token &y) {
        return x.kind == y.kind && x.text == y.text;
    });
}

// The name that a directive's text starts with.
std::string leadingName(std::string_view rest, const Location &where, std::string_view directive) {
    // For "SIZE 12" the result is "SIZE". Callers skip the name by its length, so it must be
    // exactly the start of the text.
    size_t n = 0;
    while (n < rest.size() && isIdentChar(rest[n])) ++n;
    if (n == 0 || (rest[0] >= '0' && rest[0] <= '9'))
        fail(where, "#" + std::string(directive) + " needs a name");
    return std::string(rest.substr(0, n));
}

// Comments are already gone by now, so a remark after #endif passes while bare words fail.
void noMore(std::string_view rest, const Location &where, std::string_view directive) {
    if (!trim(rest).empty()) fail(where, "unexpected text after #" + std::string(directive));
}

}  // namespace

Preprocessor::Preprocessor(std::vector<std::filesystem::path> includeDirs)
    : includeDirs_(std::move(includeDirs)) {}

std::vector<Token> Preprocessor::run(const std::filesystem::path &script) {
    // Only the tokens are handed over at the end. Macros and the expansion count stay in the
    // object, so a second run would start with them.
    file(script, script.string(), 0);
    return std::move(out_);
}

std::vector<Token> Preprocessor::runText(std::string_view text, const std::string &shown) {
    lines(text, shown, 0);
    return std::move(out_);
}

void Preprocessor::addDependency(const std::filesystem::path &path) {
    std::error_code ec;
    // The absolute, normalized form makes a header reached by two spellings of its path count
    // once.
    auto full = std::filesystem::absolute(path, ec).lexically_normal();
    std::string shown = ec ? path.string() : full.string();
    if (std::find(dependencies_.begin(), dependencies_.end(), shown) == dependencies_.end())
        dependencies_.push_back(shown);
}

std::optional<std::filesystem::path> Preprocessor::find(const std::string &name,
                                                        const std::string &namingFile,
                                                        bool beside) const {
    std::vector<std::filesystem::path> dirs;
    // A naming file without a directory part gives an empty parent, and the name is then looked up
    // from the current directory.
    if (beside) dirs.push_back(std::filesystem::path(namingFile).parent_path());
    dirs.insert(dirs.end(), includeDirs_.begin(), includeDirs_.end());
    for (const auto &dir : dirs) {
        // An absolute name replaces dir when joined, so it is tried as it stands.
        auto candidate = (dir / name).lexically_normal();
        // With an error code, a candidate that cannot be examined counts as no match and the
        // search goes on instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

void Preprocessor::file(const std::filesystem::path &path, const std::string &shown, int depth) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    if (!in || !std::filesystem::is_regular_file(path, ec)) fail({shown, 0}, "cannot open the file");
    addDependency(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    lines(buffer.str(), shown, depth);
}

void Preprocessor::lines(std::string_view text, const std::string &shown, int depth) {
    // A header starts with its includer's sections still open. The check at the end therefore
    // compares against this count, not against zero.
    size_t openConditionals = conditionals_.size();
    bool inBlock = false;
    Location blockStart;
    std::string pending;  // a line continued with a backslash
    int pendingLine = 0, lineNo = 0;
    size_t at = 0;
    // The test is <= so that a last line without a newline is read. Text that ends in a newline
    // gives one more, empty line, which also completes a pending continuation.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view raw(text.data() + at, end - at);
        at = end + 1;
        ++lineNo;
        // This must come before the backslash test, or a continued line with a CR LF ending would
        // not be seen as continued.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (pending.empty()) pendingLine = lineNo;
        if (!raw.empty() && raw.back() == '\\') {
            pending.append(raw.substr(0, raw.size() - 1));
            continue;
        }
        pending.append(raw);
        // include() later passes this file name to find() as the naming file, so `shown` must be a
        // real path for quoted includes to be found beside it.
        Location where{shown, pendingLine};
        if (!inBlock) blockStart = where;
        std::string clean = stripComments(pending, inBlock);
        pending.clear();
        line(clean, where, depth);
    }
    // Reached when the text ends right after a backslash, with no newline to complete the line.
    if (!pending.empty()) line(stripComments(pending, inBlock), {shown, pendingLine}, depth);
    if (inBlock) fail(blockStart, "unterminated comment");
    if (conditionals_.size() > openConditionals)
        fail(conditionals_.back().where, "#ifdef or #ifndef without #endif");
}

void Preprocessor::line(std::string_view text, const Location &where, int depth) {
    std::string_view t = trim(text);
    // Directives go through even in a dropped section, because nested #ifdef and #endif must still
    // be paired there.
    if (!t.empty() && t[0] == '#') {
        directive(trim(t.substr(1)), where, depth);
        return;
    }
    // Dropped text is never split into tokens, so it may hold what the lexer would reject.
    if (!active()) return;
    std::vector<std::string> hidden;
    for (const Token &token : lexLine(text, where)) expand(token, where, hidden);
}

void Preprocessor::directive(std::string_view text, const Location &where, int depth) {
    size_t n = 0;
    while (n < text.size() && isIdentChar(text[n])) ++n;
    std::string name(text.substr(0, n));
    std::string_view rest = trim(text.substr(n));

    if (name == "ifdef" || name == "ifndef") {
        bool parent = active();
        bool on = false;
        if (parent) {
            std::string macro = leadingName(rest, where, name);
            noMore(rest.substr(macro.size()), where, name);
            // With GUARD already defined, #ifndef GUARD compares true with false and the section
            // is dropped; with GUARD undefined, false equals false and it is kept.
            on = defined(macro) == (name == "ifdef");
        }
        conditionals_.push_back({on, parent, false, where});
        return;
    }
    if (name == "if") {
        if (active()) fail(where, "#if is not supported; use #ifdef or #ifndef");
        // Inside a dropped section #if is only counted, so that its #endif does not close an outer
        // section. parentActive is false, so an #else cannot switch it on.
        conditionals_.push_back({false, false, false, where});
        return;
    }
    if (name == "else" || name == "endif") {
        if (conditionals_.empty()) fail(where, "#" + name + " without #ifdef or #ifndef");
        if (conditionals_.back().parentActive) noMore(rest, where, name);
        if (name == "endif") {
            conditionals_.pop_back();
            return;
        }
        Conditional &c = conditionals_.back();
        if (c.seenElse) fail(where, "second #else for one #ifdef or #ifndef");
        c.seenElse = true;
        // The branch flips only if the enclosing section is kept; otherwise both branches stay
        // dropped.
        c.active = c.parentActive && !c.active;
        return;
    }
    // From here on directives act only in kept sections, so an #error in a dropped one does not
    // stop the run.
    if (!active()) return;

    if (name == "include") {
        include(rest, where, depth);
    } else if (name == "define") {
        define(rest, where);
    } else if (name == "undef") {
        std::string macro = leadingName(rest, where, name);
        noMore(rest.substr(macro.size()), where, name);
        // Erasing an unknown name does nothing, as in C. Platform names are not in macros_ and
        // stay defined.
        macros_.erase(macro);
    } else if (name == "error") {
        fail(where, "#error " + std::string(rest));
    } else if (name == "pragma" || name.empty()) {
        // A pragma belongs to another compiler; a lone '#' is allowed by C.
    } else {
        fail(where, "unknown directive '#" + name + "'");
    }
}

void Preprocessor::include(std::string_view rest, const Location &where, int depth) {
    if (rest.size() < 2 || (rest[0] != '"' && rest[0] != '<'))
        fail(where, "#include needs a \"file\" or <file>");
    char close = rest[0] == '"' ? '"' : '>';
    // The search starts at 1 to pass the opening quote. For "a.h" in quotes, end is 4 and the name
    // is the 3 characters from 1.
    size_t end = rest.find(close, 1);
    if (end == std::string_view::npos) fail(where, "#include: missing closing " + std::string(1, close));
    noMore(rest.substr(end + 1), where, "include");
    std::string name(rest.substr(1, end - 1));
    if (isPlatformHeader(name)) return;  // its names are built in
    if (depth + 1 > kMaxIncludeDepth) fail(where, "#include nested too deeply");
    auto found = find(name, where.file, close == '"');
    if (!found) fail(where, "cannot find include file '" + name + "'");
    // The header's tokens join out_ before the including file's next line is read, and its macros
    // stay in force there.
    file(*found, found->string(), depth + 1);
}

void Preprocessor::define(std::string_view rest, const Location &where) {
    std::string name = leadingName(rest, where, "define");
    std::string_view body = rest.substr(name.size());
    // As in C, only a parenthesis directly after the name makes parameters: A(1) is refused, while
    // A (1) has the body (1).
    if (!body.empty() && body[0] == '(') fail(where, "#define of '" + name + "': macros with parameters are not supported");
    if (platformName(name)) fail(where, "#define of '" + name + "': it is a name of the window system");
    // The body is stored as written and replaced only at use, so it may name macros that are
    // defined later.
    Macro macro{lexLine(body, where), where};
    auto known = macros_.find(name);
    if (known != macros_.end()) {
        if (!sameBody(known->second.body, macro.body)) fail(where, "'" + name + "' redefined with another value");
        return;
    }
    macros_.emplace(name, std::move(macro));
}

bool Preprocessor::defined(const std::string &name) const {
    // Counting platform names lets a header guard its own value with #ifndef: the section is
    // dropped and never reaches the refusal in define().
    return macros_.count(name) != 0 || platformName(name).has_value();
}

void Preprocessor::expand(const Token &token, const Location &use, std::vector<std::string> &hidden) {
    auto macro = token.kind == TokenKind::Name ? macros_.find(token.text) : macros_.end();
    if (++expansions_ > kMaxExpansions)
        fail(use, "more than " + std::to_string(kMaxExpansions) + " tokens once #define'd names are replaced");
    // With A defined as B and B as A, using A gives B, then A again, which is hidden and goes out
    // as a plain name.
    if (macro == macros_.end() || std::find(hidden.begin(), hidden.end(), token.text) != hidden.end()) {
        Token t = token;
        t.where = use;
        out_.push_back(std::move(t));
        return;
    }
    // A name being replaced is not replaced again inside its own body.
    if (hidden.size() >= 64) fail(use, "#define'd names nested too deeply");
    hidden.push_back(token.text);
    for (const Token &t : macro->second.body) expand(t, use, hidden);
    // Hidden only while its body is replaced: in "A A" both uses are expanded.
    hidden.pop_back();
}

}  // namespace rc
