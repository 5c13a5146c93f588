// commands_test.cpp: the command line as a user expects it: one rule for
// exit statuses, texts printed safe for a terminal, bounded input, the
// shell's own operations (menu, copy with contents, shadows, the folder an
// object is in), help for one command, and the start script on a machine
// without the test framework.
#include "workplace_fixture.h"

#include <fstream>
#include <sys/stat.h>

namespace e2e {
namespace {

class Commands : public WorkplaceTest {
protected:
    std::string handleOfNew(const Outcome &o) {
        EXPECT_EQ(o.status, 0) << o.err;
        std::string h = o.out;
        while (!h.empty() && h.back() == '\n') h.pop_back();
        return h;
    }
    std::string desktop() { return wp({"open", "<WP_DESKTOP>"}).out; }
    // The handle of the object a folder's listing shows with the title.
    static std::string handleIn(const std::string &listing, const std::string &title) {
        size_t at = listing.find("\t" + title + "\n");
        if (at == std::string::npos) return "";
        size_t start = listing.rfind('\n', at);
        return listing.substr(start + 1, at - start - 1);
    }
    static size_t count(const std::string &text, const std::string &part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

// One rule: 0 done, 1 refused by the shell or an object, 2 usage, unknown
// object or the home.  A menu item that is offered and selected is done,
// whatever the class did with it (its boxes tell).
TEST_F(Commands, EveryCommandEndsByOneRule) {
    prepare();
    struct Step {
        std::vector<std::string> args;
        std::string input;
        int status;
    };
    const Step steps[] = {
        {{"close", "Letters"}, "", 1},   // no view of it is open
        {{"menu", "Letters", "~Open"}, "", 0},
        {{"menu", "Letters", "~Frobnicate"}, "", 1},
        {{"settings", "Letters"}, "", 0},
        {{"settings", "Letters", "Nowhere"}, "", 1},
        {{"menu", "Letters", "~Lock access"}, "", 0},
        {{"delete", "Letters"}, "", 1},
        {{"rename", "Letters", "Post"}, "", 1},
        {{"menu", "Letters", "~Lock access"}, "", 1},   // no longer offered
        {{"open", "Letters"}, std::string(kWrongPassword) + "\n\n", 1},
        {{"menu", "Letters", "~Unlock access"}, std::string(kWrongPassword) + "\n\n", 0},
        {{"menu", "Letters", "~Unlock access"}, std::string(kDefaultPassword) + "\n", 0},
        {{"open", "Letters"}, "", 0},
        {{"info", "Nobody"}, "", 2},
        {{"open", "Letters", "sideways"}, "", 2},
        {{"help", "open"}, "", 0},
        {{"help", "frobnicate"}, "", 2},
        {{"frobnicate"}, "", 2},
    };
    for (const Step &s : steps) {
        std::string shown;
        for (const std::string &a : s.args) shown += a + " ";
        SCOPED_TRACE(shown);
        Outcome o = wp(s.args, s.input);
        EXPECT_EQ(o.status, s.status) << o.err;
        if (s.status != 0) {
            EXPECT_TRUE(contains(o.err, "workplace: ") || contains(o.err, "usage: ")) << o.err;
        }
    }
    EXPECT_FALSE(locked());

    // The unlock through the menu is not reported as a failure.
    lock();
    Outcome unlock = wp({"menu", "Letters", "~Unlock access"}, std::string(kDefaultPassword) + "\n");
    EXPECT_EQ(unlock.status, 0);
    EXPECT_TRUE(unlock.err.empty()) << unlock.err;
    EXPECT_FALSE(locked());

    Outcome help = wp({"help", "setup"});
    EXPECT_EQ(help.out, "usage: workplace setup OBJECT SETUP | OBJECT --setup-file FILE\n"
                        "      applies a setup string (FILE - is standard input)\n");
    Outcome inSession = wp({}, "help move\nopen Letters\nclose Letters\nclose Letters\nquit\n");
    EXPECT_TRUE(contains(inSession.out, "usage: workplace move OBJECT FOLDER\n")) << inSession.out;
    EXPECT_EQ(inSession.err, "workplace: Letters has no open view\n");   // only the second close
}

TEST_F(Commands, AnUnknownCodePageOrCountryIsRefusedAtStart) {
    prepare();
    struct Case {
        const char *variable, *value;
        int status;
    };
    for (Case c : {Case{"WORKPLACE_CODEPAGE", "1252", 2}, Case{"WORKPLACE_CODEPAGE", "85O", 2},
                   Case{"WORKPLACE_COUNTRY", "999", 2}, Case{"WORKPLACE_COUNTRY", "0x31", 2},
                   Case{"WORKPLACE_CODEPAGE", "437", 0}, Case{"WORKPLACE_COUNTRY", "49", 0}}) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        Environment saved = env;
        env[c.variable] = c.value;
        Outcome o = wp({"info", "Letters"});
        EXPECT_EQ(o.status, c.status) << o.err;
        if (c.status != 0) {
            EXPECT_TRUE(contains(o.err, c.variable)) << o.err;
            EXPECT_TRUE(o.out.empty());
        }
        env = saved;
    }
}

// Titles are printed with their control characters escaped; a line break
// is a space in lists and a new line in info; --json is unchanged.
TEST_F(Commands, ControlCharactersInTitlesArePrintedEscaped) {
    prepare();
    std::string title = "Red\x1b[31mBell\x07";
    std::string handle = handleOfNew(wp({"create", "WPFolder", title, "<WP_DESKTOP>"}));
    ASSERT_EQ(wp({"create", "WPFolder", "Two\nLines", "<WP_DESKTOP>"}).status, 0);

    Outcome listed = wp({"open", "<WP_DESKTOP>"});
    EXPECT_TRUE(contains(listed.out, "\tRed\\x1b[31mBell\\x07\n")) << listed.out;
    EXPECT_TRUE(contains(listed.out, "\tTwo Lines\n")) << listed.out;
    Outcome opened = wp({"open", handle});
    EXPECT_TRUE(contains(opened.out, "Red\\x1b[31mBell\\x07 (default view):")) << opened.out;
    Outcome lines = wp({"info", handle});
    EXPECT_TRUE(contains(lines.out, "title:    Red\\x1b[31mBell\\x07\n")) << lines.out;
    EXPECT_TRUE(contains(wp({"info", "Two"}).out, "title:    Two\n          Lines\n"));
    Outcome refused = wp({"rename", "\x1b]0;gotcha\x07", "x"});
    EXPECT_EQ(refused.status, 2);
    for (const Outcome &o : {listed, opened, lines, refused, wp({"menu", handle})}) {
        EXPECT_EQ(o.out.find_first_of("\x1b\x07"), std::string::npos) << o.out;
        EXPECT_EQ(o.err.find_first_of("\x1b\x07"), std::string::npos) << o.err;
    }
    EXPECT_TRUE(contains(wp({"info", handle, "--json"}).out, "\"title\":\"Red\\u001b[31mBell\\u0007\""));
}

// A setup string is at most 64 KiB from any source; more is refused with
// status 2 before it is read whole, and a session goes on with its next
// line.
TEST_F(Commands, ASetupStringOverTheLimitIsRefused) {
    prepare();
    std::string big = scratch + "/big";
    {
        std::ofstream out(big, std::ios::binary);
        out << "CLOSELOCK=YES;" << std::string(1024 * 1024, ' ');
    }
    std::string before = info();
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"setup", "Letters", "--setup-file", big},
          std::vector<std::string>{"setup", "Letters", "CLOSELOCK=YES;" + std::string(64 * 1024, ' ')}}) {
        SCOPED_TRACE(args[2]);
        Outcome o = wp(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(contains(o.err, "longer than 64 KiB")) << o.err;
    }
    // A device, endless or not, is no setup file: refused before it is read.
    Outcome device = wp({"setup", "Letters", "--setup-file", "/dev/zero"});
    EXPECT_EQ(device.status, 2);
    EXPECT_TRUE(contains(device.err, "a regular file, a pipe or -")) << device.err;
    Outcome piped = wp({"setup", "Letters", "--setup-file", "-"}, std::string(200 * 1024, ';'));
    EXPECT_EQ(piped.status, 2);
    EXPECT_EQ(info(), before);

    // Just at the limit it goes to the object (which judges it).
    std::string most = "CLOSELOCK=YES;" + std::string(64 * 1024 - 14, ' ');
    Outcome taken = wp({"setup", "Letters", most});
    EXPECT_NE(taken.status, 2);
    EXPECT_FALSE(contains(taken.err, "longer than")) << taken.err;

    Outcome session = wp({}, "setup Letters --setup-file -\n" + std::string(100 * 1024, ';') +
                                 "\nrename Letters Post\nquit\n");
    EXPECT_TRUE(contains(session.err, "longer than 64 KiB")) << session.err;
    EXPECT_TRUE(contains(info("<LETTERS>"), "\"title\":\"Post\""));
}

// A locked folder's menu offers none of the operations it refuses (nor a
// new folder inside it); an unlocked one offers Move beside Copy.
TEST_F(Commands, TheMenuOffersOnlyWhatTheStyleAllows) {
    prepare();
    EXPECT_EQ(wp({"menu", "Letters"}).out,
              "1\t~Open\n112\t~Settings\n25859\t~Lock access\n13\t~New folder...\n16\tSort by ~name\n"
              "17\tSort by c~lass\n18\t~Arrange\n19\tOpen as ~tree view\n20\tOpen as ~details view\n"
              "12\tCreate ~another...\n"
              "7\t~Move...\n6\t~Copy...\n11\tCreate ~shadow...\n8\t~Delete...\n");
    lock();
    EXPECT_EQ(wp({"menu", "Letters"}).out, "1\t~Open\n112\t~Settings\n25860\t~Unlock access\n19\tOpen as ~tree view\n"
                                          "20\tOpen as ~details view\n12\tCreate ~another...\n");
    EXPECT_EQ(wp({"menu", "Letters", "~Delete..."}).status, 1);
}

// The menu's items ask through the text front end: Delete... asks Yes or
// No (the end of input answers No), New folder... asks for a title and
// makes the replacing class, Copy... lists the folders to pick from.
// A script's delete still deletes without asking.
TEST_F(Commands, MenuItemsAskFirstAndScriptsDoNot) {
    prepare();
    Outcome kept = wp({"menu", "Letters", "~Delete..."});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_TRUE(contains(kept.out, "== Delete ==")) << kept.out;
    EXPECT_TRUE(contains(kept.out, "Delete the folder Letters? It is empty.")) << kept.out;
    EXPECT_TRUE(contains(kept.out, "  < Yes > >< No >")) << kept.out;
    EXPECT_EQ(wp({"info", "Letters"}).status, 0);

    Outcome made = wp({"menu", "Letters", "~New folder..."}, "Inbox\n");
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(contains(made.out, "== New folder ==")) << made.out;
    EXPECT_TRUE(contains(made.out, "Title: >[{New folder}]")) << made.out;
    std::string inbox = handleIn(wp({"open", "Letters"}).out, "Inbox");
    ASSERT_FALSE(inbox.empty());
    EXPECT_TRUE(contains(info(inbox), "\"class\":\"Kivro\"")) << info(inbox);

    Outcome copied = wp({"menu", inbox, "~Copy..."}, "\n");
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_TRUE(contains(copied.out, "== Copy Inbox ==")) << copied.out;
    EXPECT_TRUE(contains(copied.out, "  Desktop")) << copied.out;
    EXPECT_TRUE(contains(copied.out, ">*   Letters")) << copied.out;
    std::string listing = wp({"open", "Letters"}).out;
    size_t inboxes = 0;
    for (size_t at = listing.find("\tInbox\n"); at != std::string::npos; at = listing.find("\tInbox\n", at + 1)) ++inboxes;
    EXPECT_EQ(inboxes, 2u) << listing;   // the copy beside the original

    Outcome gone = wp({"menu", inbox, "~Delete..."}, "y");
    EXPECT_EQ(gone.status, 0) << gone.err;
    EXPECT_EQ(wp({"delete", "Letters"}).status, 0);
    EXPECT_EQ(wp({"info", "Letters"}).status, 2);
}

// A folder is copied with its contents, each asked as if copied alone; one
// that refuses leaves a message and nothing copied.
TEST_F(Commands, AFolderIsCopiedWithItsContentsOrNotAtAll) {
    prepare();
    std::string box = handleOfNew(wp({"create", "WPFolder", "Box", "<WP_DESKTOP>"}));
    ASSERT_EQ(wp({"create", "WPObject", "Note", box}).status, 0);
    std::string inner = handleOfNew(wp({"create", "WPFolder", "Inner", box}));
    ASSERT_EQ(wp({"create", "WPObject", "Deep", inner}).status, 0);

    std::string copy = handleOfNew(wp({"copy", "Box", "Letters"}));
    EXPECT_EQ(handleIn(wp({"open", "Letters"}).out, "Box"), copy);
    std::string copied = wp({"open", copy}).out;
    EXPECT_TRUE(contains(copied, "\tNote\n")) << copied;
    std::string innerCopy = handleIn(copied, "Inner");
    ASSERT_FALSE(innerCopy.empty()) << copied;
    EXPECT_NE(innerCopy, inner);
    EXPECT_TRUE(contains(wp({"open", innerCopy}).out, "\tDeep\n"));
    EXPECT_TRUE(contains(wp({"open", inner}).out, "\tDeep\n"));   // the original keeps its own

    // An object inside that refuses: a message naming it, nothing copied
    // (also after a restart: no piece of the copy was kept).
    struct Refusal {
        std::vector<std::string> setup;   // what makes the object inside refuse
        const char *named;
    };
    std::string vault = handleOfNew(wp({"create", "WPFolder", "Vault", box}));
    for (const Refusal &r : {Refusal{{"setup", inner, "NOCOPY=YES;"}, "Inner"},
                             Refusal{{"menu", vault, "~Lock access"}, "Vault"}}) {
        SCOPED_TRACE(r.named);
        wp({"setup", inner, "NOCOPY=NO;"});
        ASSERT_EQ(wp(r.setup).status, 0) << log.back().err;
        std::string before = desktop();
        Outcome refused = wp({"copy", "Box", "<WP_DESKTOP>"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(contains(refused.err, std::string("Box cannot be copied there: ") + r.named + " inside it"))
            << refused.err;
        EXPECT_TRUE(contains(refused.err, "nothing was copied")) << refused.err;
        EXPECT_TRUE(refused.out.empty());
        EXPECT_EQ(desktop(), before);
    }
    // Not one piece of the refused copies is left in the home: the handles
    // they took name nothing.
    for (unsigned long h = std::stoul(vault) + 1; h <= std::stoul(vault) + 8; ++h)
        EXPECT_EQ(wp({"info", std::to_string(h)}).status, 2) << h;
}

TEST_F(Commands, AShadowOpensItsOriginalAndALockedOneAsksForThePassword) {
    prepare();
    std::string shadow = handleOfNew(wp({"shadow", "Letters", "<WP_DESKTOP>"}));
    lock("<LETTERS>");
    Outcome wrong = wp({"open", shadow}, std::string(kWrongPassword) + "\n\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(contains(wrong.out, "== Folder access ==")) << wrong.out;
    EXPECT_TRUE(contains(wrong.out, "Wrong password !")) << wrong.out;
    EXPECT_TRUE(locked("<LETTERS>"));
    Outcome right = wp({"open", shadow}, std::string(kDefaultPassword) + "\n");
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_TRUE(contains(right.out, "Letters (default view):\n")) << right.out;
    EXPECT_FALSE(locked("<LETTERS>"));
    // Its Settings are its own: no password asked.
    lock("<LETTERS>");
    Outcome settings = wp({"open", shadow, "settings"});
    EXPECT_EQ(settings.status, 0) << settings.err;
    EXPECT_FALSE(contains(settings.out, "Folder access")) << settings.out;
}

TEST_F(Commands, InfoNamesTheFolderAnObjectIsIn) {
    prepare();
    std::string deskHandle = wp({"info", "<WP_DESKTOP>", "--json"}).out;
    deskHandle = deskHandle.substr(10, deskHandle.find(',') - 10);
    EXPECT_TRUE(contains(wp({"info", "Letters"}).out, "\nfolder:   " + deskHandle + " Desktop\n"));
    EXPECT_TRUE(contains(info(), ",\"folder\":{\"handle\":" + deskHandle + ",\"title\":\"Desktop\"},"));
    EXPECT_TRUE(contains(wp({"info", "<WP_DESKTOP>"}).out, "\nfolder:   (none)\n"));
    EXPECT_TRUE(contains(wp({"info", "<WP_DESKTOP>", "--json"}).out, ",\"folder\":null,"));
}

// The start script on a machine without GoogleTest: the build tree is
// configured without it, the script builds the programs with a one-line
// note and starts; a build that fails names its log; a missing tool is
// named with the command that installs it.
TEST_F(Commands, TheStartScriptBuildsWithoutTheTestFramework) {
    std::string script = std::string(WP_SOURCE_DIR) + "/scripts/start-workplace";
    std::string tree = scratch + "/build";
    Outcome configured = run({"/bin/sh", "-c",
                              "cmake -S '" WP_SOURCE_DIR "' -B '" + tree +
                                  "' -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"},
                             "", {});
    ASSERT_EQ(configured.status, 0) << configured.err;
    EXPECT_TRUE(contains(configured.err, "GoogleTest not found")) << configured.err;

    Environment scripted = env;
    scripted["WORKPLACE_BUILD_DIR"] = tree;
    Outcome first = run({script, "--text"}, "quit\n", scripted);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(count(first.err, "\n"), 1u) << first.err;
    EXPECT_TRUE(contains(first.err, "start-workplace: building")) << first.err;
    EXPECT_TRUE(contains(first.out, "First start of the home")) << first.out;
    EXPECT_FALSE(std::filesystem::exists(tree + "/bin/workplace_errors_test"));

    // Built already: nothing more is said.
    Outcome again = run({script, "--text"}, "quit\n", scripted);
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.err.empty()) << again.err;

    // A build that fails names its log and ends with 2.
    std::string broken = scratch + "/broken";
    std::filesystem::create_directories(broken);
    std::ofstream(broken + "/build.ninja") << "this is not a build file\n";
    scripted["WORKPLACE_BUILD_DIR"] = broken;
    Outcome failed = run({script}, "", scripted);
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(contains(failed.err, broken + "/start-workplace.log")) << failed.err;
    EXPECT_TRUE(std::filesystem::exists(broken + "/start-workplace.log"));

    // Without ninja, and not to install: the one command, status 2.
    std::string tools = scratch + "/tools";
    std::filesystem::create_directories(tools);
    for (const char *tool : {"sh", "cmake", "sed", "grep", "id", "c++", "dirname", "mkdir", "cat", "apt-get", "dnf"}) {
        Outcome where = run({"/bin/sh", "-c", std::string("command -v ") + tool}, "", {});
        std::string path = where.out.substr(0, where.out.find('\n'));
        if (where.status == 0 && !path.empty()) std::filesystem::create_symlink(path, tools + "/" + tool);
    }
    scripted["WORKPLACE_BUILD_DIR"] = scratch + "/fresh";
    scripted["PATH"] = tools;
    scripted["WORKPLACE_INSTALL"] = "no";
    Outcome lacking = run({"/bin/sh", script}, "", scripted);
    EXPECT_EQ(lacking.status, 2) << lacking.err;
    EXPECT_TRUE(contains(lacking.err, "ninja")) << lacking.err;
    EXPECT_TRUE(contains(lacking.err, "install -y")) << lacking.err;
}

}  // namespace
}  // namespace e2e
