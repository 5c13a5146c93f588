// cptables.h: the code pages the platform knows.  For each, the Unicode
// character of every byte and the byte's upper-case form within the same
// code page.  The tables themselves (cptables.cpp) are written by cpgen.
#pragma once

#include <array>

#include "pmtypes.h"

namespace nls {

// The character of a byte that has none in its code page.
inline constexpr char16_t kNoCharacter = 0xFFFF;

struct CodepageTable {
    ULONG id;
    std::array<char16_t, 256> unicode;   // character of each byte
    std::array<BYTE, 256> upper;         // upper-case byte of each byte
};

extern const CodepageTable kCodepage850;
extern const CodepageTable kCodepage437;

// The table of a code page; nullptr for one the platform does not know.
const CodepageTable *findCodepage(ULONG id);

} // namespace nls
