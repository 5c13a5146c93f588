// textdraw.cpp: drawing views as lines of text.  Controls that share a
// line of the dialog (the same y) share a line of text; rows run from the
// top of the dialog down, each left to right.  Unreadable entry fields show
// one '*' per character.  Control characters in any text are drawn as
// escapes, so that no title or text can steer the terminal.
#include "pm/textfront.h"
#include "pmwin.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace pm {
namespace {

// Turns a tree of views into lines of text, one string a line. drawWindow writes the heading and
// passes the view to drawContents, which groups visible children by y; the plain controls of a row
// become one line in drawRow, while its containers go to drawBlock, which comes back to
// drawContents two columns deeper. Message boxes have a shorter path of their own. escapeControls
// is a separate step that the drawing functions do not call.
bool isContainer(const WindowView &v) {
    return v.kind == Kind::Frame || v.kind == Kind::Notebook || v.kind == Kind::Page;
}

std::string token(const WindowView &v) {
    std::string label = stripMnemonic(v.text);
    std::string t;
    switch (v.kind) {
    case Kind::Static: t = label; break;
    case Kind::GroupBox: t = "-- " + label + " --"; break;
    // A masked view carries only a length, so 6 gives [******]. Readable text is not passed
    // through stripMnemonic, because a '~' in it is content and not a mnemonic mark.
    case Kind::EntryField: t = "[" + (v.masked ? std::string(v.length, '*') : v.text) + "]"; break;
    case Kind::PushButton: t = "< " + label + " >"; break;
    case Kind::CheckBox: t = (v.checkState == 1 ? "[x] " : v.checkState == 2 ? "[-] " : "[ ] ") + label; break;
    case Kind::RadioButton: t = (v.checkState ? "(*) " : "( ) ") + label; break;
    case Kind::Menu: {
        // Items without text are passed over: "~File", an empty one and "~Edit" give {File |
        // Edit}. The braces are added in any case, so even an empty menu has a token.
        for (const auto &item : v.children)
            if (!item.text.empty()) t += (t.empty() ? "" : " | ") + stripMnemonic(item.text);
        t = "{" + t + "}";
        break;
    }
    default: t = label; break;
    }
    // An empty token stays empty, which lets drawRow leave out a disabled control that has no
    // label.
    if (!t.empty() && !v.enabled) t += " (disabled)";
    return t;
}

void drawRow(const std::vector<const WindowView *> &row, int indent, std::vector<std::string> &out) {
    std::string line(static_cast<size_t>(indent), ' ');
    bool any = false;
    for (const WindowView *v : row) {
        std::string t = token(*v);
        // A control with nothing to show is still drawn when it has the focus, so that the marker
        // does not vanish.
        if (t.empty() && !v->focused) continue;
        if (any) line += "  ";
        if (v->focused) {
            // The marker takes the place of the last space, so nothing shifts when the focus
            // moves: "  [ab]  < OK >" becomes "  [ab] >< OK >".
            if (!line.empty() && line.back() == ' ') line.back() = '>';
            else line += '>';
        }
        line += t;
        any = true;
    }
    if (any) out.push_back(line);
}

// Declared ahead because drawBlock and drawContents call each other.
void drawContents(const WindowView &v, int indent, std::vector<std::string> &out);

void drawBlock(const WindowView &v, int indent, std::vector<std::string> &out) {
    std::string pad(static_cast<size_t>(indent), ' ');
    if (v.kind == Kind::Notebook) {
        std::string tabs = pad + "Tabs:";
        const WindowView *top = nullptr;
        for (const auto &p : v.children) {
            std::string label = stripMnemonic(p.tab);
            tabs += p.topPage ? " [" + label + "]" : " " + label;
            if (p.topPage) top = &p;
        }
        out.push_back(tabs);
        // Only the top page is drawn; without one the tab row stands alone.
        if (top) drawContents(*top, indent + 2, out);
        return;
    }
    if (v.titleBar) out.push_back(pad + "== " + stripMnemonic(v.text) + " ==");
    drawContents(v, indent + 2, out);
}

void drawContents(const WindowView &v, int indent, std::vector<std::string> &out) {
    // Rows by y from the top; a row keeps its controls left to right.
    std::map<int, std::vector<const WindowView *>, std::greater<int>> rows;
    for (const auto &c : v.children)
        if (c.visible) rows[c.y].push_back(&c);
    for (auto &[y, row] : rows) {
        // The sort is stable, so controls with the same x keep the order of the view's children.
        std::stable_sort(row.begin(), row.end(),
                         [](const WindowView *a, const WindowView *b) { return a->x < b->x; });
        std::vector<const WindowView *> plain;
        std::vector<const WindowView *> blocks;
        // A container needs lines of its own, so it follows the plain controls of its row even
        // when it lies to their left.
        for (const WindowView *c : row) (isContainer(*c) ? blocks : plain).push_back(c);
        drawRow(plain, indent, out);
        for (const WindowView *b : blocks) drawBlock(*b, indent, out);
    }
}

}  // namespace

std::vector<std::string> drawWindow(const WindowView &view) {
    std::vector<std::string> out;
    out.push_back(view.titleBar ? "== " + stripMnemonic(view.text) + " ==" : "==");
    // A notebook goes through drawBlock, which makes the tab row.
    if (view.kind == Kind::Notebook) drawBlock(view, 2, out);
    else drawContents(view, 2, out);
    return out;
}

std::vector<std::string> drawMessageBox(const MessageBoxView &box) {
    std::vector<std::string> out{"== " + box.title + " =="};
    std::string_view text = box.text;
    // Each pass takes one line off the front: "a\n\nb" gives three lines, the middle one blank. A
    // newline at the very end adds no blank line, and an empty text gives none.
    while (!text.empty()) {
        size_t end = text.find('\n');
        out.push_back("  " + std::string(text.substr(0, end)));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    bool cancel = (box.style & 0x000Fu) == MB_OKCANCEL;
    out.push_back(cancel ? "  < OK >  < Cancel >" : "  < OK >");
    out.push_back(cancel ? "  Enter or Space: OK, Escape: Cancel" : "  Enter, Space or Escape closes it");
    return out;
}

std::string escapeControls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    char esc[8];
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto b = static_cast<unsigned char>(utf8[i]);
        // A newline is escaped too (\x0a), so text has to be split into lines before it comes
        // here.
        if (b < 0x20 || b == 0x7F) {
            std::snprintf(esc, sizeof esc, "\\x%02x", b);
            out += esc;
        } else if (b == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0 &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80) {
            // The second set of control characters, U+0080 to U+009F.
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned char>(utf8[++i]));
            out += esc;
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

}  // namespace pm
