// rc_compiler.cpp: the statements of a resource script.
//
//   DLGTEMPLATE id [load options] BEGIN
//       DIALOG "text", id, x, y, cx, cy [, style [, FCF_ flags]]
//       BEGIN
//           CONTROL "text", id, x, y, cx, cy, class, style [BEGIN ... END]
//       END
//   END
//   MENU id [load options] BEGIN
//       MENUITEM "text", id [, style [, attribute]]
//       MENUITEM SEPARATOR
//       SUBMENU "text", id [, style [, attribute]] BEGIN ... END
//   END
//   POINTER id [load options] file
//   CODEPAGE 850 | 437
//
// BEGIN and END may be written as braces.  Numbers are expressions of
// numbers, #define'd names and window system names joined with |, + and -.
// Texts are taken as bytes of the script's code page.
#include "rc_compiler.h"

#include <fstream>
#include <iterator>
#include <set>

#include "basedos.h"
#include "pmwin.h"
#include "rc_names.h"
#include "rc_preprocessor.h"
#include "res/templates.h"

namespace rc {
namespace {

// Turns the tokens of a preprocessed resource script into binary resources by recursive descent.
// Both entry points go through compileWith, which preprocesses, hands the tokens to one Parser and
// turns a ScriptError thrown on the way into the outcome's error text. The parser's token helpers,
// expressions and statements share one cursor, pos_, and a statement that defines a resource ends
// by registering its bytes through add. Statements take effect in script order, so a CODEPAGE
// changes only the menus and dialogs that follow it.
bool isLoadOption(const Token &t) {
    return t.is("LOADONCALL") || t.is("PRELOAD") || t.is("MOVEABLE") || t.is("FIXED") ||
           t.is("DISCARDABLE");
}

// One Parser serves one script: script() moves the collected resources out, and a failure leaves
// by exception with the cursor wherever it stood.
class Parser {
public:
    // The preprocessor is held by reference and must outlive the parser; end is the place reported
    // for errors past the last token.
    Parser(std::vector<Token> tokens, Preprocessor &pp, Location end)
        : tokens_(std::move(tokens)), pp_(pp), end_(std::move(end)) {}

    std::vector<tools::Resource> script() {
        while (pos_ < tokens_.size()) statement();
        return std::move(resources_);
    }

private:
    // ---- Tokens -----------------------------------------------------------

    const Token *peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
    const Location &here() const { return pos_ < tokens_.size() ? tokens_[pos_].where : end_; }
    std::string shownHere() const { return peek() ? peek()->shown() : "the end of the script"; }

    // The returned reference stays valid while later tokens are consumed, because tokens_ is not
    // changed after construction; pointer() and menuItems() rely on that.
    const Token &next(std::string_view wanted) {
        if (!peek()) fail(end_, "expected " + std::string(wanted) + " before the end of the script");
        return tokens_[pos_++];
    }
    bool nextIsPunct(char c) const { return peek() && peek()->isPunct(c); }
    // Moves the cursor only on a match, so callers can use it to test for optional parts.
    bool take(char c) {
        if (!nextIsPunct(c)) return false;
        ++pos_;
        return true;
    }
    void expect(char c) {
        if (!take(c)) fail(here(), std::string("expected '") + c + "', found " + shownHere());
    }
    void keyword(std::string_view word) {
        if (!peek() || !peek()->is(word))
            fail(here(), "expected " + std::string(word) + ", found " + shownHere());
        ++pos_;
    }
    // Word and brace are interchangeable here and in atEnd(), so a block opened with BEGIN may
    // close with a brace. The word itself must be in capitals, as Token::is compares exactly.
    bool atBegin() const { return peek() && (peek()->is("BEGIN") || peek()->isPunct('{')); }
    bool atEnd() const { return peek() && (peek()->is("END") || peek()->isPunct('}')); }
    void begin() {
        if (!atBegin()) fail(here(), "expected BEGIN, found " + shownHere());
        ++pos_;
    }
    void end() {
        if (!atEnd()) fail(here(), "expected END, found " + shownHere());
        ++pos_;
    }
    std::string text() {
        const Token &t = next("a quoted text");
        if (t.kind != TokenKind::String) fail(t.where, "expected a quoted text, found " + t.shown());
        return t.text;
    }

    // ---- Expressions ------------------------------------------------------

    int64_t expression() {
        // The | operator binds loosest: 1 | 2 + 4 is read as 1 | 6 and gives 7.
        int64_t v = sum();
        while (take('|')) {
            int64_t rhs = sum();
            // Both sides are cut to 32 bits, so the result is never negative: -1 | 0 gives
            // 4294967295, whereas a plain -1 stays -1 and is refused by flags().
            v = (v & 0xFFFFFFFF) | (rhs & 0xFFFFFFFF);
        }
        return v;
    }
    // Works from left to right, so 10 - 3 + 2 is 9. Number tokens and names hold at most 32 bits,
    // which leaves ample room in the 64-bit sum.
    int64_t sum() {
        int64_t v = unary();
        for (;;) {
            if (take('+')) v += unary();
            else if (take('-')) v -= unary();
            else return v;
        }
    }
    // Bounds the recursion of unary minus and parentheses, so a hostile
    // script gets an error rather than exhausting the stack.
    struct Nesting {
        // Each active unary() call counts as one level, so -(-1) uses four. When the constructor
        // throws, the destructor does not run and the count stays raised, which does no harm
        // because the error ends the parse.
        explicit Nesting(Parser &p) : p_(p) {
            if (++p_.nesting_ > 64) fail(p_.here(), "expression nested too deeply");
        }
        ~Nesting() { --p_.nesting_; }
        Parser &p_;
    };

    int64_t unary() {
        Nesting guard(*this);
        if (take('-')) return -unary();
        const Token &t = next("a number");
        if (t.kind == TokenKind::Number) return t.value;
        if (t.kind == TokenKind::Name) {
            // Table values are unsigned and widen to positive numbers: WC_BUTTON becomes
            // 4294901763, not a negative value.
            auto v = platformName(t.text);
            if (!v) fail(t.where, "unknown name '" + t.text + "'");
            return *v;
        }
        if (t.isPunct('(')) {
            int64_t v = expression();
            expect(')');
            return v;
        }
        fail(t.where, "expected a number, found " + t.shown());
    }
    int64_t ranged(std::string_view what, int64_t lo, int64_t hi) {
        // Taken before the expression is read, so that the message points at its start and not at
        // the token after it.
        Location where = here();
        int64_t v = expression();
        if (v < lo || v > hi)
            fail(where, std::string(what) + " " + std::to_string(v) + " is out of range (" +
                            std::to_string(lo) + " to " + std::to_string(hi) + ")");
        return v;
    }
    // In these three helpers the range check comes before the cast, which therefore loses nothing:
    // -1 is refused as flags rather than becoming all ones, and 0xFFFF is refused as a coordinate
    // rather than becoming -1.
    uint32_t flags(std::string_view what) { return static_cast<uint32_t>(ranged(what, 0, 0xFFFFFFFF)); }
    uint16_t word(std::string_view what) { return static_cast<uint16_t>(ranged(what, 0, 0xFFFF)); }
    int16_t coordinate(std::string_view what) { return static_cast<int16_t>(ranged(what, -32768, 32767)); }

    // ---- Statements -------------------------------------------------------

    void statement() {
        const Token &t = next("a statement");
        if (t.is("DLGTEMPLATE")) dialogTemplate(t.where);
        else if (t.is("MENU")) menu(t.where);
        else if (t.is("POINTER")) pointer(t.where);
        else if (t.is("CODEPAGE")) codepage();
        else if (t.kind == TokenKind::Name) fail(t.where, "unknown statement '" + t.text + "'");
        else fail(t.where, "expected a statement, found " + t.shown());
    }

    // Id 0 is refused. Load options after the id are accepted in any number and order and then
    // dropped; they do not reach the resource.
    uint16_t resourceId() {
        uint16_t id = static_cast<uint16_t>(ranged("resource id", 1, 0xFFFF));
        while (peek() && isLoadOption(*peek())) ++pos_;
        return id;
    }

    void add(const Location &where, uint32_t type, uint16_t id, std::vector<uint8_t> bytes) {
        // The key is type and id together, so a menu and a dialog may share an id while two menus
        // may not.
        if (!defined_.insert({type, id}).second)
            fail(where, "a resource of this type with id " + std::to_string(id) + " is already defined");
        resources_.push_back({type, id, std::move(bytes)});
    }

    void codepage() {
        Location where = here();
        int64_t cp = expression();
        if (cp != 850 && cp != 437) fail(where, "code page " + std::to_string(cp) + " is not supported (850 or 437)");
        codepage_ = static_cast<uint16_t>(cp);
    }

    // Text, id, position and size, common to the frame and its controls.
    void window(res::DialogItem &item) {
        item.text = text();
        expect(',');
        item.id = word("window id");
        expect(',');
        item.x = coordinate("x");
        expect(',');
        item.y = coordinate("y");
        expect(',');
        item.cx = coordinate("cx");
        expect(',');
        item.cy = coordinate("cy");
    }

    // Two blocks are nested here: begin() and end() handle the outer one, controls() the one that
    // belongs to DIALOG. Since end() follows directly, a DLGTEMPLATE holds exactly one DIALOG.
    void dialogTemplate(const Location &where) {
        uint16_t id = resourceId();
        begin();
        keyword("DIALOG");
        res::DialogTemplate tmpl;
        tmpl.codepage = codepage_;
        tmpl.frame.windowClass = 1;  // WC_FRAME
        window(tmpl.frame);
        // The creation flags can only follow a style, so a script that wants flags alone has to
        // write a style of 0 first.
        if (take(',')) {
            tmpl.frame.style = flags("style");
            if (take(',')) tmpl.frameCreateFlags = flags("frame creation flags");
        }
        controls(tmpl.frame.children, 0);
        end();
        // Size is known only once the whole template is written, so the error names the line of
        // the DLGTEMPLATE keyword.
        auto bytes = tools::writeDialog(tmpl);
        if (!bytes) fail(where, "the dialog template is larger than 64 KB");
        add(where, RT_DIALOG, id, std::move(*bytes));
    }

    // Reads one block including its BEGIN and END. The frame's children are depth 0 and depth 16
    // is still accepted; the limit bounds the recursion.
    void controls(std::vector<res::DialogItem> &out, int depth) {
        if (depth > 16) fail(here(), "controls nested too deeply");
        begin();
        while (!atEnd()) {
            // When the tokens run out atEnd() is false and the loop is entered once more, so a
            // missing END has to be caught here.
            if (!peek() || !peek()->is("CONTROL")) {
                if (!peek()) fail(end_, "expected END before the end of the script");
                fail(here(), "expected CONTROL or END, found " + shownHere());
            }
            ++pos_;
            res::DialogItem item;
            window(item);
            expect(',');
            windowClass(item);
            expect(',');
            item.style = flags("style");
            // A BEGIN right after the style belongs to this control; without one the control has
            // no children.
            if (atBegin()) controls(item.children, depth + 1);
            out.push_back(std::move(item));
        }
        end();
    }

    void windowClass(res::DialogItem &item) {
        if (peek() && peek()->kind == TokenKind::String) {
            item.className = text();
            // text() has already moved the cursor on, so the class name is the token before it.
            if (item.className.empty()) fail(tokens_[pos_ - 1].where, "empty window class name");
            return;
        }
        Location where = here();
        int64_t v = expression();
        uint32_t u = static_cast<uint32_t>(v);
        // The range is tested on the 64-bit value, because the cast would silently drop higher
        // bits. The high half must then equal kClassTag, which refuses a plain small number, and
        // only the low half is stored: a class value ending in 0003 is kept as 3.
        if (v < 0 || v > 0xFFFFFFFF || (u & 0xFFFF0000u) != kClassTag || (u & 0xFFFF) == 0)
            fail(where, "expected a window class (WC_* or a quoted class name)");
        item.windowClass = u & 0xFFFF;
    }

    void menu(const Location &where) {
        uint16_t id = resourceId();
        res::MenuTemplate tmpl;
        tmpl.codepage = codepage_;
        // menuItems() reads the BEGIN and END itself, so none are expected here.
        menuItems(tmpl.items, 0);
        auto bytes = tools::writeMenu(tmpl);
        if (!bytes) fail(where, "the menu template is larger than 64 KB");
        add(where, RT_MENU, id, std::move(*bytes));
    }

    void menuItems(std::vector<res::MenuItem> &out, int depth) {
        if (depth > 8) fail(here(), "submenus nested too deeply");
        begin();
        while (!atEnd()) {
            if (!peek()) fail(end_, "expected END before the end of the script");
            const Token &t = next("a menu item");
            res::MenuItem item;
            // t is already consumed, so peek() looks at the word after MENUITEM. A separator takes
            // no text or id, and SUBMENU has no such form.
            if (t.is("MENUITEM") && peek() && peek()->is("SEPARATOR")) {
                ++pos_;
                item.style = MIS_SEPARATOR;
            } else if (t.is("MENUITEM") || t.is("SUBMENU")) {
                item.text = text();
                expect(',');
                item.id = word("item id");
                item.style = MIS_TEXT;
                if (take(',')) {
                    // A given style replaces the MIS_TEXT default instead of adding to it:
                    // MIS_BREAK alone yields 0x0400, MIS_TEXT | MIS_BREAK yields 0x0401.
                    item.style = word("item style");
                    if (take(',')) item.attribute = word("item attribute");
                }
                if (t.is("SUBMENU")) {
                    // Added to whatever style was given, so the script need not write it; with the
                    // default style the result is 0x0011.
                    item.style |= MIS_SUBMENU;
                    menuItems(item.submenu, depth + 1);
                }
            } else {
                fail(t.where, "expected MENUITEM, SUBMENU or END, found " + t.shown());
            }
            out.push_back(std::move(item));
        }
        end();
    }

    void pointer(const Location &where) {
        uint16_t id = resourceId();
        const Token &t = next("a pointer file name");
        // A quoted text, a plain name or a word such as arrow.ptr will do. The lexer splits at
        // punctuation, so a name containing - or + has to be quoted.
        if (t.kind == TokenKind::Punct || t.kind == TokenKind::Number)
            fail(t.where, "expected a pointer file name, found " + t.shown());
        auto found = pp_.find(t.text, t.where.file, true);
        if (!found) fail(t.where, "cannot find pointer file '" + t.text + "'");
        std::ifstream in(*found, std::ios::binary);
        if (!in) fail(t.where, "cannot read pointer file '" + t.text + "'");
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The parse serves only as a check; the file's bytes are stored unchanged.
        if (!res::readPointer(bytes)) fail(t.where, "'" + t.text + "' is not a pointer file");
        pp_.addDependency(*found);
        add(where, RT_POINTER, id, std::move(bytes));
    }

    std::vector<Token> tokens_;
    Preprocessor &pp_;
    Location end_;
    size_t pos_ = 0;
    int nesting_ = 0;
    uint16_t codepage_ = 850;
    std::set<std::pair<uint32_t, uint16_t>> defined_;
    std::vector<tools::Resource> resources_;
};

// Preprocesses with `run`, then parses; every error becomes the outcome's.
template <class Run>
Outcome compileWith(const std::string &name, const std::vector<std::filesystem::path> &includeDirs, Run run) {
    Outcome outcome;
    try {
        Preprocessor pp(includeDirs);
        std::vector<Token> tokens = run(pp);
        Location end = tokens.empty() ? Location{name, 1} : tokens.back().where;
        Parser parser(std::move(tokens), pp, end);
        Compiled compiled;
        compiled.resources = parser.script();
        // Fetched after script() has run, because POINTER statements add the files they read.
        compiled.dependencies = pp.dependencies();
        outcome.compiled = std::move(compiled);
    } catch (const ScriptError &e) {
        // Only script errors end up in the outcome; other exceptions, such as failed allocation,
        // pass to the caller.
        outcome.error = e.what();
    }
    return outcome;
}

}  // namespace

Outcome compile(const std::filesystem::path &script, const std::vector<std::filesystem::path> &includeDirs) {
    return compileWith(script.string(), includeDirs, [&](Preprocessor &pp) { return pp.run(script); });
}

Outcome compileText(std::string_view text, const std::string &name,
                    const std::vector<std::filesystem::path> &includeDirs) {
    return compileWith(name, includeDirs, [&](Preprocessor &pp) { return pp.runText(text, name); });
}

}  // namespace rc
