// list_test.cpp: `workplace list`, the read-only listing that scripts and
// the completion use: the tree below a folder, one tab-separated line an
// object, nothing inside a locked folder, no home made where none is, the
// home's files left as they were, and the same answer from a running
// session as from a run of its own.
#include <chrono>
#include <memory>
#include <sstream>

#include "workplace_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class List : public WorkplaceTest {
protected:
    // Letters <LETTERS> on the desktop holds Recipes <RECIPES>, which holds
    // Cakes (no id); Notes lies on the desktop.
    void makeTree() {
        prepare();
        letters = handleOf("<LETTERS>");
        recipes = made({"create", "WPFolder", "Recipes", "<LETTERS>", "OBJECTID=<RECIPES>"});
        cakes = made({"create", "WPFolder", "Cakes", "<RECIPES>"});
        notes = made({"create", "WPFolder", "Notes", "<WP_DESKTOP>"});
        desktop = handleOf("<WP_DESKTOP>");
    }
    std::string made(const std::vector<std::string> &args) {
        Outcome o = wp(args);
        EXPECT_EQ(o.status, 0) << o.err;
        return o.out.substr(0, o.out.find('\n'));
    }
    std::string handleOf(const std::string &object) {
        std::string out = wp({"info", object}).out;
        std::string line = out.substr(0, out.find('\n'));   // "handle:   N"
        return line.substr(line.find_last_of(' ') + 1);
    }
    static std::string line(const std::string &handle, const std::string &folder, const std::string &id,
                            const std::string &title) {
        return handle + "\t" + folder + "\tKivro\t" + id + "\t" + title + "\n";
    }

    std::string desktop, letters, recipes, cakes, notes;
};

TEST_F(List, NoHomeIsMadeAndNothingIsListed) {
    std::string never = scratch + "/never";
    env["WORKPLACE_HOME"] = never;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"list"}, 0, ""},
        {{"list", "Letters"}, 2, ""},
        {{"list", "a", "b"}, 2, ""},
        {{"classes"}, 0, "classes:\nWPObject\t(the shell's own)\nWPFolder\t(the shell's own)\n"
                         "WPDesktop\t(the shell's own)\nreplacements:\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        Outcome o = wp(c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.out, c.out);
        EXPECT_FALSE(std::filesystem::exists(never));
    }
}

TEST_F(List, TheTreeBelowAFolderButNothingInsideALockedOne) {
    makeTree();
    EXPECT_EQ(wp({"list"}).out, line(letters, desktop, "<LETTERS>", "Letters") +
                                    line(recipes, letters, "<RECIPES>", "Recipes") +
                                    line(cakes, recipes, "-", "Cakes") + line(notes, desktop, "-", "Notes"));
    EXPECT_EQ(wp({"list", "<RECIPES>"}).out, line(cakes, recipes, "-", "Cakes"));

    lock();
    Outcome all = wp({"list"});
    EXPECT_EQ(all.status, 0);
    // The locked folder is there with its first line only; what it holds is not.
    EXPECT_EQ(all.out, line(letters, desktop, "<LETTERS>", "Letters") + line(notes, desktop, "-", "Notes"));

    struct Case {
        std::string folder;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"Letters", 1, "workplace: Letters is locked: what it holds is not listed\n"},
        {"<RECIPES>", 1, "workplace: Recipes is in the locked folder Letters: what it holds is not listed\n"},
        {cakes, 1, "workplace: Cakes is in the locked folder Letters: what it holds is not listed\n"},
        {"Nobody", 2, "workplace: no object \"Nobody\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        Outcome o = wp({"list", c.folder});
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
    }

    ASSERT_EQ(openWith(kDefaultPassword).status, 0);
    EXPECT_EQ(wp({"list", "Letters"}).out,
              line(recipes, letters, "<RECIPES>", "Recipes") + line(cakes, recipes, "-", "Cakes"));
}

// The lock is the folder's own, as its class tells it, not a line of its
// title: a folder titled with a "<Private>" line of its own is listed
// into, and so is a locked folder once it is a plain folder again (the
// replacement undone: a plain folder has no lock).
TEST_F(List, TheLockIsTheFoldersOwnNotALineOfItsTitle) {
    makeTree();
    std::string ledger = made({"create", "WPFolder", "Ledger\n<Private>", "<WP_DESKTOP>"});
    std::string entry = made({"create", "WPFolder", "Entry", ledger});
    Outcome titled = wp({"list", ledger});
    EXPECT_EQ(titled.status, 0) << titled.err;
    EXPECT_EQ(titled.out, line(entry, ledger, "-", "Entry"));

    lock();
    EXPECT_EQ(wp({"list", "Letters"}).status, 1);
    ASSERT_EQ(dravlen({"WPFolder", "Kivro", "R"}).status, 1);
    Outcome plain = wp({"list", "Letters"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(contains(plain.out, "\t<RECIPES>\tRecipes\n")) << plain.out;
    ASSERT_EQ(dravlen({"WPFolder", "Kivro", "O"}).status, 1);
    EXPECT_EQ(wp({"list", "Letters"}).status, 1);
}

TEST_F(List, TitlesAreOneEscapedLineAndOnlyFoldersAreListedInto) {
    prepare();
    std::string odd = made({"create", "WPFolder", "Tab\there\x1b[2J", "<WP_DESKTOP>"});
    Outcome o = wp({"list"});
    EXPECT_TRUE(contains(o.out, odd + "\t" + handleOf("<WP_DESKTOP>") + "\tKivro\t-\tTab\\x09here\\x1b[2J\n"))
        << o.out;

    std::string shadow = made({"shadow", "Letters", "<WP_DESKTOP>"});
    Outcome intoShadow = wp({"list", shadow});
    EXPECT_EQ(intoShadow.status, 2);
    EXPECT_TRUE(contains(intoShadow.err, "is not a folder")) << intoShadow.err;
}

TEST_F(List, OnlyReadsTheHome) {
    makeTree();
    lock();
    auto before = filesBelow(home);
    EXPECT_EQ(wp({"list"}).status, 0);
    EXPECT_EQ(wp({"list", "Letters"}).status, 1);
    EXPECT_EQ(filesBelow(home), before);
}

TEST_F(List, ARunningSessionAnswersAsARunOfItsOwnDoes) {
    makeTree();
    lock("<RECIPES>");
    std::string alone = wp({"list"}).out;
    Process session({(bin / "workplace").string()}, env);
    session.write("info <WP_DESKTOP>\n");
    ASSERT_TRUE(session.waitForOutput("handle:", 20s)) << session.outSoFar();
    Outcome handed = wp({"list"});
    EXPECT_EQ(handed.status, 0) << handed.err;
    EXPECT_EQ(handed.out, alone);
    EXPECT_TRUE(contains(alone, "\tRecipes\n"));
    EXPECT_FALSE(contains(alone, "Cakes"));
    session.write("quit\n");
    EXPECT_EQ(session.finish().status, 0);
}

}  // namespace
}  // namespace e2e
