// cptext.cpp: code-page text to and from UTF-8 for the front ends, in the
// process's code page, through the platform's code-page tables.
#include "pm/cptext.h"
#include "nls/codepage.h"

namespace pm::detail {

std::string toUtf8(std::string_view cpText) { return nls::toUtf8(cpText, 0); }

std::string fromUtf8(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = std::min(utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        std::string_view ch = utf8.substr(i, n);
        i += n;
        std::string cp = nls::fromUtf8(ch, 0);
        if (cp == "?" && ch != "?") continue;   // not in the code page
        out += cp;
    }
    return out;
}

}  // namespace pm::detail
