// The home directory and the checks made on its files when it is opened:
// where it is, how it is made, and every kind of file it refuses to use.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <random>

#include "../otheruser.h"
#include "../sqlrows.h"
#include "test_home.h"

namespace {

namespace fs = std::filesystem;
using testhome::TempDir;

// Sets all three variables at once, so nothing of an earlier case shows through. There is no
// destructor: the values stay in the process after the object is gone, until the next Environment
// replaces them.
class Environment {
public:
    Environment(const char *workplace, const char *xdg, const char *home)
    {
        set("WORKPLACE_HOME", workplace);
        set("XDG_DATA_HOME", xdg);
        set("HOME", home);
    }

private:
    // Null removes the variable, while an empty string sets it to nothing. The two are different
    // states, and the directory test covers both.
    static void set(const char *name, const char *value)
    {
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
};

TEST(HomeDirectory, ComesFromTheEnvironmentInOrder)
{
    // WORKPLACE_HOME is taken as it stands, while the other two get a path appended: /x/data
    // becomes /x/data/workplace. An empty WORKPLACE_HOME counts as unset, and a relative
    // XDG_DATA_HOME is passed over in favour of HOME.
    struct Case {
        const char *workplace, *xdg, *home, *expected;
    } cases[] = {
        {"/w/home", "/x/data", "/u", "/w/home"},
        {nullptr, "/x/data", "/u", "/x/data/workplace"},
        {"", "/x/data", "/u", "/x/data/workplace"},
        {nullptr, nullptr, "/u", "/u/.local/share/workplace"},
        {nullptr, "relative/data", "/u", "/u/.local/share/workplace"},
    };
    for (const Case &c : cases) {
        Environment env(c.workplace, c.xdg, c.home);
        auto dir = store::HomeDatabase::defaultDirectory();
        ASSERT_TRUE(dir) << dir.message();
        EXPECT_EQ(*dir, fs::path(c.expected));
    }
    // With none of the three set there is nothing to build a path from, and the result is an error
    // instead of a guess.
    Environment none(nullptr, nullptr, nullptr);
    EXPECT_FALSE(store::HomeDatabase::defaultDirectory());
}

TEST(HomeDirectory, IsMadePrivateOnFirstUseAndOpensAgain)
{
    TempDir tmp;
    // None of these three levels exists yet, so opening has to make the parents as well.
    fs::path dir = tmp.path() / "a" / "b" / "workplace";
    Environment env(dir.c_str(), nullptr, "/nonexistent");
    {
        // Without an argument the directory comes from the environment set above; the second open
        // below names it outright and must find the same home.
        auto home = store::HomeDatabase::open();
        ASSERT_TRUE(home) << home.message();
        EXPECT_EQ(home->directory(), dir);
        ASSERT_TRUE(home->objects().saveObject(testhome::sampleObject(7, 1)));
    }
    struct stat st{};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions alone
    // to compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_regular_file(dir / "profiles.db"));
    EXPECT_TRUE(fs::is_regular_file(dir / "objects.db"));

    auto again = store::HomeDatabase::open(dir);
    ASSERT_TRUE(again) << again.message();
    auto loaded = again->objects().loadObject(7);
    // Two things are checked: that the load succeeded, and that it found a row. Hence the double
    // dereference below.
    ASSERT_TRUE(loaded && loaded->has_value());
    EXPECT_EQ(**loaded, testhome::sampleObject(7, 1));
}

// --- Files the home refuses -----------------------------------------------

const char kSecret[] = "hunter2-secret-title";

// A home whose objects hold a secret, so that messages can be checked for it.
void makeHome(const fs::path &dir)
{
    // The home is a local, so it is closed on return and the caller can spoil files that nobody
    // holds open. An ASSERT failing in here leaves this function but not the calling test.
    store::HomeDatabase home = testhome::openHome(dir);
    store::ObjectRecord o = testhome::sampleObject(5, 1);
    o.title = kSecret;
    o.state.setText("Kivro", 9, kSecret);
    ASSERT_TRUE(home.objects().saveObject(o));
    // The profile value puts the secret into profiles.db as well, so the message check means
    // something for both files.
    std::string value(kSecret);
    ASSERT_TRUE(home.profiles().write(store::Profile::User, "App", "Key",
                                      {reinterpret_cast<const std::uint8_t *>(value.data()), value.size()}));
}

std::string randomBytes(std::size_t n)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. Each char
    // keeps the low eight bits of one generator output.
    std::mt19937 gen(12345);
    std::string s(n, '\0');
    for (char &c : s)
        c = static_cast<char>(gen());
    return s;
}

// The spoil member is a plain function pointer, so the lambdas in the table cannot capture
// anything and work from the file path alone.
struct BadFile {
    const char *name;
    const char *expected; // a phrase of the message
    void (*spoil)(const fs::path &file);
};

// Each row spoils one file of a finished, closed home. The two schema rows change just the version
// number, which SQLite keeps in the file header, so the tables themselves stay sound.
const BadFile kBadFiles[] = {
    {"random bytes", "is not a database",
     [](const fs::path &f) { testhome::writeFile(f, randomBytes(8192)); }},
    {"empty file", "empty file", [](const fs::path &f) { testhome::writeFile(f, ""); }},
    {"foreign SQLite file", "of another kind",
     [](const fs::path &f) {
         // Removing the home's file first makes sqlRows create a new database; otherwise the table
         // would be added to the home's own.
         fs::remove(f);
         sqlRows(f, "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('hello');");
     }},
    {"newer schema", "version 99, newer than version",
     [](const fs::path &f) { sqlRows(f, "PRAGMA user_version=99"); }},
    {"older schema", "version 0, which this program cannot read",
     [](const fs::path &f) { sqlRows(f, "PRAGMA user_version=0"); }},
    {"the other kind of home file", "of another kind",
     [](const fs::path &f) {
         // Each file is replaced by its sibling, a sound database of this very program in the
         // wrong place, so being readable SQLite is not enough to pass.
         fs::path other = f.filename() == "objects.db" ? f.parent_path() / "profiles.db"
                                                        : f.parent_path() / "objects.db";
         fs::copy_file(other, f, fs::copy_options::overwrite_existing);
     }},
    {"a directory", "not a regular file",
     [](const fs::path &f) {
         // The path must be free first, as a directory cannot be made over an existing file.
         fs::remove(f);
         fs::create_directory(f);
     }},
};

TEST(HomeFiles, RefusedWithAClearMessageAndLeftByteForByte)
{
    // Two files and seven kinds of damage make fourteen cases, each in a fresh home, so no case
    // sees the damage of another.
    for (const char *name : {"profiles.db", "objects.db"}) {
        for (const BadFile &bad : kBadFiles) {
            SCOPED_TRACE(std::string(name) + ": " + bad.name);
            TempDir tmp;
            makeHome(tmp.path());
            fs::path file = tmp.path() / name;
            bad.spoil(file);
            // Taken after the spoiling, because it is the spoiled file that opening must leave
            // alone. The directory case has no bytes to compare and is skipped below.
            std::string before = fs::is_regular_file(file) ? testhome::readFile(file) : "";

            auto home = store::HomeDatabase::open(tmp.path());
            ASSERT_FALSE(home);
            EXPECT_NE(home.message().find(file.string()), std::string::npos) << home.message();
            EXPECT_NE(home.message().find(bad.expected), std::string::npos) << home.message();
            EXPECT_EQ(home.message().find(kSecret), std::string::npos) << home.message();
            if (fs::is_regular_file(file)) {
                EXPECT_EQ(testhome::readFile(file), before);
            }
            // A second try meets the same file and the same answer.
            EXPECT_FALSE(store::HomeDatabase::open(tmp.path()));
        }
    }
}

// Damage behind a sound header shows when the pages are read; from then on
// nothing more is written into the file.
TEST(HomeFiles, DamageFoundLaterStopsAllWrites)
{
    TempDir tmp;
    {
        store::HomeDatabase home = testhome::openHome(tmp.path());
        std::vector<store::ObjectRecord> many;
        // Two thousand objects make the file span many pages, leaving plenty behind the header to
        // damage.
        for (store::ObjectHandle h = 1; h <= 2000; ++h)
            many.push_back(testhome::sampleObject(h, 1));
        ASSERT_TRUE(home.objects().saveObjects(many));
    }
    fs::path file = tmp.path() / "objects.db";
    std::string bytes = testhome::readFile(file);
    ASSERT_GT(bytes.size(), 16384u);
    // The first 4096 bytes stay, and with them the SQLite header, so the file still looks like a
    // database. A file of 20480 bytes would get 16384 bytes of noise. The size check above also
    // keeps this subtraction from wrapping round.
    std::string noise = randomBytes(bytes.size() - 4096);
    bytes.replace(4096, noise.size(), noise);
    testhome::writeFile(file, bytes);

    auto home = store::HomeDatabase::open(tmp.path());
    // Either outcome is accepted: opening may already meet the damage, or it shows when the
    // objects are loaded. Both must name the file.
    if (!home) {
        EXPECT_NE(home.message().find(file.string()), std::string::npos) << home.message();
    } else {
        auto loaded = home->objects().loadObjects();
        ASSERT_FALSE(loaded);
        EXPECT_NE(loaded.message().find("damaged"), std::string::npos) << loaded.message();
        EXPECT_NE(loaded.message().find(file.string()), std::string::npos) << loaded.message();
        // This comes after the failed load on purpose, since that load is what reveals the damage
        // and must stop the saving.
        auto saved = home->objects().saveObject(testhome::sampleObject(1, 2));
        EXPECT_FALSE(saved);
    }
    // Assigning an error drops the open home, so anything that closing might write is in the file
    // before the bytes are compared.
    home = base::Error{"closed"};
    EXPECT_EQ(testhome::readFile(file), bytes);
}

// --- A home that cannot be written ------------------------------------------

TEST(HomeReadOnly, OpensForLookingAndLosesNothing)
{
    TempDir tmp;
    fs::path dir = tmp.path() / "home";
    fs::create_directory(dir);
    // The other user needs the execute bit on the parent directory to reach the home inside it.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    // Permission bits do not hold back root, so the checks run as another user, in a child so that
    // this process keeps its own. Each step returns its own number, from 10 to 17, and the
    // parent's assertion shows which one failed.
    int rc = testhome::inChild([&]() -> int {
        if (!testfs::becomeOtherUser(tmp.path(), {dir}))
            return 10;
        {
            auto home = store::HomeDatabase::open(dir);
            if (!home || !home->objects().saveObject(testhome::sampleObject(3, 1)))
                return 11;
            // Still open while the directory turns read-only: saving goes on.
            ::chmod(dir.c_str(), 0500);
            if (!home->objects().saveObject(testhome::sampleObject(3, 2)))
                return 12;
        }
        // Closed cleanly: the home is all in its files, and opens for looking.
        auto looking = store::HomeDatabase::open(dir);
        // The directory has mode 0500 by now, so this open finds a home it can read but not write,
        // and must say why.
        if (!looking || looking->whyNotWritable().find("not writable") == std::string::npos)
            return 13;
        auto seen = looking->objects().loadObject(3);
        if (!seen || !seen->has_value() || **seen != testhome::sampleObject(3, 2))
            return 14;
        base::Status refused = looking->objects().saveObject(testhome::sampleObject(3, 3));
        if (refused || refused.message().find("cannot be written") == std::string::npos)
            return 15;
        // A read-only file in a writable directory opens for looking too.
        ::chmod(dir.c_str(), 0700);
        ::chmod((dir / "objects.db").c_str(), 0400);
        // The directory is writable again and objects.db alone is read-only, which must give a
        // different reason from the one above.
        auto readOnlyFile = store::HomeDatabase::open(dir);
        if (!readOnlyFile || readOnlyFile->whyNotWritable().find("read-only") == std::string::npos)
            return 16;
        if (readOnlyFile->objects().saveObject(testhome::sampleObject(3, 4)))
            return 17;
        ::chmod((dir / "objects.db").c_str(), 0600);
        // Both modes are back to 0700 and 0600 here, so the parent can open the home normally.
        return 0;
    });
    ASSERT_EQ(rc, 0);
    store::HomeDatabase home = testhome::openHome(dir);
    auto loaded = home.objects().loadObject(3);
    ASSERT_TRUE(loaded && loaded->has_value());
    // Generation 2 was the last save accepted; 3 and 4 were refused and must have left no trace.
    EXPECT_EQ(**loaded, testhome::sampleObject(3, 2));
}

} // namespace
