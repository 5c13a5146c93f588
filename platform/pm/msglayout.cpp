// msglayout.cpp: the layout of a message box (msglayout.h).  The buttons
// follow the style's low four bits: OK; OK and Cancel; Yes and No (No the
// default, and the answer of Escape); Yes, No and Cancel (Yes the default,
// Cancel the answer of Escape).  MB_DEFBUTTON2 makes the second
// button of an OK/Cancel box the default.
#include "pm/msglayout.h"

#include "pmwin.h"

#include <algorithm>

namespace pm::detail {
namespace {

// Plans a message box as plain numbers. layoutMessageBox picks the buttons from the style, has
// wrapText break the text into lines, and takes the widest of text, button row and title as the
// inner width. Only then can it place anything: lines go from the top margin down, buttons from
// left to right in a centred row. The plan depends on the arguments and these constants alone.
constexpr int kMarginX = 8, kMarginTop = 6, kMarginBottom = 6, kGapAboveButtons = 8;
constexpr int kButtonCy = 14, kButtonGap = 6, kButtonPad = 16, kLeastButtonCx = 40;
constexpr int kTitlePad = 24;   // room for the title bar's own buttons

int textWidth(size_t chars) { return static_cast<int>(chars) * kCharCx; }

// A shown length: a mnemonic mark takes no room.
size_t shownChars(std::string_view text) {
    return text.size() - static_cast<size_t>(std::count(text.begin(), text.end(), '~'));
}

// Appends at least one line, an empty one for an empty paragraph, so blank lines in the text
// survive. Runs of spaces shrink to one, as each round skips them before taking a word. The width
// must not be zero, or the cutting loop would never end.
void wrapParagraph(std::string_view text, size_t width, std::vector<std::string> &out) {
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t end = text.find(' ', i);
        std::string_view word = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        i += word.size();
        if (word.empty()) break;
        // A word longer than a line is cut where the line ends.
        while (word.size() > width) {
            if (!line.empty()) out.push_back(std::move(line)), line.clear();
            out.emplace_back(word.substr(0, width));
            word.remove_prefix(width);
        }
        if (word.empty()) continue;
        // The 1 is the joining space: at width 10, "hello" and "world" need 11 and are split. A
        // moved-from string has no certain content, hence the clear.
        if (!line.empty() && line.size() + 1 + word.size() > width) out.push_back(std::move(line)), line.clear();
        if (!line.empty()) line.push_back(' ');
        line.append(word);
    }
    out.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> wrapText(std::string_view text, size_t width) {
    std::vector<std::string> out;
    // Empty text gives no lines at all, which later drops the gap above the buttons.
    if (text.empty() || width == 0) return out;
    while (true) {
        size_t nl = text.find('\n');
        std::string_view para = text.substr(0, nl);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        wrapParagraph(para, width, out);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

BoxPlan layoutMessageBox(std::string_view title, std::string_view text, ULONG style) {
    BoxPlan plan;
    switch (style & 0x000Fu) {
    case MB_OKCANCEL:
        plan.buttons = {{MBID_OK, "OK", 0, 0, 0, 0, !(style & MB_DEFBUTTON2)},
                        {MBID_CANCEL, "Cancel", 0, 0, 0, 0, (style & MB_DEFBUTTON2) != 0}};
        plan.cancelAnswer = MBID_CANCEL;
        break;
    case MB_YESNO:
        plan.buttons = {{MBID_YES, "~Yes", 0, 0, 0, 0, false}, {MBID_NO, "~No", 0, 0, 0, 0, true}};
        plan.cancelAnswer = MBID_NO;
        break;
    case MB_YESNOCANCEL:
        plan.buttons = {{MBID_YES, "~Yes", 0, 0, 0, 0, true}, {MBID_NO, "~No", 0, 0, 0, 0, false},
                        {MBID_CANCEL, "Cancel", 0, 0, 0, 0, false}};
        plan.cancelAnswer = MBID_CANCEL;
        break;
    default:
        plan.buttons = {{MBID_OK, "OK", 0, 0, 0, 0, true}};
        plan.cancelAnswer = MBID_OK;
        break;
    }
    std::vector<std::string> lines = wrapText(text, kMaxLineChars);
    size_t widest = 0;
    for (const auto &l : lines) widest = std::max(widest, l.size());

    int rowCx = 0;
    for (BoxButton &b : plan.buttons) {
        b.cx = std::max(kLeastButtonCx, textWidth(shownChars(b.text)) + kButtonPad);
        b.cy = kButtonCy;
        rowCx += b.cx;
    }
    rowCx += kButtonGap * static_cast<int>(plan.buttons.size() - 1);
    int titleCx = textWidth(std::min(title.size(), kMaxLineChars)) + kTitlePad;
    int inner = std::max({textWidth(widest), rowCx, titleCx});
    plan.cx = inner + 2 * kMarginX;
    int textCy = static_cast<int>(lines.size()) * kLineCy;
    plan.cy = kMarginTop + textCy + (lines.empty() ? 0 : kGapAboveButtons) + kButtonCy + kMarginBottom;

    int y = plan.cy - kMarginTop;
    for (std::string &l : lines) {
        y -= kLineCy;
        plan.lines.push_back(BoxLine{std::move(l), kMarginX, y, inner, kLineCy});
    }
    int x = (plan.cx - rowCx) / 2;
    for (BoxButton &b : plan.buttons) {
        b.x = x, b.y = kMarginBottom;
        x += b.cx + kButtonGap;
    }
    return plan;
}

}  // namespace pm::detail
