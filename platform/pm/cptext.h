// cptext.h: the code-page conversion at the front-end boundary.  Windows
// hold text in the process code page; front ends speak UTF-8.
#pragma once

#include "pmtypes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pm::detail {

// The byte count of the UTF-8 sequence a lead byte starts (1 for ASCII and
// for a stray continuation byte).
inline size_t utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

std::string toUtf8(std::string_view cpText);
// The code-page byte of one typed character (UTF-8); false when the code
// page cannot hold it: such a key is refused, never turned into another
// character.
bool characterOf(std::string_view utf8, unsigned char &ch);

}  // namespace pm::detail
