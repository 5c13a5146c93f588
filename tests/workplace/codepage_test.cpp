// Characters that the shell's code page (850 here) cannot hold are refused,
// never dropped or turned into '?': a key in an entry field with the alarm,
// a setup string, a title or a lock-up password whole, with a message and
// status 1, changing nothing.
#include "workplace_fixture.h"

#include <fstream>
#include <iterator>

namespace e2e {
namespace {

constexpr const char *kForeign = "\xE7\xA7\x98\xE5\xAF\x86\xE3\x81\xAE\xE9\x8D\xB5";   // 秘密の鍵
constexpr const char *kQuestions = "????";                                           // what it became

class CodePage : public WorkplaceTest {
protected:
    std::string beeps() {
        std::ifstream in(scratch + "/beeps");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void expectRefusedWhole(const Outcome &o, const std::string &what) {
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(contains(o.err, what + " holds characters that code page 850 cannot hold; nothing was "
                                           "changed"))
            << o.err;
    }
};

TEST_F(CodePage, AnEntryFieldRefusesTheKeyWithTheAlarm) {
    prepare();
    std::filesystem::remove(scratch + "/beeps");   // dravlen's own
    // Typed into both fields; the input ends before Apply.
    std::string typed = std::string("x") + kForeign;
    Outcome o = wp({"settings", "Letters", "Access"}, typed + "\t" + typed);
    ASSERT_EQ(o.status, 0) << o.err;
    std::string alarms;
    for (int i = 0; i < 8; ++i) alarms += "440 150\n";   // one error alarm a refused key
    EXPECT_EQ(beeps(), alarms);
    // One placeholder each: the refused characters left nothing behind.
    EXPECT_TRUE(contains(o.out, "New password:  [*]\n    Verification: >[*]\n")) << o.out;
    EXPECT_FALSE(contains(o.out, "Change applied !"));
    lock();
    EXPECT_EQ(openWith(kDefaultPassword).status, 0);
}

TEST_F(CodePage, TextsFromOutsideAreRefusedWhole) {
    prepare();
    std::string before = info();
    std::string desktop = wp({"open", "<WP_DESKTOP>"}).out;
    std::string password = std::string("PASSWORD=") + kForeign + ";";

    expectRefusedWhole(wp({"setup", "Letters", password}), "the setup string");
    expectRefusedWhole(wp({"setup", "Letters", "--setup-file", "-"}, password + "\n"), "the setup string");
    expectRefusedWhole(wp({"rename", "Letters", kForeign}), std::string("the title \"") + kForeign + "\"");
    expectRefusedWhole(wp({"create", "WPFolder", kForeign, "<WP_DESKTOP>"}),
                       std::string("the title \"") + kForeign + "\"");
    expectRefusedWhole(wp({"create", "WPFolder", "Plain", "<WP_DESKTOP>", std::string("TITLE=") + kForeign}),
                       "the setup string");
    // Bytes that are not UTF-8 at all are no better.
    expectRefusedWhole(wp({"rename", "Letters", "Caf\xE9"}), "the title \"Caf\xE9\"");
    EXPECT_EQ(info(), before);
    EXPECT_EQ(wp({"open", "<WP_DESKTOP>"}).out, desktop);
    // A name the code page cannot hold names no object, not one titled "????".
    ASSERT_EQ(wp({"rename", "Letters", kQuestions}).status, 0);
    EXPECT_EQ(wp({"info", kForeign}).status, 2);
    ASSERT_EQ(wp({"rename", kQuestions, "Letters"}).status, 0);

    // The folder still opens with its own password, never with what a
    // lossy conversion would have made of the refused one.
    lock();
    EXPECT_EQ(openWith(kQuestions).status, 1);
    EXPECT_EQ(openWith(kDefaultPassword).status, 0);

    // No lock-up record was written: the desktop option stays disabled.
    std::string twice = std::string(kForeign) + "\n" + kForeign + "\n";
    expectRefusedWhole(wp({"lockup"}, twice), "the lock-up password");
    EXPECT_TRUE(contains(wp({"settings", "Letters", "Access"}).out, "Use DESKTOP password (disabled)"));

    // What the code page holds passes: "ç" is one of its characters.
    ASSERT_EQ(wp({"rename", "Letters", "Lettres re\xC3\xA7ues"}).status, 0);
    EXPECT_TRUE(contains(info("<LETTERS>"), "\"title\":\"Lettres re\xC3\xA7ues\"")) << info("<LETTERS>");
}

}  // namespace
}  // namespace e2e
