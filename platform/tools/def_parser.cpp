// def_parser.cpp: the module definition reader.  Each line is a statement or,
// after EXPORTS, an export; anything it does not know stops it with the
// file and line, since a silently dropped export is a missing entry point.
#include "def_parser.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

#include "rc_lexer.h"

namespace def {
namespace {

using rc::fail;
using rc::Location;

// Turns a module definition file into a res::ModuleInfo and writes the linker version script for
// it. parse() reads the file line by line, words() splits each line, and one Reader takes the
// words in file order, since an EXPORTS line changes how the lines after it are read.
// Reader::finish() then hands over the module, and parse() sorts its exports by ordinal. The first
// error ends the reading through fail() and comes back as text in the outcome.
struct Word {
    std::string text;
    bool quoted = false;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Splits a line into words, with '@' and '=' as words of their own even without spaces around
// them: "Open@12 DATA ; note" gives Open, @, 12 and DATA. A ';' outside quotes ends the line.
std::vector<Word> words(std::string_view line, const Location &where) {
    std::vector<Word> out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == ';') {
            break;
        } else if (c == '\'' || c == '"') {
            // The text ends at the same quote character that opened it, so the other kind may
            // stand inside; there is no escape.
            size_t end = line.find(c, i + 1);
            if (end == std::string_view::npos) fail(where, "unterminated quoted text");
            out.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
            i = end + 1;
        } else if (c == '@' || c == '=') {
            out.push_back({std::string(1, c), false});
            ++i;
        } else {
            size_t start = i;
            while (i < line.size() && !isSpace(line[i]) && line[i] != ';' && line[i] != '@' &&
                   line[i] != '=' && line[i] != '\'' && line[i] != '"')
                ++i;
            out.push_back({std::string(line.substr(start, i - start)), false});
        }
    }
    return out;
}

std::string upper(std::string s) {
    for (char &c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
}

bool isIdentifier(std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Holds what must last from line to line: the module so far, which statements were seen, and
// whether export lines are expected.
class Reader {
public:
    explicit Reader(std::string_view expectedName) : expected_(expectedName) {}

    void line(const std::vector<Word> &w, const Location &where) {
        if (w.empty()) return;
        // A quoted first word is no keyword. LIBRARY, DESCRIPTION and EXPORTS are tested before
        // the export branch, so they act as statements even inside the export list, and no export
        // can bear these names in any case.
        std::string keyword = w[0].quoted ? "" : upper(w[0].text);
        if (keyword == "LIBRARY") library(w, where);
        else if (keyword == "DESCRIPTION") description(w, where);
        else if (keyword == "EXPORTS") {
            if (w.size() > 1) fail(where, "EXPORTS stands on a line of its own");
            inExports_ = true;
        } else if (inExports_) exportLine(w, where);
        else fail(where, "unknown statement '" + w[0].text + "'");
    }

    // Moves the module out, so it must be the last call on the reader.
    res::ModuleInfo finish(const Location &where) {
        if (!sawLibrary_) fail(where, "no LIBRARY statement");
        return std::move(module_);
    }

private:
    void library(const std::vector<Word> &w, const Location &where) {
        if (sawLibrary_) fail(where, "second LIBRARY statement");
        sawLibrary_ = true;
        if (w.size() < 2 || w[1].quoted || !isIdentifier(w[1].text)) fail(where, "LIBRARY needs a module name");
        module_.name = w[1].text;
        // Case is ignored in the comparison, but the module keeps the spelling of the file. An
        // empty expected name skips the check.
        if (!expected_.empty() && upper(module_.name) != upper(std::string(expected_)))
            fail(where, "module name '" + module_.name + "' differs from the module built, '" +
                            std::string(expected_) + "'");
        // The options are checked for spelling but not recorded in the module.
        for (size_t i = 2; i < w.size(); ++i) {
            std::string opt = upper(w[i].text);
            if (w[i].quoted || (opt != "INITINSTANCE" && opt != "INITGLOBAL" && opt != "TERMINSTANCE" &&
                                opt != "TERMGLOBAL"))
                fail(where, "unknown LIBRARY option '" + w[i].text + "'");
        }
        inExports_ = false;
    }

    void description(const std::vector<Word> &w, const Location &where) {
        if (sawDescription_) fail(where, "second DESCRIPTION statement");
        sawDescription_ = true;
        if (w.size() != 2 || !w[1].quoted) fail(where, "DESCRIPTION needs one quoted text");
        module_.description = w[1].text;
        inExports_ = false;
    }

    void exportLine(const std::vector<Word> &w, const Location &where) {
        const std::string &name = w[0].text;
        if (w[0].quoted || !isIdentifier(name)) fail(where, "bad export name '" + name + "'");
        if (w.size() > 1 && w[1].text == "=") fail(where, "export '" + name + "': internal names are not supported");
        if (w.size() < 3 || w[1].quoted || w[1].text != "@") fail(where, "export '" + name + "' needs an ordinal (@n)");
        uint32_t ordinal = 0;
        const std::string &digits = w[2].text;
        // At most five digits keeps std::stoul from overflowing: 99999 still converts and is then
        // refused by the range check, while 00012 passes as 12.
        if (w[2].quoted || digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            fail(where, "export '" + name + "': bad ordinal '" + digits + "'");
        ordinal = static_cast<uint32_t>(std::stoul(digits));
        if (ordinal < 1 || ordinal > 65535)
            fail(where, "export '" + name + "': ordinal " + digits + " is out of range (1 to 65535)");
        bool data = false;
        for (size_t i = 3; i < w.size(); ++i) {
            if (!w[i].quoted && upper(w[i].text) == "DATA") data = true;
            else fail(where, "export '" + name + "': unknown keyword '" + w[i].text + "'");
        }
        // Ordinals and names must each be unique. Names compare exactly, so Open and OPEN are two
        // exports; the ordinal map keeps the name for the message.
        if (auto it = ordinals_.find(ordinal); it != ordinals_.end())
            fail(where, "ordinal " + digits + " is already given to '" + it->second + "'");
        if (!names_.insert({name, ordinal}).second) fail(where, "'" + name + "' is exported twice");
        ordinals_[ordinal] = name;
        module_.exports.push_back({ordinal, data, name});
    }

    // A view, so the caller's text must outlive the reader.
    std::string_view expected_;
    res::ModuleInfo module_;
    bool sawLibrary_ = false, sawDescription_ = false, inExports_ = false;
    std::map<uint32_t, std::string> ordinals_;
    std::map<std::string, uint32_t> names_;
};

}  // namespace

// Returns either the module or the error text. Only rc::ScriptError is turned into an outcome;
// other exceptions, such as a failed allocation, pass to the caller.
Outcome parse(const std::filesystem::path &file, std::string_view expectedName) {
    Outcome outcome;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) fail({file.string(), 0}, "cannot open the file");
        Reader reader(expectedName);
        std::string text;
        int lineNo = 0;
        while (std::getline(in, text)) {
            Location where{file.string(), ++lineNo};
            if (text.find('\0') != std::string::npos) fail(where, "NUL byte in the file");
            reader.line(words(text, where), where);
        }
        auto module = reader.finish({file.string(), std::max(lineNo, 1)});
        std::sort(module.exports.begin(), module.exports.end(),
                  [](const auto &a, const auto &b) { return a.ordinal < b.ordinal; });
        outcome.module = std::move(module);
    } catch (const rc::ScriptError &e) {
        outcome.error = e.what();
    }
    return outcome;
}

// Writes an anonymous version node: the exports are global and "local: *" hides the other symbols.
// Names go in as they are, which suits the plain identifiers that exportLine() lets through.
std::string versionScript(const res::ModuleInfo &module, std::string_view defName) {
    std::string out = "/* Exports of the module " + module.name + ", made from " + std::string(defName) +
                      ": these names and no others. */\n{\n";
    // Without exports the global section is left out and just "local: *" remains, so the module
    // exports nothing.
    if (!module.exports.empty()) {
        out += "  global:\n";
        for (const auto &e : module.exports) out += "    " + e.name + ";\n";
    }
    out += "  local: *;\n};\n";
    return out;
}

}  // namespace def
