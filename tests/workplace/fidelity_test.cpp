// What outlasts a run: every object as `info --json` shows it, before and
// after the shell starts again; texts in code page 850 inside and UTF-8
// outside; a session whose views stay open until closed; and the start
// script's first start of a home.
#include "workplace_fixture.h"

namespace e2e {
namespace {

class Fidelity : public WorkplaceTest {
protected:
    // Every object's info, in handle order, from one run.
    std::string everything() {
        Outcome listing = wp({"open", "<WP_DESKTOP>"});
        std::string all = info("<WP_DESKTOP>");
        size_t at = listing.out.find('\n') + 1;
        while (at < listing.out.size()) {
            size_t tab = listing.out.find('\t', at);
            all += info(listing.out.substr(at, tab - at));
            at = listing.out.find('\n', at) + 1;
        }
        return all;
    }
};

TEST_F(Fidelity, EveryObjectComesBackAsItWas) {
    prepare();
    ASSERT_EQ(wp({"create", "WPFolder", "Diary", "<WP_DESKTOP>", "OBJECTID=<DIARY>"}).status, 0);
    ASSERT_EQ(wp({"setup", "Diary", "--setup-file", "-"}, "CLOSELOCK=YES;").status, 0);
    ASSERT_EQ(wp({"create", "WPFolder", "Inside", "<LETTERS>"}).status, 0);
    lock();
    lock("Diary");

    std::string before = everything();
    EXPECT_TRUE(contains(before, "\"Kivro\":{\"1\":\"")) << before;
    EXPECT_TRUE(contains(before, "\"2\":1,\"3\":0,\"4\":1,\"5\":0}")) << before;
    // Nothing changes while nothing is done, however often it starts.
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(everything(), before);
}

TEST_F(Fidelity, ASessionsChangesOutlastIt) {
    prepare();
    Outcome session = wp({}, "menu Letters \"~Lock access\"\ninfo Letters --json\nquit\n");
    ASSERT_EQ(session.status, 0) << session.err;
    std::string inside = session.out.substr(session.out.find("{\"handle\""));
    EXPECT_TRUE(contains(inside, "<Private>"));
    EXPECT_EQ(info(), inside);
}

TEST_F(Fidelity, TextsAreUtf8OutsideAndEscapedInJson) {
    prepare();
    // A quote, a backslash, a line break and letters of code page 850.
    std::string title = "Caf\xC3\xA9 \"Nord\" \\ S\xC3\xBC" "d\nBis";
    Outcome made = wp({"create", "WPFolder", title, "<WP_DESKTOP>", "OBJECTID=<CAFE>"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::string json = info("<CAFE>");
    EXPECT_TRUE(contains(json, "\"title\":\"Caf\xC3\xA9 \\\"Nord\\\" \\\\ S\xC3\xBC" "d\\nBis\"")) << json;
    EXPECT_TRUE(contains(json, "\"WPObject\":{\"1\":\"Caf\xC3\xA9 \\\"Nord\\\"")) << json;
    // Named by the first line of its title, typed in UTF-8.
    Outcome lines = wp({"info", "Caf\xC3\xA9 \"Nord\" \\ S\xC3\xBC" "d"});
    ASSERT_EQ(lines.status, 0) << lines.err;
    EXPECT_TRUE(contains(lines.out, "title:    Caf\xC3\xA9 \"Nord\" \\ S\xC3\xBC" "d\n          Bis\n")) << lines.out;
}

TEST_F(Fidelity, ViewsOfASessionStayOpenUntilClosed) {
    prepare();
    ASSERT_EQ(wp({"setup", "Letters", "--setup-file", "-"}, "CLOSELOCK=YES;").status, 0);
    lock();
    Outcome session = wp({}, std::string("open Letters\n") + kDefaultPassword +
                                 "\ninfo Letters --json\nclose Letters\ninfo Letters --json\nquit\n");
    ASSERT_EQ(session.status, 0) << session.err;
    size_t first = session.out.find("{\"handle\"");
    size_t second = session.out.find("{\"handle\"", first + 1);
    ASSERT_NE(second, std::string::npos) << session.out;
    EXPECT_FALSE(contains(session.out.substr(first, second - first), "<Private>"));
    EXPECT_TRUE(contains(session.out.substr(second), "<Private>"));
}

TEST_F(Fidelity, ASessionGoesOnAfterAFaultAndHelps) {
    prepare();
    Outcome session = wp({}, "help\nfrobnicate\nopen Nobody\nmenu \"Letters\nrename Letters Post\nquit\nrename Post Never\n");
    EXPECT_EQ(session.status, 0);
    EXPECT_TRUE(contains(session.out, "  settings OBJECT [PAGE]\n")) << session.out;
    EXPECT_TRUE(contains(session.out, "  quit\n"));
    EXPECT_TRUE(contains(session.err, "unknown command"));
    EXPECT_FALSE(contains(session.err, "frobnicate"));
    EXPECT_TRUE(contains(session.err, "no object \"Nobody\""));
    EXPECT_TRUE(contains(session.err, "quote"));
    // Carried out up to quit, and nothing after it.
    EXPECT_TRUE(contains(info("<LETTERS>"), "\"title\":\"Post\""));
}

TEST_F(Fidelity, TheStartScriptPreparesAHomeOnce) {
    Environment scripted = env;
    scripted["WORKPLACE_BUILD_DIR"] = buildDir;
    std::string script = std::string(WP_SOURCE_DIR) + "/scripts/start-workplace";
    Outcome first = run({script, "--text"}, "menu Letters \"~Lock access\"\nquit\n", scripted);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(contains(first.out, "First start of the home " + home)) << first.out;
    EXPECT_TRUE(contains(first.out, "open Letters")) << first.out;
    EXPECT_TRUE(contains(wp({"classes"}).out, "replacements:\nWPFolder\tKivro\n"));
    EXPECT_TRUE(locked());

    Outcome again = run({script, "--text"}, std::string("open Letters\n") + kDefaultPassword + "\nquit\n", scripted);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(contains(again.out, "First start"));
    EXPECT_TRUE(contains(again.out, "Letters (default view):"));
    // The sample folder holds a note and a picture.
    EXPECT_TRUE(contains(again.out, "\tWelcome note.txt\n")) << again.out;
    EXPECT_TRUE(contains(again.out, "\tTulips.png\n")) << again.out;
    EXPECT_TRUE(contains(wp({"list", "Letters"}).out, "\tWPDataFile\t-\tTulips.png\n"));
    EXPECT_FALSE(locked());
    Outcome desktop = wp({"open", "<WP_DESKTOP>"});
    EXPECT_EQ(desktop.out.find("\tLetters\n"), desktop.out.rfind("\tLetters\n")) << desktop.out;
}

}  // namespace
}  // namespace e2e
