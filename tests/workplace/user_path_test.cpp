// The user's path from the command line: Kivro registered in the place of
// WPFolder, a folder locked from its menu, what a locked folder refuses,
// the password at open, "Always locked", setup strings from a file, and
// the object model's trace.
#include "workplace_fixture.h"

namespace e2e {
namespace {

class UserPath : public WorkplaceTest {};

TEST_F(UserPath, RegisteredKivroTakesThePlaceOfWPFolder) {
    prepare();
    Outcome classes = wp({"classes"});
    EXPECT_EQ(classes.status, 0);
    EXPECT_TRUE(contains(classes.out, "\nKivro\tkivro\n")) << classes.out;
    EXPECT_TRUE(contains(classes.out, "replacements:\nWPFolder\tKivro\n")) << classes.out;

    // A folder made as WPFolder is a Kivro, and so is the desktop.
    EXPECT_TRUE(contains(info(), "\"class\":\"Kivro\"")) << info();
    EXPECT_TRUE(contains(info(), "\"objectid\":\"<LETTERS>\""));
    EXPECT_TRUE(contains(info("<WP_DESKTOP>"), "\"class\":\"WPDesktop\""));

    // The new handle is printed and names the object.
    Outcome made = wp({"create", "WPFolder", "Recipes", "<LETTERS>"});
    ASSERT_EQ(made.status, 0);
    std::string handle = made.out.substr(0, made.out.find('\n'));
    EXPECT_TRUE(contains(info(handle), "\"title\":\"Recipes\""));
    Outcome listing = wp({"open", "Letters"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_TRUE(contains(listing.out, handle + "\tRecipes\n")) << listing.out;
}

TEST_F(UserPath, ClassesAreRefusedAndDeregisteredWithAMessage) {
    Outcome wrong = wp({"register", "Kivro", "nosuchmodule"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_FALSE(wrong.err.empty());
    EXPECT_EQ(wp({"register", "Kivro", "kivro"}).status, 0);
    EXPECT_EQ(wp({"create", "Nothing", "X", "<WP_DESKTOP>"}).status, 1);
    EXPECT_EQ(wp({"deregister", "WPFolder"}).status, 1);
    EXPECT_EQ(wp({"deregister", "Kivro"}).status, 0);
    EXPECT_FALSE(contains(wp({"classes"}).out, "Kivro"));
}

TEST_F(UserPath, TheMenuOffersLockThenUnlock) {
    prepare();
    Outcome menu = wp({"menu", "Letters"});
    ASSERT_EQ(menu.status, 0);
    EXPECT_TRUE(contains(menu.out, "25859\t~Lock access\n")) << menu.out;
    EXPECT_FALSE(contains(menu.out, "Unlock"));
    EXPECT_FALSE(locked());

    lock();
    EXPECT_TRUE(contains(info(), "\"title\":\"Letters\\n<Private>\"")) << info();
    EXPECT_TRUE(contains(info(), "\"2\":1"));
    menu = wp({"menu", "Letters"});
    EXPECT_TRUE(contains(menu.out, "25860\t~Unlock access\n")) << menu.out;
    EXPECT_FALSE(contains(menu.out, "~Lock access"));
    // What is no longer offered cannot be chosen.
    EXPECT_EQ(wp({"menu", "Letters", "~Lock access"}).status, 1);
}

TEST_F(UserPath, MenuItemsAreNamedByIdOrTextWithOrWithoutTilde) {
    prepare();
    for (const char *name : {"25859", "Lock access", "~lock ACCESS"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(wp({"menu", "Letters", name}).status, 0);
        EXPECT_TRUE(locked());
        // The answer is the parent class's; the folder is unlocked either way.
        wp({"menu", "Letters", "Unlock access"}, std::string(kDefaultPassword) + "\n");
        EXPECT_FALSE(locked());
    }
}

TEST_F(UserPath, ALockedFolderRefusesDropsDeletesRenamesAndMoves) {
    prepare();
    ASSERT_EQ(wp({"create", "WPFolder", "Notes", "<WP_DESKTOP>"}).status, 0);
    ASSERT_EQ(wp({"create", "WPFolder", "Drafts", "<WP_DESKTOP>"}).status, 0);
    lock();

    Outcome drag = wp({"drag", "Notes", "Letters"});
    EXPECT_EQ(drag.status, 1);
    EXPECT_EQ(drag.out, "DOR_NEVERDROP\n");
    // The locked folder itself cannot be dragged either.
    EXPECT_EQ(wp({"drag", "Letters", "Drafts"}).status, 1);

    for (std::vector<std::string> refused : std::vector<std::vector<std::string>>{
             {"delete", "Letters"}, {"rename", "Letters", "Open book"}, {"move", "Letters", "Drafts"},
             {"copy", "Letters", "Drafts"}, {"shadow", "Letters", "Drafts"}}) {
        SCOPED_TRACE(refused.front());
        Outcome o = wp(refused);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(contains(o.err, "its style forbids it")) << o.err;
    }
    EXPECT_TRUE(locked());
    EXPECT_TRUE(contains(info(), "\"title\":\"Letters\\n<Private>\""));

    // Unlocked, it takes the drop and lets itself be renamed and deleted.
    ASSERT_EQ(openWith(kDefaultPassword).status, 0);
    drag = wp({"drag", "Notes", "Letters"});
    EXPECT_EQ(drag.status, 0);
    EXPECT_EQ(drag.out, "DOR_DROP\n");
    EXPECT_TRUE(contains(wp({"open", "Letters"}).out, "\tNotes\n"));
    EXPECT_EQ(wp({"rename", "Letters", "Post"}).status, 0);
    EXPECT_EQ(wp({"delete", "Post"}).status, 0);
    EXPECT_EQ(wp({"info", "<LETTERS>"}).status, 2);
}

TEST_F(UserPath, AWrongPasswordThenTheRightOneAtOpen) {
    prepare();
    lock();
    Outcome wrong = openWith(kWrongPassword);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(contains(wrong.out, "== Wrong password ! ==\n  Folder locked\n  < OK >\n")) << wrong.out;
    EXPECT_TRUE(contains(wrong.out, "Password >[********]"));   // typed, shown masked
    EXPECT_TRUE(locked());

    // Cancelled (no input at all): nothing opens, no message.
    Outcome none = wp({"open", "Letters"});
    EXPECT_EQ(none.status, 1);
    EXPECT_FALSE(contains(none.out, "Wrong password"));

    // The right one in another letter case opens and unlocks it.
    Outcome right = openWith("TulipBed");
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_TRUE(contains(right.out, "Letters (default view):\n"));
    EXPECT_FALSE(contains(right.out, "Wrong password"));
    EXPECT_FALSE(locked());
    EXPECT_TRUE(contains(info(), "\"title\":\"Letters\""));
}

TEST_F(UserPath, AlwaysLockedLocksAgainWhenOpenEnds) {
    prepare();
    ASSERT_EQ(wp({"setup", "Letters", "--setup-file", "-"}, "CLOSELOCK=YES;\n").status, 0);
    lock();
    ASSERT_EQ(openWith(kDefaultPassword).status, 0);
    // The run closed its view, and the last view's closing locked it.
    EXPECT_TRUE(locked());
    EXPECT_TRUE(contains(info(), "\"4\":1"));

    // Without the option the folder stays open for business.
    ASSERT_EQ(wp({"create", "WPFolder", "Diary", "<WP_DESKTOP>"}).status, 0);
    lock("Diary");
    ASSERT_EQ(openWith(kDefaultPassword, "Diary").status, 0);
    EXPECT_FALSE(locked("Diary"));
}

TEST_F(UserPath, SetupStringsFromStandardInputOrAFile) {
    prepare();
    std::string file = scratch + "/setup";
    {
        std::FILE *f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("TITLE=Letters and cards;\n", f);
        std::fclose(f);
    }
    EXPECT_EQ(wp({"setup", "Letters", "--setup-file", file}).status, 0);
    EXPECT_TRUE(contains(info("<LETTERS>"), "\"title\":\"Letters and cards\""));

    Outcome set = wp({"setup", "<LETTERS>", "--setup-file", "-"},
                     std::string("PASSWORD=") + kSetupPassword + ";CLOSELOCK=YES;\n");
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(set.out.empty()) << set.out;
    lock("<LETTERS>");
    EXPECT_EQ(openWith(kDefaultPassword, "<LETTERS>").status, 1);
    EXPECT_EQ(openWith(kSetupPassword, "<LETTERS>").status, 0);

    // A malformed string is refused by wpSetup; a missing file is a fault.
    EXPECT_EQ(wp({"setup", "<LETTERS>", "PASSWORD"}).status, 1);
    EXPECT_EQ(wp({"setup", "<LETTERS>", "--setup-file", scratch + "/none"}).status, 2);
}

TEST_F(UserPath, TheTraceGoesToStandardOutput) {
    prepare();
    Environment traced = env;
    traced["SOM_TRACELEVEL"] = "1";
    Outcome o = run({(bin / "workplace").string(), "open", "Letters"}, "", traced);
    ASSERT_EQ(o.status, 0);
    EXPECT_TRUE(contains(o.out, "\"KIVRO\": ")) << o.out;
    EXPECT_TRUE(contains(o.out, "In Kivro:kivro_wpOpen \n")) << o.out;
    EXPECT_FALSE(contains(o.err, "kivro_"));
    EXPECT_FALSE(contains(wp({"open", "Letters"}).out, "kivro_"));
}

}  // namespace
}  // namespace e2e
