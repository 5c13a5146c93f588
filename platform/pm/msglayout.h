// msglayout.h: how a message box is laid out, in dialog units: a character
// is 4 units across and a line 8 high; the text wraps at word ends to at
// most kMaxLineChars characters a line (a longer word is cut); the box is
// as wide as its widest line, its title or its row of buttons, whichever
// is widest, and the button row lies inside the frame at its foot,
// centred.  Sizes are of the box's client area (the title bar is the
// frame's own); positions have their origin at the lower left.
#pragma once

#include "pmtypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace pm::detail {

constexpr int kCharCx = 4, kLineCy = 8;
constexpr size_t kMaxLineChars = 60;

struct BoxButton {
    ULONG id;           // MBID_*
    const char *text;   // with its mnemonic mark
    int x, y, cx, cy;
    bool isDefault;
};

struct BoxLine {
    std::string text;   // code-page text
    int x, y, cx, cy;
};

struct BoxPlan {
    int cx = 0, cy = 0;
    std::vector<BoxLine> lines;
    std::vector<BoxButton> buttons;
    ULONG cancelAnswer = 0;   // what Escape, closing and the end of input answer
};

// The text's lines: its own line breaks, then wrapped.
std::vector<std::string> wrapText(std::string_view text, size_t width);
BoxPlan layoutMessageBox(std::string_view title, std::string_view text, ULONG style);

}  // namespace pm::detail
