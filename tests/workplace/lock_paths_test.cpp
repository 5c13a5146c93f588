// Nothing gets into a locked folder by any command: move, copy, shadow and
// create ask it as a drop would, and it refuses them all as it refuses a
// drag.  What is inside can still be taken out by its handle.
#include <fstream>

#include "workplace_fixture.h"

namespace e2e {
namespace {

class LockPaths : public WorkplaceTest {
protected:
    // The "HANDLE<TAB>TITLE" lines of a folder's listing.
    std::string listing(const std::string &folder) {
        Outcome o = wp({"open", folder});
        EXPECT_EQ(o.status, 0) << o.err;
        return o.out.substr(o.out.find('\n') + 1);
    }
    std::string firstLineOf(const std::string &out) { return out.substr(0, out.find('\n')); }
};

TEST_F(LockPaths, NothingGetsIntoALockedFolderByAnyCommand) {
    prepare();
    Outcome notes = wp({"create", "WPFolder", "Notes", "<WP_DESKTOP>"});
    ASSERT_EQ(notes.status, 0);
    std::string notesHandle = firstLineOf(notes.out);
    Outcome inside = wp({"create", "WPFolder", "Inside", "Letters"});
    ASSERT_EQ(inside.status, 0) << inside.err;
    std::string insideHandle = firstLineOf(inside.out);
    lock();
    std::string desktopBefore = listing("<WP_DESKTOP>");

    const std::vector<std::vector<std::string>> into = {
        {"copy", notesHandle, "Letters"},
        {"shadow", notesHandle, "<LETTERS>"},
        {"move", notesHandle, "Letters"},
        {"create", "WPFolder", "Stray", "<LETTERS>"},
        {"create", "WPFolder", "Stray", "Letters", "TITLE=Stray;"},
    };
    for (const auto &args : into) {
        SCOPED_TRACE(args.front());
        Outcome o = wp(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.out.empty()) << o.out;
        EXPECT_TRUE(contains(o.err, "Letters does not take it")) << o.err;
    }
    EXPECT_EQ(listing("<WP_DESKTOP>"), desktopBefore);
    EXPECT_TRUE(locked());

    // Taken out by its handle: the account's own scripting still reaches it.
    EXPECT_EQ(wp({"move", insideHandle, "<WP_DESKTOP>"}).status, 0);

    // Unlocked, the folder holds nothing that was refused, and takes each.
    ASSERT_EQ(openWith(kDefaultPassword).status, 0);
    EXPECT_EQ(listing("Letters"), "");
    for (const auto &args : into) EXPECT_EQ(wp(args).status, 0) << args.front();
    std::string now = listing("Letters");
    EXPECT_TRUE(contains(now, "\tNotes\n")) << now;
    EXPECT_TRUE(contains(now, "\tStray\n")) << now;
    EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 5) << now;
}

TEST_F(LockPaths, NoViewOpensThroughAShadowOfWhatALockedFolderHolds) {
    prepare();
    std::string file = scratch + "/secret.txt";
    { std::ofstream(file) << "the words inside\n"; }
    Outcome imported = wp({"import", "--into", "Letters", file});
    ASSERT_EQ(imported.status, 0) << imported.err;
    std::string original = firstLineOf(imported.out);
    Outcome shadow = wp({"shadow", original, "<WP_DESKTOP>"});
    ASSERT_EQ(shadow.status, 0) << shadow.err;
    std::string link = firstLineOf(shadow.out);
    lock();

    Outcome opened = wp({"open", link});
    EXPECT_EQ(opened.status, 1);
    EXPECT_FALSE(contains(opened.out, "the words inside")) << opened.out;
    EXPECT_TRUE(contains(opened.err, "is in the locked folder Letters")) << opened.err;
    // Chosen from the shadow's menu, the view closes with the event that opened it.
    Outcome chosen = wp({"menu", link, "~Open"});
    EXPECT_FALSE(contains(chosen.out, "the words inside")) << chosen.out;
    EXPECT_EQ(wp({"close", original}).status, 1);
    EXPECT_TRUE(locked());
    // Its own Settings still open: they show nothing of what the original holds.
    EXPECT_EQ(wp({"settings", link}).status, 0);
}

TEST_F(LockPaths, AnUnlockedFolderStillRefusesWhatMayNotGoThere) {
    prepare();
    Outcome inner = wp({"create", "WPFolder", "Inner", "Letters"});
    ASSERT_EQ(inner.status, 0);
    std::string innerHandle = firstLineOf(inner.out);
    // A folder into its own contents, moved or copied.
    for (const char *command : {"move", "copy"}) {
        Outcome o = wp({command, "Letters", innerHandle});
        EXPECT_EQ(o.status, 1) << command;
        EXPECT_TRUE(contains(o.err, "Inner does not take it")) << o.err;
    }
    // The object's own style is named when it is what forbids it.
    ASSERT_EQ(wp({"create", "WPFolder", "Fixed", "<WP_DESKTOP>", "NOMOVE=YES;NOCOPY=YES;"}).status, 0);
    Outcome o = wp({"move", "Fixed", "Letters"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(contains(o.err, "Fixed cannot be moved there: its style forbids it")) << o.err;
    EXPECT_EQ(wp({"copy", "Fixed", "Letters"}).status, 1);
    EXPECT_EQ(wp({"shadow", "Fixed", "Letters"}).status, 0);
}

}  // namespace
}  // namespace e2e
