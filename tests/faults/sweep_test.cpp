// sweep_test.cpp: every write of a command, one after another, made the
// fault.  The command runs with a shim over SQLite's file system
// (faultvfs.cpp) that fails its N-th write, truncate or sync with an I/O
// error, or ends the process there; N goes over every step the command
// takes.  After each point the home is whole (SQLite's integrity check, no
// object without its folder, a Kivro folder's lock, title and style from
// one save), every "Always locked" folder that was locked or had a view
// open is locked at the next start (one unlocked from its menu with no
// view open stays unlocked), what a command that ended with 0 changed is
// there, and a copy of a folder is there whole or not at all.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../sqlrows.h"
#include "../workplace/workplace_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kLockStyle = 0x194E;
constexpr unsigned long kNoMove = 0x0002;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kStride = 3;   // every third point where each run is slow
#else
constexpr int kStride = 1;
#endif

enum class Fault { IoError, Kill };

// What `info OBJECT --json` tells of an object at a start.
struct Shown {
    bool found = false;
    std::string title;
    unsigned long style = 0;
    unsigned long folder = 0;
    long locked = -1;      // Kivro's key 2; -1 when the state has none
    long closeLock = -1;   // Kivro's key 4
};

// The number after `"key":` at or after `from`; -1 when there is none.
long numberAfter(const std::string &json, const std::string &key, size_t from = 0) {
    size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return -1;
    return std::strtol(json.c_str() + at + key.size() + 3, nullptr, 10);
}

// The text after `"key":"`, its escapes undone.
std::string textAfter(const std::string &json, const std::string &key) {
    size_t at = json.find("\"" + key + "\":\"");
    std::string text;
    if (at == std::string::npos) return text;
    for (size_t i = at + key.size() + 4; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\' && i + 1 < json.size()) {
            ++i;
            text += json[i] == 'n' ? '\n' : json[i];
        } else {
            text += json[i];
        }
    }
    return text;
}

Shown shownIn(const Outcome &o) {
    Shown s;
    if (o.status != 0) return s;
    s.found = true;
    s.title = textAfter(o.out, "title");
    s.style = static_cast<unsigned long>(numberAfter(o.out, "style"));
    s.folder = static_cast<unsigned long>(numberAfter(o.out, "handle", o.out.find("\"folder\":")));
    if (size_t kivro = o.out.find("\"Kivro\":{"); kivro != std::string::npos) {
        s.locked = numberAfter(o.out, "2", kivro);
        s.closeLock = numberAfter(o.out, "4", kivro);
    }
    return s;
}

bool marked(const std::string &title) { return title.ends_with("\n<Private>"); }

class Sweep;

struct Operation {
    const char *name;
    std::vector<std::string> args;   // empty: a session, reading `input` as its commands
    std::string input;
    // An "Always locked" folder may be left unlocked: the command unlocks it with no view open.
    bool unlocksSafe = false;
    // What must hold at the start after the fault; `done`: the command ended with 0.
    std::function<void(Sweep &, bool done)> check;
    // The command runs where there is no home yet, and makes it.
    bool freshHome = false;
};

class Sweep : public WorkplaceTest {
protected:
    void SetUp() override {
        WorkplaceTest::SetUp();
        vfs = FAULTVFS_PATH;
        asanOptions = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
        asanOptions += (asanOptions.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
    }

    // The home every point starts from: Kivro in the place of WPFolder;
    // Letters; Safe, "Always locked" and locked; Tree, holding Leaf A and
    // Leaf B, which holds Leaf C; Target; a lock-up password.
    void makeTemplate() {
        prepare();
        for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
                 {"create", "WPFolder", "Safe", "<WP_DESKTOP>", "OBJECTID=<SAFE>;CLOSELOCK=YES"},
                 {"menu", "<SAFE>", "~Lock access"},
                 {"create", "WPFolder", "Tree", "<WP_DESKTOP>", "OBJECTID=<TREE>"},
                 {"create", "WPFolder", "Leaf A", "<TREE>"},
                 {"create", "WPFolder", "Leaf B", "<TREE>", "OBJECTID=<LEAFB>"},
                 {"create", "WPFolder", "Leaf C", "<LEAFB>"},
                 {"create", "WPFolder", "Target", "<WP_DESKTOP>", "OBJECTID=<TARGET>"}}) {
            Outcome o = wp(args);
            ASSERT_EQ(o.status, 0) << args.front() << ": " << o.err;
        }
        Outcome set = wp({"lockup"}, std::string(kLockupPassword) + "\n" + kLockupPassword + "\n");
        ASSERT_EQ(set.status, 0) << set.err;
        keepTemplate();
    }
    void keepTemplate() {
        templ = scratch + "/template";
        if (fs::exists(home)) fs::copy(home, templ, fs::copy_options::recursive);
    }
    void restore() {
        fs::remove_all(home);
        if (fs::exists(templ)) fs::copy(templ, home, fs::copy_options::recursive);
    }

    Outcome faulty(const Operation &op, Environment changes) {
        changes["LD_PRELOAD"] = vfs;
        changes["ASAN_OPTIONS"] = asanOptions;
        Environment all = env;
        for (const auto &[name, value] : changes) all[name] = value;
        std::vector<std::string> argv{(bin / "workplace").string()};
        argv.insert(argv.end(), op.args.begin(), op.args.end());
        return run(argv, op.input, all);
    }

    // The steps the command takes on a sound home.
    int steps(const Operation &op) {
        restore();
        std::string count = scratch + "/count";
        Outcome o = faulty(op, {{"FAULTVFS_COUNT", count}});
        EXPECT_EQ(o.status, 0) << o.err;
        std::ifstream in(count);
        int n = 0;
        in >> n;
        return n;
    }

    void sweep(const Operation &op) {
        if (op.freshHome) keepTemplate();
        else makeTemplate();
        if (HasFatalFailure()) return;
        int total = steps(op);
        ASSERT_GT(total, 0);
        int points = 0;
        for (Fault fault : {Fault::IoError, Fault::Kill}) {
            for (int n = 1; n <= total; n += kStride) {
                SCOPED_TRACE(std::string(op.name) + (fault == Fault::Kill ? ", killed at step " : ", I/O error at step ") +
                             std::to_string(n) + " of " + std::to_string(total));
                restore();
                Outcome o = faulty(op, {{"FAULTVFS_AT", std::to_string(n)},
                                        {"FAULTVFS_MODE", fault == Fault::Kill ? "kill" : "error"}});
                if (fault == Fault::Kill) {
                    EXPECT_EQ(o.status, 128 + SIGKILL) << "the step was not reached: " << o.err;
                } else {
                    EXPECT_TRUE(o.status == 0 || o.status == 1 || o.status == 2) << o.status << ": " << o.err;
                }
                bool done = fault == Fault::IoError && o.status == 0;
                checkWhole();
                if (!op.unlocksSafe && !op.freshHome) {
                    EXPECT_EQ(shown("<SAFE>").locked, 1) << "an \"Always locked\" folder came back unlocked";
                }
                op.check(*this, done);
                if (HasFailure()) return;
                ++points;
            }
        }
        RecordProperty("points", points);
    }

    // SQLite finds both files whole, every object is in a folder that is
    // there, and the Kivro folders shown agree with themselves.
    void checkWhole() {
        for (const char *file : {"objects.db", "profiles.db"}) {
            if (!fs::exists(fs::path(home) / file)) continue;
            EXPECT_EQ(sqlRows(fs::path(home) / file, "PRAGMA integrity_check"), "ok|\n") << file;
        }
        if (!fs::exists(fs::path(home) / "objects.db")) return;
        EXPECT_EQ(rawSql(home, "SELECT handle FROM object o WHERE folder != 0 AND NOT EXISTS "
                               "(SELECT 1 FROM object f WHERE f.handle = o.folder)"),
                  "")
            << "an object without its folder";
    }

public:
    Outcome command(const std::vector<std::string> &args, const std::string &input = "") { return wp(args, input); }
    Shown shown(const std::string &object) {
        Shown s = shownIn(wp({"info", object, "--json"}));
        if (s.found && s.locked != -1) {
            EXPECT_TRUE(s.locked == 0 || s.locked == 1) << object;
            EXPECT_EQ(marked(s.title), s.locked == 1) << object << ": the title and the lock differ";
            EXPECT_EQ((s.style & kLockStyle) == kLockStyle, s.locked == 1) << object << ": the style and the lock differ";
        }
        return s;
    }
    unsigned long handleOf(const std::string &object) {
        Outcome o = wp({"info", object, "--json"});
        return o.status == 0 ? static_cast<unsigned long>(numberAfter(o.out, "handle")) : 0;
    }
    // How many objects of the home have the title.
    int titled(const std::string &title) {
        return std::atoi(rawSql(home, "SELECT count(*) FROM object WHERE title = '" + title + "'").c_str());
    }

protected:
    std::string vfs, asanOptions, templ;
};

// A save that fails once is written by the next try before the command
// ends: the command says so and ends with 0.
TEST_F(Sweep, AChangeSavedByARetryEndsWith0) {
    makeTemplate();
    Operation rename{"rename", {"rename", "<LETTERS>", "Renamed"}, "", false, {}};
    int total = steps(rename), retried = 0;
    for (int n = 1; n <= total; ++n) {
        restore();
        Outcome o = faulty(rename, {{"FAULTVFS_AT", std::to_string(n)}, {"FAULTVFS_MODE", "error"}});
        if (!contains(o.err, "could not save")) continue;
        SCOPED_TRACE("I/O error at step " + std::to_string(n));
        ++retried;
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(contains(o.err, "saves again")) << o.err;
        EXPECT_EQ(shown("<LETTERS>").title, "Renamed");
    }
    EXPECT_GT(retried, 0) << "no step failed a save";
}

TEST_F(Sweep, Lock) {
    sweep({"lock", {"menu", "<LETTERS>", "~Lock access"}, "", false, [](Sweep &s, bool done) {
               Shown letters = s.shown("<LETTERS>");
               ASSERT_TRUE(letters.found);
               if (done) {
                   EXPECT_EQ(letters.locked, 1);
               }
           }});
}

TEST_F(Sweep, UnlockWithAViewOpen) {
    // The view opens after the password and closes as the command ends.
    sweep({"unlock with a view open", {"open", "<SAFE>"}, std::string(kDefaultPassword) + "\n", false,
           [](Sweep &s, bool) { EXPECT_TRUE(s.shown("<SAFE>").found); }});
}

TEST_F(Sweep, UnlockFromItsMenu) {
    sweep({"unlock from its menu", {"menu", "<SAFE>", "~Unlock access"}, std::string(kDefaultPassword) + "\n", true,
           [](Sweep &s, bool done) {
               Shown safe = s.shown("<SAFE>");
               ASSERT_TRUE(safe.found);
               if (done) {
                   EXPECT_EQ(safe.locked, 0);
               }
           }});
}

TEST_F(Sweep, Rename) {
    sweep({"rename", {"rename", "<LETTERS>", "Renamed"}, "", false, [](Sweep &s, bool done) {
               std::string title = s.shown("<LETTERS>").title;
               EXPECT_TRUE(title == "Letters" || title == "Renamed") << title;
               if (done) {
                   EXPECT_EQ(title, "Renamed");
               }
           }});
}

TEST_F(Sweep, Move) {
    sweep({"move", {"move", "<LETTERS>", "<TARGET>"}, "", false, [](Sweep &s, bool done) {
               unsigned long in = s.shown("<LETTERS>").folder;
               unsigned long target = s.handleOf("<TARGET>"), desktop = s.handleOf("<WP_DESKTOP>");
               EXPECT_TRUE(in == target || in == desktop) << in;
               if (done) {
                   EXPECT_EQ(in, target);
               }
           }});
}

// The copies of Tree in the home: as many as before the command or after
// it (after it when it ended with 0), each holding all that Tree holds.
void treesWhole(Sweep &s, bool done, int before, int after) {
    int trees = s.titled("Tree");
    EXPECT_TRUE(trees == before || trees == after) << trees;
    if (done) {
        EXPECT_EQ(trees, after);
    }
    for (const char *inner : {"Leaf A", "Leaf B", "Leaf C"})
        EXPECT_EQ(s.titled(inner), trees) << "a tree in part, " << inner << " missing or left behind";
}

TEST_F(Sweep, CopyOfATree) {
    sweep({"copy of a tree", {"copy", "<TREE>", "<TARGET>"}, "", false,
           [](Sweep &s, bool done) { treesWhole(s, done, 1, 2); }});
}

TEST_F(Sweep, DeleteOfATree) {
    sweep({"delete of a tree", {"delete", "<TREE>"}, "", false,
           [](Sweep &s, bool done) { treesWhole(s, done, 1, 0); }});
}

TEST_F(Sweep, Setup) {
    sweep({"setup", {"setup", "<LETTERS>", "TITLE=Set up;NOMOVE=YES;CLOSELOCK=YES"}, "", false,
           [](Sweep &s, bool done) {
               Shown letters = s.shown("<LETTERS>");
               bool applied = letters.title == "Set up";
               EXPECT_TRUE(applied || letters.title == "Letters") << letters.title;
               EXPECT_EQ((letters.style & kNoMove) != 0, applied) << "one setup string, two saves";
               EXPECT_EQ(letters.closeLock == 1, applied) << "one setup string, two saves";
               if (done) {
                   EXPECT_TRUE(applied);
               }
           }});
}

TEST_F(Sweep, LockUpPassword) {
    const std::string change = std::string(kLockupPassword) + "\n" + kNewPassword + "\n" + kNewPassword + "\n";
    sweep({"lock-up password", {"lockup"}, change, false, [](Sweep &s, bool done) {
               // The password in force is the old one or the new one, whole.
               Outcome removed = s.command({"lockup", "--remove"}, std::string(kNewPassword) + "\n");
               if (done) {
                   EXPECT_EQ(removed.status, 0) << removed.err;
               }
               if (removed.status != 0) {
                   Outcome old = s.command({"lockup", "--remove"}, std::string(kLockupPassword) + "\n");
                   EXPECT_EQ(old.status, 0) << old.err;
               }
           }});
}

TEST_F(Sweep, LockUpWithAViewOpen) {
    // A session: Safe opened, the desktop locked up over its view, and ended.
    const std::string commands = "open <SAFE>\n" + std::string(kDefaultPassword) + "\nmenu <WP_DESKTOP> \"Lockup ~now\"\n" +
                                 kLockupPassword + "\nquit\n";
    sweep({"lock-up with a view open", {}, commands, false, [](Sweep &s, bool) {
               EXPECT_TRUE(s.shown("<SAFE>").found);
           }});
}

TEST_F(Sweep, Registration) {
    // On a home that the command makes.
    sweep({"registration", {"register", "Kivro", "kivro"}, "", false,
           [](Sweep &s, bool done) {
               Outcome classes = s.command({"classes"});
               EXPECT_EQ(classes.status, 0) << classes.err;
               if (done) {
                   EXPECT_TRUE(contains(classes.out, "Kivro")) << classes.out;
               }
           },
           true});
}

}  // namespace
}  // namespace e2e
