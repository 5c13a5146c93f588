// classload_test.cpp: a start that cannot have the class in the place of
// WPFolder.  For each cause (the module missing, cut short as a linker
// leaves it while it writes it anew, too many open files, too little
// memory, its entry of the profile damaged) and each way a home is run (a
// command a run, a session, the browser desktop): the locked folder and
// what it holds are never opened, listed or changed, each command naming
// them ends with 2 and says why, a folder made before the replacement
// still works, and once the cause is gone the next start has the folder
// locked as before.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "workplace_fixture.h"
#include "../sqlrows.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Cause { Missing, CutShort, TooManyFiles, NoMemory, DamagedEntry };
enum class Mode { OneShot, Session, Serve };

struct CauseRow {
    Cause cause;
    const char *name;
    const char *told;   // what the refusal says of the cause
};

const CauseRow kCauses[] = {
    {Cause::Missing, "Missing", "no file kivlock.so in the module search path"},
    {Cause::CutShort, "CutShort", "kivlock.so: the file ends before its sections"},
    {Cause::TooManyFiles, "TooManyFiles", "too many open files"},
    {Cause::NoMemory, "NoMemory", "out of memory"},
    {Cause::DamagedEntry, "DamagedEntry", "its entry Kivro of Workplace:Classes does not read as it was written"},
};

void PrintTo(const CauseRow &row, std::ostream *out) { *out << row.name; }
void PrintTo(Mode mode, std::ostream *out) {
    static const char *const kModes[] = {"OneShot", "Session", "Serve"};
    *out << kModes[static_cast<int>(mode)];
}

std::string bytesOf(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file put in place whole at once, as a linker's output or a copy ends.
void putInPlace(const fs::path &file, const std::string &bytes) {
    fs::path next = file.string() + ".new";
    std::ofstream(next, std::ios::binary) << bytes;
    fs::rename(next, file);
}

class ClassLoad : public WorkplaceTest {
protected:
    void SetUp() override {
        WorkplaceTest::SetUp();
        // Kivro from a module of the test's own, so that the test can take
        // it away without touching the build's.
        libDir = scratch + "/lib";
        fs::create_directory(libDir);
        module = libDir / "kivlock.so";
        moduleBytes = bytesOf(fs::path(buildDir) / "lib" / "kivro.so");
        ASSERT_FALSE(moduleBytes.empty());
        putInPlace(module, moduleBytes);
        env["LIBPATH"] = libDir.string();

        ASSERT_EQ(wp({"register", "Kivro", "kivlock"}).status, 0);
        Outcome plain = wp({"create", "WPFolder", "Plain", "<WP_DESKTOP>", "OBJECTID=<PLAIN>"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        ASSERT_EQ(dravlen({"WPFolder", "Kivro", "O"}).status, 1);
        Outcome letters = wp({"create", "WPFolder", "Letters", "<WP_DESKTOP>", "OBJECTID=<LETTERS>"});
        ASSERT_EQ(letters.status, 0) << letters.err;
        Outcome inner = wp({"create", "WPFolder", "Receipts", "<LETTERS>"});
        ASSERT_EQ(inner.status, 0) << inner.err;
        innerHandle = inner.out.substr(0, inner.out.find('\n'));
        lock();
        ASSERT_TRUE(locked());
        entry = sqlRows(fs::path(home) / "profiles.db",
                        "SELECT hex(value) FROM entry WHERE app='Workplace:Classes' AND key='Kivro'");
        ASSERT_EQ(entry, "6B69766C6F636B00|\n");   // "kivlock" and its terminator
    }

    void apply(Cause cause) {
        switch (cause) {
        case Cause::Missing: fs::remove(module); break;
        case Cause::CutShort: putInPlace(module, moduleBytes.substr(0, moduleBytes.size() / 2)); break;
        case Cause::TooManyFiles: env["WORKPLACE_TEST_LOADER_FAULT"] = "open:EMFILE"; break;
        case Cause::NoMemory: env["WORKPLACE_TEST_LOADER_FAULT"] = "mmap:ENOMEM"; break;
        case Cause::DamagedEntry: setEntry("6B69766C6F636B01"); break;   // one bit of the terminator flipped
        }
    }
    void undo() {
        putInPlace(module, moduleBytes);
        env["WORKPLACE_TEST_LOADER_FAULT"] = "";
        setEntry("6B69766C6F636B00");
    }
    void setEntry(const std::string &hex) {
        sqlRows(fs::path(home) / "profiles.db",
                "UPDATE entry SET value=X'" + hex + "' WHERE app='Workplace:Classes' AND key='Kivro'");
    }

    // The holder of the mode, started on the home as it is now; none for
    // a command a run.
    std::unique_ptr<Process> holder(Mode mode) {
        std::vector<std::string> argv{(bin / "workplace").string()};
        if (mode == Mode::OneShot) return nullptr;
        if (mode == Mode::Serve) {
            argv.insert(argv.end(), {"serve", "--port", "0"});
            auto p = std::make_unique<Process>(argv, env);
            EXPECT_TRUE(p->waitForOutput("Open the desktop at", 20s)) << p->outSoFar();
            return p;
        }
        auto p = std::make_unique<Process>(argv, env);
        p->write("info <WP_DESKTOP>\n");
        EXPECT_TRUE(p->waitForOutput("handle:", 20s)) << p->outSoFar();
        return p;
    }
    void end(std::unique_ptr<Process> p, Mode mode) {
        if (!p) return;
        if (mode == Mode::Serve) ::kill(p->pid(), SIGTERM);
        Outcome o = p->finish();
        EXPECT_EQ(o.status, 0) << o.err;
    }

    fs::path libDir, module;
    std::string moduleBytes, innerHandle, entry;
};

using Row = std::tuple<CauseRow, Mode>;

class EveryCause : public ClassLoad, public ::testing::WithParamInterface<Row> {};

TEST_P(EveryCause, TheLockedFolderSleepsAndWakesLockedOnceTheCauseIsGone) {
    const auto &[row, mode] = GetParam();
    if (mode == Mode::Serve && contains(wp({"help", "serve"}).out, "left out of this build"))
        GTEST_SKIP() << "built without serve";
    apply(row.cause);
    auto held = holder(mode);

    // Whatever names the folder or what it holds, the right password typed
    // or not: nothing opens, lists or changes it.
    const std::vector<std::vector<std::string>> naming = {
        {"open", "Letters"},        {"list", "Letters"},          {"rename", "Letters", "Opened"},
        {"info", "<LETTERS>"},      {"info", innerHandle},        {"move", innerHandle, "<WP_DESKTOP>"},
        {"delete", "<LETTERS>"},    {"setup", "Letters", "CLOSELOCK=NO"},
        {"menu", "letters", "~Unlock access"},
    };
    for (const auto &args : naming) {
        Outcome o = wp(args, std::string(kDefaultPassword) + "\n");
        std::string what = args[0] + " " + args[1];
        EXPECT_EQ(o.status, 2) << what << "\n" << o.out << o.err;
        EXPECT_TRUE(contains(o.err, "stays asleep in this run")) << what << ": " << o.err;
        EXPECT_TRUE(contains(o.err, "class Kivro cannot be loaded")) << what << ": " << o.err;
        EXPECT_TRUE(contains(o.err, row.told)) << what << ": " << o.err;
        EXPECT_FALSE(contains(o.out, "Receipts")) << what << ": " << o.out;
    }
    EXPECT_TRUE(contains(wp({"info", innerHandle}).err, "inside \"Letters\""));
    Outcome desktop = wp({"list"});
    EXPECT_EQ(desktop.status, 0) << desktop.err;
    EXPECT_TRUE(contains(desktop.out, "Plain"));
    EXPECT_FALSE(contains(desktop.out, "Receipts"));

    // The folder made before the replacement is a plain one and works.
    Outcome plain = wp({"list", "Plain"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(wp({"rename", "Plain", "Plainer"}).status, 0);
    EXPECT_EQ(wp({"info", "<PLAIN>"}).status, 0);
    end(std::move(held), mode);

    // The cause gone, the next start has the folder as it was: locked,
    // with its title and its contents.
    undo();
    EXPECT_TRUE(locked());
    EXPECT_EQ(openWith(kWrongPassword).status, 1);
    EXPECT_TRUE(contains(wp({"info", innerHandle}).out, "Receipts"));
    EXPECT_EQ(wp({"info", "Plainer"}).status, 0);
}

std::string rowName(const ::testing::TestParamInfo<Row> &info) {
    return std::string(std::get<0>(info.param).name) + "_" + ::testing::PrintToString(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Causes, EveryCause,
                         ::testing::Combine(::testing::ValuesIn(kCauses),
                                            ::testing::Values(Mode::OneShot, Mode::Session, Mode::Serve)),
                         rowName);

// A cause that passes within the start's tries (the file absent for the
// first two, as while a linker writes it anew) leaves the folder locked.
TEST_F(ClassLoad, ACauseThatPassesWithinTheTriesLeavesTheFolderLocked) {
    env["WORKPLACE_TEST_LOADER_FAULT"] = "open:ENOENT:2";
    Outcome o = openWith(kWrongPassword);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_FALSE(contains(o.err, "asleep")) << o.err;
}

// The module written anew over and over, as a linker does (the file
// removed, then written a piece at a time) while commands start: each
// start has the locked folder locked or asleep, never plain.
TEST_F(ClassLoad, AModuleRelinkedWhileCommandsStartNeverLetsTheFolderOpen) {
    std::atomic<bool> done{false};
    std::thread linker([&] {
        while (!done) {
            fs::remove(module);
            std::ofstream out(module, std::ios::binary);
            for (size_t at = 0; at < moduleBytes.size() && !done; at += 64 << 10) {
                out.write(moduleBytes.data() + at, std::min<size_t>(64 << 10, moduleBytes.size() - at));
                out.flush();
                std::this_thread::yield();
            }
        }
    });
    for (int i = 0; i < 20; ++i) {
        Outcome o = openWith(kWrongPassword);
        EXPECT_TRUE(o.status == 1 || o.status == 2) << o.status << " " << o.err;   // locked, or asleep
        if (o.status == 2) {
            EXPECT_TRUE(contains(o.err, "stays asleep")) << o.err;
        }
    }
    done = true;
    linker.join();
    putInPlace(module, moduleBytes);
    EXPECT_TRUE(locked());
}

// Too few descriptors for real: at no limit does the locked folder open
// with a wrong password, and where the limit falls inside the loader the
// refusal names the cause.
TEST_F(ClassLoad, TooFewDescriptorsNeverOpenTheLockedFolder) {
    if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit";
    bool named = false;
    for (int limit = 6; limit <= 40 && !named; ++limit) {
        std::string nofile = "--nofile=" + std::to_string(limit);
        Outcome o = run({"/usr/bin/prlimit", nofile, (bin / "workplace").string(), "open", "Letters"},
                        std::string(kWrongPassword) + "\n", env);
        EXPECT_NE(o.status, 0) << nofile << ": " << o.out << o.err;
        named = o.status == 2 && contains(o.err, "too many open files") && contains(o.err, "stays asleep");
    }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer's own descriptors move the limits; the loader's hook
    // shows the cause in those builds.
    EXPECT_TRUE(named) << "no limit fell inside the loader";
#endif
}

}  // namespace
}  // namespace e2e
