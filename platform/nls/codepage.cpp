// codepage.cpp: finding a code page's table, the process's code page, and
// the conversions between code-page texts and UTF-8.
#include "nls/codepage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include "nls/cptables.h"

namespace nls {
namespace {

const CodepageTable *const kTables[] = {&kCodepage850, &kCodepage437};

// A code page's bytes ordered by character, for the way back from UTF-8.
struct ReverseEntry {
    char16_t ch;
    BYTE byte;
};
using ReverseMap = std::array<ReverseEntry, 256>;

ReverseMap makeReverse(const CodepageTable &table)
{
    ReverseMap map{};
    for (unsigned b = 0; b < 256; ++b)
        map[b] = {table.unicode[b], (BYTE)b};
    std::sort(map.begin(), map.end(), [](const ReverseEntry &x, const ReverseEntry &y) {
        return x.ch != y.ch ? x.ch < y.ch : x.byte < y.byte;
    });
    return map;
}

const ReverseMap &reverseOf(const CodepageTable &table)
{
    static const auto maps = [] {
        std::array<ReverseMap, std::size(kTables)> all{};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = makeReverse(*kTables[i]);
        return all;
    }();
    size_t i = 0;
    while (kTables[i] != &table)
        ++i;
    return maps[i];
}

// The byte of a character in a code page, if the code page has it.
std::optional<BYTE> byteOf(const CodepageTable *table, char32_t ch)
{
    if (table == nullptr)
        return ch < 0x80 ? std::optional<BYTE>((BYTE)ch) : std::nullopt;
    if (ch >= kNoCharacter)
        return std::nullopt;
    const ReverseMap &map = reverseOf(*table);
    auto it = std::lower_bound(map.begin(), map.end(), (char16_t)ch,
                               [](const ReverseEntry &e, char16_t c) { return e.ch < c; });
    if (it == map.end() || it->ch != ch)
        return std::nullopt;
    return it->byte;
}

void appendUtf8(std::string &out, char32_t ch)
{
    if (ch < 0x80) {
        out += (char)ch;
    } else if (ch < 0x800) {
        out += (char)(0xC0 | ch >> 6);
        out += (char)(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += (char)(0xE0 | ch >> 12);
        out += (char)(0x80 | (ch >> 6 & 0x3F));
        out += (char)(0x80 | (ch & 0x3F));
    } else {
        out += (char)(0xF0 | ch >> 18);
        out += (char)(0x80 | (ch >> 12 & 0x3F));
        out += (char)(0x80 | (ch >> 6 & 0x3F));
        out += (char)(0x80 | (ch & 0x3F));
    }
}

// One character at the front of a UTF-8 text: the bytes it takes and the
// character, or no character for a malformed sequence, whose length is that
// of its longest well-formed start (at least one byte).
struct Decoded {
    size_t length;
    std::optional<char32_t> ch;
};

Decoded decodeUtf8(std::string_view text)
{
    BYTE lead = (BYTE)text[0];
    if (lead < 0x80)
        return {1, lead};

    size_t follow;
    char32_t ch;
    BYTE lo = 0x80, hi = 0xBF;   // range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
        ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2;
        ch = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;   // no overlong forms
        if (lead == 0xED)
            hi = 0x9F;   // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3;
        ch = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;   // nothing above U+10FFFF
    } else {
        return {1, std::nullopt};
    }

    for (size_t i = 1; i <= follow; ++i) {
        if (i >= text.size() || (BYTE)text[i] < lo || (BYTE)text[i] > hi)
            return {i, std::nullopt};
        ch = ch << 6 | ((BYTE)text[i] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return {follow + 1, ch};
}

const CodepageTable *tableFor(ULONG codepage)
{
    return findCodepage(codepage == 0 ? processCodepage() : codepage);
}

} // namespace

const CodepageTable *findCodepage(ULONG id)
{
    for (const CodepageTable *table : kTables)
        if (table->id == id)
            return table;
    return nullptr;
}

ULONG processCodepage()
{
    const char *value = std::getenv("WORKPLACE_CODEPAGE");
    if (value != nullptr && std::string_view(value) == "437")
        return 437;
    return 850;
}

std::string toUtf8(std::string_view cpText, ULONG codepage)
{
    const CodepageTable *table = tableFor(codepage);
    std::string out;
    out.reserve(cpText.size());
    for (char c : cpText) {
        BYTE b = (BYTE)c;
        char32_t ch = table != nullptr ? table->unicode[b] : b < 0x80 ? b : kNoCharacter;
        appendUtf8(out, ch == kNoCharacter ? U'?' : ch);
    }
    return out;
}

std::string fromUtf8(std::string_view utf8, ULONG codepage)
{
    const CodepageTable *table = tableFor(codepage);
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        Decoded d = decodeUtf8(utf8);
        std::optional<BYTE> b = d.ch ? byteOf(table, *d.ch) : std::nullopt;
        out += b ? (char)*b : '?';
        utf8.remove_prefix(d.length);
    }
    return out;
}

bool fromUtf8Exact(std::string_view utf8, ULONG codepage, std::string &out)
{
    const CodepageTable *table = tableFor(codepage);
    const size_t start = out.size();
    while (!utf8.empty()) {
        Decoded d = decodeUtf8(utf8);
        std::optional<BYTE> b = d.ch ? byteOf(table, *d.ch) : std::nullopt;
        if (!b) {
            // What was appended goes without a trace.
            explicit_bzero(out.data() + start, out.size() - start);
            out.resize(start);
            return false;
        }
        out += (char)*b;
        utf8.remove_prefix(d.length);
    }
    return true;
}

bool wellFormedUtf8(std::string_view utf8)
{
    while (!utf8.empty()) {
        Decoded d = decodeUtf8(utf8);
        if (!d.ch)
            return false;
        utf8.remove_prefix(d.length);
    }
    return true;
}

} // namespace nls
