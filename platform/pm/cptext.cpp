// cptext.cpp: code-page text to and from UTF-8 for the front ends, through
// the C library's character set conversion.  ASCII passes unchanged without
// a converter; without one, other bytes become '?' on the way out and are
// dropped on the way in.
#include "pm/cptext.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace pm::detail {
namespace {

bool ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

const char *charsetOf(ULONG cp) { return cp == 437 ? "CP437" : "CP850"; }

// One conversion through a fresh descriptor; bytes that do not convert are
// skipped one character at a time.
std::string convert(std::string_view in, const char *to, const char *from, bool fromIsUtf8,
                    const char *substitute) {
    iconv_t cd = iconv_open(to, from);
    std::string out;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (unsigned char c : in)
            if (c < 0x80) out.push_back(static_cast<char>(c));
            else if (substitute && (!fromIsUtf8 || (c & 0xC0) != 0x80)) out += substitute;
        return out;
    }
    std::string src(in);
    char *ip = src.data();
    size_t il = src.size();
    char buf[256];
    while (il > 0) {
        char *op = buf;
        size_t ol = sizeof buf;
        size_t rc = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, static_cast<size_t>(op - buf));
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // Skip one malformed or unmappable character.
        size_t skip = 1;
        if (fromIsUtf8)
            while (skip < il && (static_cast<unsigned char>(ip[skip]) & 0xC0) == 0x80) ++skip;
        if (substitute) out += substitute;
        ip += skip;
        il -= skip;
    }
    iconv_close(cd);
    return out;
}

}  // namespace

ULONG processCodepage() {
    const char *v = std::getenv("WORKPLACE_CODEPAGE");
    return v && std::strcmp(v, "437") == 0 ? 437 : 850;
}

std::string toUtf8(std::string_view cpText) {
    if (ascii(cpText)) return std::string(cpText);
    return convert(cpText, "UTF-8", charsetOf(processCodepage()), false, "?");
}

std::string fromUtf8(std::string_view utf8) {
    if (ascii(utf8)) return std::string(utf8);
    return convert(utf8, charsetOf(processCodepage()), "UTF-8", true, nullptr);
}

}  // namespace pm::detail
