// mle.cpp: the multi-line entry field: text of many lines, held as UTF-8
// (never the code page: a text file's every character stays as it was),
// at most its text limit in bytes, with a caret, a selection, the lines
// and columns it shows and a changed flag.  Unlike the single-line entry
// field, it takes a typed character as the front end's UTF-8 (the key
// layer hands it whole, input.cpp), so no code page stands between.
//
// Keys: the arrows, Home and End (with Ctrl the text's ends), PageUp and
// PageDown (a view's height of lines) move the caret, with Shift they
// select; Backspace and Delete take the selection or one character; Enter
// and Tab go in as a line break and a tab; Ctrl+A selects all, Ctrl+C and
// Ctrl+X copy and cut the selection out to the front end; every other key
// goes on to the owner (a view's Ctrl+S).  A press puts the caret where
// it lands, a drag selects, a double click selects the word.  The caret is
// kept in the lines and columns shown after every key; the wheel and the
// front end's scrolling move the lines shown alone.
//
// What goes in is judged whole: a typed character or a paste that would
// take the text past its limit, that is not well-formed UTF-8, or that
// holds a control character (but a line break or a tab), is refused,
// nothing of it taken, with the alarm, and the owner told MLN_OVERFLOW.  A paste's line ends are made "\n".
#include "nls/codepage.h"
#include "pm/cptext.h"
#include "pm/window.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pm::detail {
namespace {

enum class Edit { NotMine, Taken, Changed, Refused, Copy, Cut };

constexpr int kRowCy = 8, kColumnCx = 4;   // dialog units a line, a character
constexpr int kWheelLines = 3;

bool isLead(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

size_t selFirst(const Window &w) { return std::min(w.caret, w.anchor); }
size_t selLast(const Window &w) { return std::max(w.caret, w.anchor); }

size_t snap(const std::string &t, size_t at) {
    at = std::min(at, t.size());
    while (at > 0 && at < t.size() && !isLead(t[at])) --at;
    return at;
}
size_t before(const std::string &t, size_t at) {
    if (at == 0) return 0;
    do --at;
    while (at > 0 && !isLead(t[at]));
    return at;
}
size_t after(const std::string &t, size_t at) {
    if (at >= t.size()) return t.size();
    do ++at;
    while (at < t.size() && !isLead(t[at]));
    return at;
}

size_t lineStart(const std::string &t, size_t at) {
    size_t nl = at == 0 ? std::string::npos : t.rfind('\n', at - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}
size_t lineEnd(const std::string &t, size_t at) {
    size_t nl = t.find('\n', at);
    return nl == std::string::npos ? t.size() : nl;
}
size_t lineNumber(const std::string &t, size_t at) {
    return static_cast<size_t>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}
size_t lineCount(const std::string &t) { return lineNumber(t, t.size()) + 1; }
// The start of line `n` (the last one when there are fewer).
size_t startOfLine(const std::string &t, size_t n) {
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t nl = t.find('\n', at);
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return at;
}
size_t columnOf(const std::string &t, size_t at) {
    size_t from = lineStart(t, at), col = 0;
    for (size_t i = from; i < at; ++i) col += isLead(t[i]) ? 1 : 0;
    return col;
}
// The offset `col` characters into the line that starts at `from`, or its end.
size_t atColumn(const std::string &t, size_t from, size_t col) {
    size_t end = lineEnd(t, from), at = from;
    for (size_t i = 0; i < col && at < end; ++i) at = after(t, at);
    return std::min(at, end);
}

int rowsOf(const Window &w) { return std::max(1, (w.mle->rows ? w.mle->rows : w.cy / kRowCy)); }
int colsOf(const Window &w) { return std::max(1, (w.mle->cols ? w.mle->cols : w.cx / kColumnCx)); }

void clampTop(Window &w) {
    size_t lines = lineCount(w.text), rows = static_cast<size_t>(rowsOf(w));
    w.mle->top = std::min(w.mle->top, lines > rows ? lines - rows : 0);
}

void keepCaretInView(Window &w) {
    MleData &m = *w.mle;
    size_t line = lineNumber(w.text, w.caret), col = columnOf(w.text, w.caret);
    size_t rows = static_cast<size_t>(rowsOf(w)), cols = static_cast<size_t>(colsOf(w));
    if (line < m.top) m.top = line;
    if (line >= m.top + rows) m.top = line - rows + 1;
    if (col < m.left) m.left = col;
    if (col >= m.left + cols) m.left = col - cols + 1;
    clampTop(w);
}

void moveTo(Window &w, size_t to, bool extend) {
    w.caret = to;
    if (!extend) w.anchor = to;
}

// Up or down `by` lines, aiming at the column the caret had when it
// started going up or down.
void moveLines(Window &w, long by, bool extend) {
    MleData &m = *w.mle;
    if (!m.goalSet) m.goal = columnOf(w.text, w.caret), m.goalSet = true;
    long line = static_cast<long>(lineNumber(w.text, w.caret));
    long last = static_cast<long>(lineCount(w.text)) - 1;
    long to = std::clamp(line + by, 0L, last);
    if (to == line && by < 0) return moveTo(w, lineStart(w.text, w.caret), extend);
    if (to == line && by > 0) return moveTo(w, lineEnd(w.text, w.caret), extend);
    moveTo(w, atColumn(w.text, startOfLine(w.text, static_cast<size_t>(to)), m.goal), extend);
}

// Puts `bytes` in place of the selection, or refuses it whole.
Edit replaceSelection(Window &w, std::string_view bytes) {
    size_t first = selFirst(w), n = selLast(w) - first;
    if (w.text.size() - n + bytes.size() > w.textLimit) return Edit::Refused;
    if (n == 0 && bytes.empty()) return Edit::Taken;
    w.text.replace(first, n, bytes);
    w.caret = w.anchor = first + bytes.size();
    w.changed = true;
    return Edit::Changed;
}

Edit erase(Window &w, bool forward) {
    if (w.caret == w.anchor) {
        if (forward) w.caret = after(w.text, w.caret);
        else w.caret = before(w.text, w.caret);
    }
    return replaceSelection(w, {});
}

bool wordChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_';
}

void selectWord(Window &w, size_t at) {
    size_t from = at, to = at;
    while (from > 0 && wordChar(w.text[from - 1])) --from;
    while (to < w.text.size() && wordChar(w.text[to])) ++to;
    if (from == to) to = after(w.text, to);
    w.anchor = snap(w.text, from);
    w.caret = snap(w.text, to);
}

// Text from the front end made the field's: line ends as "\n", and false
// for what may not go in (a control character, bytes that are not UTF-8).
bool acceptable(std::string_view in, std::string &out) {
    out.clear();
    if (!nls::wellFormedUtf8(in)) return false;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        auto c = static_cast<unsigned char>(in[i]);
        size_t n = utf8Length(c);
        if (c == '\r') {
            out.push_back('\n');
            i += (i + 1 < in.size() && in[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return false;
        out.append(in.substr(i, n));
        i += n;
    }
    return true;
}

Edit insert(Window &w, std::string_view utf8) {
    if (w.style & MLS_READONLY) return Edit::Taken;
    std::string bytes;
    if (!acceptable(utf8, bytes)) return Edit::Refused;
    return replaceSelection(w, bytes);
}

Edit key(Window &w, USHORT fs, USHORT ch, USHORT vk) {
    if (fs & KC_INVALIDCHAR) return Edit::Refused;
    bool readOnly = (w.style & MLS_READONLY) != 0;
    bool virt = (fs & KC_VIRTUALKEY) != 0, shift = (fs & KC_SHIFT) != 0, ctrl = (fs & KC_CTRL) != 0;
    if (virt && vk != VK_UP && vk != VK_DOWN && vk != VK_PAGEUP && vk != VK_PAGEDOWN) w.mle->goalSet = false;
    if (virt) {
        long page = rowsOf(w);
        switch (vk) {
        case VK_LEFT:
            moveTo(w, !shift && w.caret != w.anchor ? selFirst(w) : before(w.text, w.caret), shift);
            return Edit::Taken;
        case VK_RIGHT:
            moveTo(w, !shift && w.caret != w.anchor ? selLast(w) : after(w.text, w.caret), shift);
            return Edit::Taken;
        case VK_UP: moveLines(w, -1, shift); return Edit::Taken;
        case VK_DOWN: moveLines(w, 1, shift); return Edit::Taken;
        case VK_PAGEUP:
            w.mle->top -= std::min(w.mle->top, static_cast<size_t>(page));
            moveLines(w, -page, shift);
            return Edit::Taken;
        case VK_PAGEDOWN:
            w.mle->top += static_cast<size_t>(page);
            clampTop(w);
            moveLines(w, page, shift);
            return Edit::Taken;
        case VK_HOME: moveTo(w, ctrl ? 0 : lineStart(w.text, w.caret), shift); return Edit::Taken;
        case VK_END: moveTo(w, ctrl ? w.text.size() : lineEnd(w.text, w.caret), shift); return Edit::Taken;
        case VK_BACKSPACE:
        case VK_DELETE: return readOnly ? Edit::Taken : erase(w, vk == VK_DELETE);
        case VK_NEWLINE:
        case VK_ENTER: return ctrl ? Edit::NotMine : insert(w, "\n");
        case VK_TAB: return ctrl || shift ? Edit::NotMine : insert(w, "\t");
        case VK_SPACE: return ctrl ? Edit::NotMine : insert(w, " ");
        default: return Edit::NotMine;
        }
    }
    if (!(fs & KC_CHAR)) return Edit::NotMine;
    if (ctrl) {
        switch (ch | 0x20) {
        case 'a': moveTo(w, 0, false), moveTo(w, w.text.size(), true); return Edit::Taken;
        case 'c': return w.caret != w.anchor ? Edit::Copy : Edit::Taken;
        case 'x': return readOnly ? Edit::Refused : (w.caret != w.anchor ? Edit::Cut : Edit::Taken);
        default: return Edit::NotMine;
        }
    }
    if (fs & KC_ALT) return Edit::NotMine;
    if (ch < 0x20 || ch == 0x7F || ch > 0xFF) return Edit::NotMine;
    char byte = static_cast<char>(ch);
    return insert(w, toUtf8(std::string_view(&byte, 1)));
}

// The offset a pointer at (x, y) of the lines shown points at.
size_t pointed(const Window &w, const Input &in) {
    int viewCy = rowsOf(w) * kRowCy;
    long row = std::max(0, (viewCy - 1 - in.y) / kRowCy);
    size_t line = std::min(w.mle->top + static_cast<size_t>(row), lineCount(w.text) - 1);
    size_t col = w.mle->left + static_cast<size_t>(std::max(0, (in.x + kColumnCx / 2) / kColumnCx));
    return atColumn(w.text, startOfLine(w.text, line), col);
}

Edit pointer(Window &w, const Input &in) {
    MleData &m = *w.mle;
    switch (in.key) {
    case Key::Char:
        if (in.modifiers & (kCtrl | kAlt)) return Edit::NotMine;
        return insert(w, in.text);
    case Key::Paste:
        if (w.style & MLS_READONLY) return Edit::Refused;
        return insert(w, in.text);
    case Key::PointerDown:
        m.goalSet = false;
        moveTo(w, pointed(w, in), (in.modifiers & kShift) != 0);
        m.dragging = true;
        return Edit::Taken;
    case Key::PointerMove:
        if (m.dragging) moveTo(w, pointed(w, in), true);
        return Edit::Taken;
    case Key::PointerUp:
    case Key::PointerCancel:
        m.dragging = false;
        return Edit::Taken;
    case Key::PointerDouble:
        m.dragging = false;
        selectWord(w, pointed(w, in));
        return Edit::Taken;
    case Key::Wheel: {
        long to = static_cast<long>(m.top) + static_cast<long>(in.y) * kWheelLines;
        m.top = static_cast<size_t>(std::max(0L, to));
        clampTop(w);
        return Edit::NotMine;   // the view alone moved: the caret may leave it
    }
    case Key::Scrolled:
        m.top = static_cast<size_t>(std::max(0, in.y / kRowCy));
        clampTop(w);
        return Edit::NotMine;
    case Key::Sized:
        m.cols = std::max(0, in.x / kColumnCx);
        m.rows = std::max(0, in.y / kRowCy);
        return Edit::Taken;
    default:
        return Edit::NotMine;
    }
}

struct After {
    Edit edit = Edit::NotMine;
    HWND owner = NULLHANDLE;
    ULONG id = 0;
    std::string copied;
};

// Under the table's lock: what an edit leaves to do once it is let go.
After settle(Window &w, Edit e, bool keepInView) {
    After a{e, notifyTarget(w), w.id, {}};
    if (e == Edit::Copy || e == Edit::Cut) {
        a.copied = w.text.substr(selFirst(w), selLast(w) - selFirst(w));
        if (e == Edit::Cut) a.edit = replaceSelection(w, {}) == Edit::Changed ? Edit::Cut : Edit::Copy;
    }
    if (keepInView) keepCaretInView(w);
    return a;
}

// The alarm, the front end's clipboard and the owner's notices are reached
// with the table let go.
void carryOut(const After &a) {
    if (!a.copied.empty()) frontEnd()->copyText(a.copied);
    if (a.edit == Edit::Refused) {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        if (a.owner) WinSendMsg(a.owner, WM_CONTROL, MPFROM2SHORT(a.id, MLN_OVERFLOW), MPVOID);
    }
    if ((a.edit == Edit::Changed || a.edit == Edit::Cut) && a.owner)
        WinSendMsg(a.owner, WM_CONTROL, MPFROM2SHORT(a.id, MLN_CHANGE), MPVOID);
}

}  // namespace

void storeMleText(Window &w, std::string_view text) {
    if (text.size() > w.textLimit) text = text.substr(0, w.textLimit);
    wipeText(w.text);
    w.text.assign(text);
    w.text.resize(snap(w.text, w.text.size()));
    w.caret = w.anchor = 0;
    w.changed = false;
    if (w.mle) w.mle->top = w.mle->left = 0, w.mle->goalSet = false;
}

void mleView(const Window &w, WindowView &v) {
    const MleData &m = *w.mle;
    const std::string &t = w.text;
    v.rows = rowsOf(w);
    v.cols = colsOf(w);
    v.lineCount = lineCount(t);
    v.firstLine = std::min(m.top, v.lineCount - 1);
    v.firstColumn = m.left;
    v.changed = w.changed;
    size_t caret = snap(t, w.caret), first = snap(t, selFirst(w)), last = snap(t, selLast(w));
    v.caretLine = lineNumber(t, caret), v.caretColumn = columnOf(t, caret);
    v.selFromLine = lineNumber(t, first), v.selFromColumn = columnOf(t, first);
    v.selToLine = lineNumber(t, last), v.selToColumn = columnOf(t, last);
    size_t at = startOfLine(t, v.firstLine);
    for (int row = 0; row < v.rows && at <= t.size(); ++row) {
        size_t end = lineEnd(t, at);
        size_t from = atColumn(t, at, m.left), to = atColumn(t, at, m.left + static_cast<size_t>(v.cols));
        v.lines.emplace_back(t, from, to - from);
        if (end >= t.size()) break;
        at = end + 1;
    }
}

MRESULT mleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    After a;
    {
        Guard g(tableMutex());
        Window *w = find(hwnd);
        if (!w || !w->mle) return WinDefWindowProc(hwnd, msg, mp1, mp2);
        w->caret = snap(w->text, w->caret);
        w->anchor = snap(w->text, w->anchor);
        switch (msg) {
        case WM_CHAR: {
            USHORT fs = SHORT1FROMMP(mp1);
            if ((fs & KC_KEYUP) || !enabledChain(hwnd)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            a = settle(*w, key(*w, fs, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)), true);
            break;
        }
        case kInputMsg: {
            const auto *in = static_cast<const Input *>(PVOIDFROMMP(mp1));
            if (!in || !enabledChain(hwnd)) return MRFROMLONG(FALSE);
            Edit e = pointer(*w, *in);
            bool viewOnly = in->key == Key::Wheel || in->key == Key::Scrolled;
            a = settle(*w, e, !viewOnly);
            if (viewOnly) return MRFROMLONG(TRUE);
            break;
        }
        case MLM_SETTEXTLIMIT: {
            w->textLimit = LONGFROMMP(mp1);
            if (w->text.size() > w->textLimit) {
                w->text.resize(snap(w->text, w->textLimit));
                w->caret = std::min(w->caret, w->text.size());
                w->anchor = std::min(w->anchor, w->text.size());
                w->changed = true;
            }
            return MRFROMLONG(TRUE);
        }
        case MLM_QUERYTEXTLIMIT: return MRFROMLONG(w->textLimit);
        case MLM_QUERYCHANGED: return MRFROMLONG(w->changed ? TRUE : FALSE);
        case MLM_SETCHANGED: {
            bool was = w->changed;
            w->changed = LONGFROMMP(mp1) != 0;
            return MRFROMLONG(was ? TRUE : FALSE);
        }
        case MLM_QUERYSEL:
            switch (LONGFROMMP(mp1)) {
            case MLFQS_MINSEL: return MRFROMLONG(selFirst(*w));
            case MLFQS_MAXSEL: return MRFROMLONG(selLast(*w));
            case MLFQS_ANCHORSEL: return MRFROMLONG(w->anchor);
            default: return MRFROMLONG(w->caret);
            }
        case MLM_SETSEL:
            w->anchor = snap(w->text, LONGFROMMP(mp1));
            w->caret = snap(w->text, LONGFROMMP(mp2));
            w->mle->goalSet = false;
            keepCaretInView(*w);
            return MRFROMLONG(TRUE);
        case MLM_QUERYTEXTLENGTH: return MRFROMLONG(w->text.size());
        case MLM_QUERYFIRSTLINE: return MRFROMLONG(w->mle->top);
        case MLM_QUERYLINECOUNT: return MRFROMLONG(lineCount(w->text));
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
    }
    carryOut(a);
    if (a.edit == Edit::NotMine) return msg == WM_CHAR ? WinDefWindowProc(hwnd, msg, mp1, mp2) : MRFROMLONG(FALSE);
    return MRFROMLONG(a.edit == Edit::Refused ? FALSE : TRUE);
}

}  // namespace pm::detail
