// Conversions between code-page texts and UTF-8, and the process's code
// page.
#include <gtest/gtest.h>

#include <string>

#include "nls/codepage.h"
#include "scoped_env.h"

namespace {

// Checks the choice of the process's code page and the conversions in both directions. The
// environment variable selects the page, which then stands in wherever a conversion is asked for
// page 0. Text that exists in the page must survive the round trip, and what cannot be converted
// becomes question marks without ending the conversion.
TEST(Codepage, ProcessCodepageFromTheEnvironment)
{
    // The whole value must name a supported page: "1252" is a number but unsupported, "437x" has a
    // trailing character, and both fall back to 850.
    const struct {
        std::optional<std::string> value;
        ULONG cp;
    } cases[] = {{std::nullopt, 850}, {"437", 437}, {"850", 850}, {"1252", 850}, {"", 850}, {"437x", 850}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedEnv env("WORKPLACE_CODEPAGE", c.value);
        EXPECT_EQ(nls::processCodepage(), c.cp);
    }
}

TEST(Codepage, AccentedTextRoundTrips)
{
    const std::string utf8 = "Ça été très façile: ñandú, Müller, Straße, Æsir, Øre, £5";
    const std::string cp850 = nls::fromUtf8(utf8, 850);
    // Eight characters become eight bytes, one each, although several take two in UTF-8. The
    // literal is split after \x80 because the letter a would otherwise be read as another hex
    // digit.
    EXPECT_EQ(cp850.substr(0, 8), "\x80" "a \x82t\x82 t");
    // The source has no question mark, so one here would mean a lost character.
    EXPECT_EQ(cp850.find('?'), std::string::npos);
    EXPECT_EQ(nls::toUtf8(cp850, 850), utf8);

    const std::string greek = "αßΣµ ü";
    const std::string cp437 = nls::fromUtf8(greek, 437);
    EXPECT_EQ(cp437, "\xE0\xE1\xE4\xE6 \x81");
    EXPECT_EQ(nls::toUtf8(cp437, 437), greek);
}

TEST(Codepage, EveryByteRoundTrips)
{
    for (ULONG cp : {850u, 437u}) {
        std::string all;
        for (int b = 0; b < 256; ++b)
            all += (char)b;
        // Holds only if no two bytes of a page share a character. Byte 0 is included, so lengths
        // must come from the string and not from a terminator.
        EXPECT_EQ(nls::fromUtf8(nls::toUtf8(all, cp), cp), all) << cp;
    }
}

TEST(Codepage, CodepageZeroIsTheProcesses)
{
    ScopedEnv env("WORKPLACE_CODEPAGE", "437");
    // Sigma exists in 437 but not in 850, where it would give "?", so the result proves which page
    // was used.
    EXPECT_EQ(nls::fromUtf8("Σ", 0), "\xE4");
    EXPECT_EQ(nls::toUtf8("\xE4", 0), "Σ");
}

TEST(Codepage, UnmappableAndMalformedBecomeQuestionMarks)
{
    // An unmappable character gives one mark however many bytes it has, and so does a sequence cut
    // short: E2 82 before "b" gives "?b". Overlong forms, surrogates and values above U+10FFFF
    // give one mark per byte, so E0 80 AF gives three.
    const struct {
        const char *what;
        std::string utf8;
        ULONG cp;
        std::string expected;
    } cases[] = {
        {"euro sign", "5 €", 850, "5 ?"},
        {"arrow and CJK", "a→中b", 850, "a??b"},
        {"four-byte character", "x😀y", 850, "x?y"},
        {"sigma outside 437", "Σ", 850, "?"},
        {"a acute outside 437", "á", 437, "\xA0"},
        {"unknown code page keeps ASCII", "aé", 1252, "a?"},
        {"U+FFFF", "\xEF\xBF\xBF", 850, "?"},
        {"lone lead byte", "\xC3", 850, "?"},
        {"cut three-byte sequence", "a\xE2\x82" "b", 850, "a?b"},
        {"stray continuation", "\x80\xBF", 850, "??"},
        {"invalid byte", "\xFF" "a", 850, "?a"},
        {"overlong slash", "\xC0\xAF", 850, "??"},
        {"overlong three-byte", "\xE0\x80\xAF", 850, "???"},
        {"surrogate", "\xED\xA0\x80", 850, "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 850, "????"},
        {"cut four-byte at end", "\xF0\x9F\x98", 850, "?"},
        {"embedded zero", std::string("a\0b", 3), 850, std::string("a\0b", 3)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nls::fromUtf8(c.utf8, c.cp), c.expected);
    }
}

TEST(Codepage, BytesOfAnUnknownCodepageBecomeQuestionMarks)
{
    EXPECT_EQ(nls::toUtf8("ab\x82", 1252), "ab?");
}

} // namespace
