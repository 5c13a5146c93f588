// iconcursor.cpp: the keyboard's way through a view of icons laid out in
// rows: Left and Right one icon, Up and Down one row, Home and End the
// first and the last, stopping at the ends.
#include "pm/frontend.h"

#include <algorithm>

namespace pm {

size_t iconAfterKey(size_t at, size_t count, size_t perRow, Key key) {
    if (count == 0) return 0;
    at = std::min(at, count - 1);
    perRow = std::max<size_t>(perRow, 1);
    switch (key) {
    case Key::Left: return at > 0 ? at - 1 : 0;
    case Key::Right: return std::min(at + 1, count - 1);
    case Key::Up: return at > perRow ? at - perRow : 0;
    case Key::Down: return std::min(at + perRow, count - 1);
    case Key::Home: return 0;
    case Key::End: return count - 1;
    default: return at;
    }
}

}  // namespace pm
