// codepage.h: conversions between the platform's code-page texts and UTF-8,
// for the parts that face a UTF-8 terminal or file, and the process's code
// page.
#pragma once

#include <string>
#include <string_view>

#include "pmtypes.h"

namespace nls {

// The process's code page: 437 when WORKPLACE_CODEPAGE says so, else 850.
// Read anew on each call.
ULONG processCodepage();

// A code-page text as UTF-8.  Code page 0 is the process's.  Bytes without a
// character in the code page (every byte above 0x7F when the platform does
// not know the code page) become '?'.
std::string toUtf8(std::string_view cpText, ULONG codepage);

// A UTF-8 text in a code page.  Code page 0 is the process's.  Characters
// that the code page lacks become '?', and so does each malformed sequence
// (one '?' for the longest start of a well-formed sequence, or for a stray
// byte).
std::string fromUtf8(std::string_view utf8, ULONG codepage);

// The same, for texts that must arrive exactly as given: the converted text
// is appended to out, and false (out as it was) when the text is not
// well-formed UTF-8 or holds a character that the code page lacks.  Nothing
// is copied on the way, so a secret lands only in out (whose room the caller
// makes up front).
bool fromUtf8Exact(std::string_view utf8, ULONG codepage, std::string &out);

// True when the text is well-formed UTF-8: no stray or missing byte, no
// overlong form, surrogate or code point past U+10FFFF.
bool wellFormedUtf8(std::string_view utf8);

} // namespace nls
