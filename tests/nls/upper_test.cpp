// WinUpper and the anchor block it is given.
#include <gtest/gtest.h>

#include <string>

#include "nls/codepage.h"
#include "pmwin.h"
#include "scoped_env.h"

namespace {

// Covers in-place upper-casing, where the code page decides which bytes are letters and the result
// is the text's length. Page 0 means the process's page, and an unknown page leaves everything but
// ASCII letters alone.
TEST(WinUpper, MixedTextByCodepage)
{
    HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    const std::string mixed = "straße café ñandú ÿ Ü 12-x!";
    const struct {
        ULONG cp;
        std::string expected;   // UTF-8
    } cases[] = {
        {850, "STRAßE CAFÉ ÑANDÚ ÿ Ü 12-X!"},
        {437, "STRAßE CAFÉ ÑANDú ÿ Ü 12-X!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cp);
        std::string text = nls::fromUtf8(mixed, c.cp);
        // The length counts code page bytes, not UTF-8 bytes, so it is compared after the
        // conversion. In 437 the ú stays small because that page has no capital for it.
        EXPECT_EQ(WinUpper(hab, c.cp, 0, text.data()), (BOOL)text.size());
        EXPECT_EQ(nls::toUtf8(text, c.cp), c.expected);
    }
}

TEST(WinUpper, CodepageZeroFollowsTheProcess)
{
    ScopedEnv env("WORKPLACE_CODEPAGE", "437");
    std::string text = "\xA0\x82x";   // á é x in 437
    WinUpper(WinQueryAnchorBlock(HWND_DESKTOP), 0, 0, text.data());
    // Under 850 the first byte would become B5; its staying A0 shows that 437 was used.
    EXPECT_EQ(text, "\xA0\x90X");
}

TEST(WinUpper, UnknownCodepageUsesAsciiRules)
{
    std::string text = "abc\x82\xE9z";
    EXPECT_EQ(WinUpper(WinQueryAnchorBlock(HWND_DESKTOP), 1252, 1, text.data()), 6u);
    EXPECT_EQ(text, "ABC\x82\xE9Z");
}

TEST(WinUpper, EmptyAndNullTexts)
{
    char empty[] = "";
    EXPECT_EQ(WinUpper(1, 850, 1, empty), 0u);
    // A null text gives 0 just like an empty one, so the result does not tell them apart.
    EXPECT_EQ(WinUpper(1, 850, 1, nullptr), 0u);
}

TEST(WinQueryAnchorBlock, DesktopHasAnAnchor)
{
    EXPECT_NE(WinQueryAnchorBlock(HWND_DESKTOP), NULLHANDLE);
    // Desktop and object window share one anchor block, while the null handle has none.
    EXPECT_EQ(WinQueryAnchorBlock(HWND_OBJECT), WinQueryAnchorBlock(HWND_DESKTOP));
    EXPECT_EQ(WinQueryAnchorBlock(NULLHANDLE), NULLHANDLE);
}

} // namespace
