// cptext.cpp: code-page text to and from UTF-8 for the front ends, in the
// process's code page, through the platform's code-page tables.
#include "pm/cptext.h"
#include "nls/codepage.h"

#include <cstring>

namespace pm::detail {

std::string toUtf8(std::string_view cpText) { return nls::toUtf8(cpText, 0); }

bool characterOf(std::string_view utf8, unsigned char &ch) {
    std::string cp;
    bool one = nls::fromUtf8Exact(utf8, 0, cp) && cp.size() == 1;
    ch = one ? static_cast<unsigned char>(cp[0]) : 0;
    explicit_bzero(cp.data(), cp.size());   // a key of a password, maybe
    return one;
}

}  // namespace pm::detail
