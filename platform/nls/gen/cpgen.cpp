// cpgen: writes the platform's code page tables (cptables.cpp) from the code
// pages themselves, as the host's character conversion knows them, so that
// the tables follow the code pages and the build needs no conversion modules.
//
//   cpgen [OUTPUT]      writes to OUTPUT, or to standard output
//
// Exit status: 0 written, 77 the host lacks a code page or a UTF-8 locale
// (a check that compares the tables then skips), 1 any other failure.
#include <iconv.h>
#include <clocale>
#include <cstdio>
#include <cwctype>

#include <array>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr int kExitSkip = 77;
constexpr char16_t kNoCharacter = 0xFFFF;

struct Codepage {
    unsigned id;
    const char *hostName;   // name of the code page in the host's conversion
};

constexpr Codepage kCodepages[] = {{850, "CP850"}, {437, "CP437"}};

using UnicodeMap = std::array<char16_t, 256>;
using UpperMap = std::array<unsigned char, 256>;

// The character of every byte; kNoCharacter where the code page has none.
std::optional<UnicodeMap> readCodepage(const char *hostName)
{
    iconv_t cd = iconv_open("UTF-32LE", hostName);
    if (cd == (iconv_t)-1)
        return std::nullopt;
    UnicodeMap map{};
    for (unsigned b = 0; b < 256; ++b) {
        char in = (char)b;
        unsigned char out[4] = {};
        char *pin = &in, *pout = (char *)out;
        size_t cin = 1, cout = sizeof(out);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char32_t ch = kNoCharacter;
        if (iconv(cd, &pin, &cin, &pout, &cout) != (size_t)-1 && cout == 0)
            ch = out[0] | out[1] << 8 | out[2] << 16 | (char32_t)out[3] << 24;
        map[b] = ch <= 0xFFFF ? (char16_t)ch : kNoCharacter;
    }
    iconv_close(cd);
    return map;
}

// Each byte's upper-case byte: the byte of the character's upper case when
// the code page has that character, else the byte itself.
UpperMap upperOf(const UnicodeMap &map)
{
    UpperMap upper{};
    for (unsigned b = 0; b < 256; ++b) {
        upper[b] = (unsigned char)b;
        if (map[b] == kNoCharacter)
            continue;
        wint_t up = std::towupper(map[b]);
        if (up == map[b])
            continue;
        for (unsigned u = 0; u < 256; ++u) {
            if (map[u] == up) {
                upper[b] = (unsigned char)u;
                break;
            }
        }
    }
    return upper;
}

void writeTable(std::ostream &out, unsigned id, const UnicodeMap &map, const UpperMap &upper)
{
    char cell[16];
    out << "const CodepageTable kCodepage" << id << " = {\n    " << id << ",\n    {{";
    for (unsigned b = 0; b < 256; ++b) {
        std::snprintf(cell, sizeof(cell), "0x%04X,", (unsigned)map[b]);
        out << (b % 8 == 0 ? "\n        " : " ") << cell;
    }
    out << "\n    }},\n    {{";
    for (unsigned b = 0; b < 256; ++b) {
        std::snprintf(cell, sizeof(cell), "0x%02X,", (unsigned)upper[b]);
        out << (b % 8 == 0 ? "\n        " : " ") << cell;
    }
    out << "\n    }},\n};\n";
}

bool setUtf8Locale()
{
    for (const char *name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) != nullptr)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2) {
        std::cerr << "usage: cpgen [OUTPUT]\n";
        return 1;
    }
    if (!setUtf8Locale()) {
        std::cerr << "cpgen: no UTF-8 locale for the upper-case rules\n";
        return kExitSkip;
    }

    std::ostringstream text;
    text << "// cptables.cpp: the character of every byte and its upper-case byte, for\n"
            "// each code page of the platform.  Written by cpgen from the code pages\n"
            "// themselves; regenerate rather than edit.\n"
            "#include \"nls/cptables.h\"\n\n"
            "namespace nls {\n";
    for (const Codepage &cp : kCodepages) {
        std::optional<UnicodeMap> map = readCodepage(cp.hostName);
        if (!map) {
            std::cerr << "cpgen: the host does not convert " << cp.hostName << "\n";
            return kExitSkip;
        }
        text << "\n";
        writeTable(text, cp.id, *map, upperOf(*map));
    }
    text << "\n} // namespace nls\n";

    if (argc == 1) {
        std::cout << text.str();
        return std::cout.flush() ? 0 : 1;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << text.str();
    file.close();
    if (!file) {
        std::cerr << "cpgen: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
