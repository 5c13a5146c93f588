// textdraw.cpp: drawing views as lines of text.  Controls that share a
// line of the dialog (the same y) share a line of text; rows run from the
// top of the dialog down, each left to right.  Unreadable entry fields show
// one '*' per character.  Control characters in any text are drawn as
// escapes, so that no title or text can steer the terminal.
#include "pm/front/textfront.h"
#include "pmwin.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "pm/cptext.h"

namespace pm {
namespace {

bool isContainer(const WindowView &v) {
    return v.kind == Kind::Frame || v.kind == Kind::Notebook || v.kind == Kind::Page || v.kind == Kind::ListBox;
}

// An entry field's text with its caret ('|') and selection ('{', '}')
// marked where they are not simply at the end.  `text` is UTF-8; the marks
// count characters.
std::string markedField(const WindowView &v) {
    std::string shown = v.masked ? std::string(v.length, '*') : v.text;
    bool plain = v.selStart == v.selEnd && v.caret >= v.length;
    if (plain) return shown;
    std::string out;
    size_t ch = 0;
    auto mark = [&](size_t at) {
        if (v.selStart != v.selEnd) {
            if (at == v.selStart) out += '{';
            if (at == v.selEnd) out += '}';
        } else if (at == v.caret) {
            out += '|';
        }
    };
    for (size_t i = 0; i < shown.size(); ++ch) {
        mark(ch);
        size_t n = std::min(detail::utf8Length(static_cast<unsigned char>(shown[i])), shown.size() - i);
        out.append(shown, i, n);
        i += n;
    }
    mark(ch);
    return out;
}

std::string token(const WindowView &v) {
    std::string label = stripMnemonic(v.text);
    std::string t;
    switch (v.kind) {
    case Kind::Static:
    case Kind::Picture: t = label; break;
    case Kind::GroupBox: t = "-- " + label + " --"; break;
    case Kind::EntryField: t = "[" + markedField(v) + "]"; break;
    case Kind::PushButton: t = "< " + label + " >"; break;
    case Kind::CheckBox: t = (v.checkState == 1 ? "[x] " : v.checkState == 2 ? "[-] " : "[ ] ") + label; break;
    case Kind::RadioButton: t = (v.checkState ? "(*) " : "( ) ") + label; break;
    case Kind::Menu: {
        for (const auto &item : v.children)
            if (!item.text.empty()) t += (t.empty() ? "" : " | ") + stripMnemonic(item.text);
        t = "{" + t + "}";
        break;
    }
    default: t = label; break;
    }
    if (!t.empty() && !v.enabled) t += " (disabled)";
    return t;
}

void drawRow(const std::vector<const WindowView *> &row, int indent, std::vector<std::string> &out) {
    std::string line(static_cast<size_t>(indent), ' ');
    bool any = false;
    for (const WindowView *v : row) {
        std::string t = token(*v);
        if (t.empty() && !v->focused) continue;
        if (any) line += "  ";
        if (v->focused) {
            if (!line.empty() && line.back() == ' ') line.back() = '>';
            else line += '>';
        }
        line += t;
        any = true;
    }
    if (any) out.push_back(line);
}

void drawContents(const WindowView &v, int indent, std::vector<std::string> &out);

// A list box: the rows it shows, the selected one starred (and marked
// with '>' when the list has the focus), each indented by its level;
// "..." above and below when there are more.
void drawList(const WindowView &v, int indent, std::vector<std::string> &out) {
    std::string pad(static_cast<size_t>(indent), ' ');
    size_t rows = static_cast<size_t>(std::max(1, v.cy / 8)), selected = std::string::npos;
    for (const ItemView &item : v.items)
        if (item.selected) selected = item.id;
    size_t start = selected != std::string::npos && selected >= rows ? selected - rows + 1 : 0;
    start = std::max(start, v.firstItem);
    size_t end = std::min(v.firstItem + v.items.size(), start + rows);
    if (start > 0) out.push_back(pad + "  ...");
    for (size_t i = start; i < end; ++i) {
        const ItemView &item = v.items[i - v.firstItem];
        std::string line = pad + (item.selected ? "* " : "  ") + std::string(static_cast<size_t>(item.level) * 2, ' ') +
                           item.text;
        if (item.selected && v.focused && !pad.empty()) line[pad.size() - 1] = '>';
        out.push_back(line);
    }
    if (end < v.itemCount) out.push_back(pad + "  ...");
}

void drawBlock(const WindowView &v, int indent, std::vector<std::string> &out) {
    std::string pad(static_cast<size_t>(indent), ' ');
    if (v.kind == Kind::ListBox) {
        drawList(v, indent, out);
        return;
    }
    if (v.kind == Kind::Notebook) {
        // The tab row has the focus: marked as a control is.
        std::string tabs = pad + "Tabs:";
        if (v.focused) tabs = (pad.empty() ? "" : pad.substr(1)) + ">Tabs:";
        const WindowView *top = nullptr;
        for (const auto &p : v.children) {
            std::string label = stripMnemonic(p.tab);
            tabs += p.topPage ? " [" + label + "]" : " " + label;
            if (p.topPage) top = &p;
        }
        out.push_back(tabs);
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
        std::stable_sort(row.begin(), row.end(),
                         [](const WindowView *a, const WindowView *b) { return a->x < b->x; });
        std::vector<const WindowView *> plain;
        std::vector<const WindowView *> blocks;
        for (const WindowView *c : row) (isContainer(*c) ? blocks : plain).push_back(c);
        drawRow(plain, indent, out);
        for (const WindowView *b : blocks) drawBlock(*b, indent, out);
    }
}

}  // namespace

std::vector<std::string> drawWindow(const WindowView &view) {
    std::vector<std::string> out;
    out.push_back(view.titleBar ? "== " + stripMnemonic(view.text) + " ==" : "==");
    if (view.kind == Kind::Notebook) drawBlock(view, 2, out);
    else drawContents(view, 2, out);
    return out;
}

// The box as laid out: its text lines, its buttons (the focused one
// marked when there are several), and the keys that answer it.
std::vector<std::string> drawMessageBox(const MessageBoxView &box) {
    std::vector<std::string> out{"== " + box.title + " =="};
    std::vector<const WindowView *> buttons;
    for (const WindowView &c : box.window.children) {
        if (c.kind == Kind::Static) out.push_back("  " + c.text);
        if (c.kind == Kind::PushButton) buttons.push_back(&c);
    }
    std::string row = " ";
    for (const WindowView *b : buttons) {
        row += buttons.size() > 1 && b->focused ? ">" : " ";
        row += "< " + stripMnemonic(b->text) + " > ";
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out.push_back(row);
    switch (box.style & 0x000Fu) {
    case MB_OKCANCEL: out.push_back("  Tab moves; Enter or Space presses the marked button, Escape: Cancel"); break;
    case MB_YESNO: out.push_back("  Y: Yes, N or Escape: No; Tab moves, Enter or Space presses the marked one"); break;
    case MB_YESNOCANCEL: out.push_back("  Y: Yes, N: No, Escape: Cancel; Tab moves, Enter or Space presses the marked one"); break;
    default: out.push_back("  Enter, Space or Escape closes it"); break;
    }
    return out;
}

std::string escapeControls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    char esc[8];
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto b = static_cast<unsigned char>(utf8[i]);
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
