// content_test.cpp: data files, end to end.  Files of each kind come in
// with `import`, show in their view and go out whole with `export` and
// `cat` (compared by digest), alone or beside a running session; nothing
// inside a locked folder comes in or out; a copied folder's data files
// have contents of their own; an import killed, a full disk and a file
// over the limit leave nothing half-stored.
#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "../smalldisk.h"
#include "../sqlrows.h"
#include "workplace_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

std::string digest(const std::string &bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), md, &length, EVP_sha256(), nullptr), 1);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += {kHex[md[i] >> 4], kHex[md[i] & 15]};
    return hex;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Bytes that are no valid UTF-8 and match no picture signature.
std::string otherBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + 13) % 251 | 0x80);
    return bytes;
}

class DataFiles : public WorkplaceTest {
protected:
    std::vector<std::string> contentFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(home + "/content", ec))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::unique_ptr<Process> session() {
        auto s = std::make_unique<Process>(std::vector<std::string>{(bin / "workplace").string()}, env);
        s->write("info <WP_DESKTOP>\n");
        EXPECT_TRUE(s->waitForOutput("handle:", 20s)) << s->outSoFar();
        return s;
    }
    std::string handleLine(const Outcome &o) { return o.out.substr(0, o.out.find('\n')); }
};

struct Kind {
    const char *name;
    std::string bytes;
    const char *fileName;
    std::vector<std::string> shown;   // what its view shows, a line each
};

TEST_F(DataFiles, EachKindComesInOpensAndGoesOutWhole) {
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR", 8) + otherBytes(40);
    std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + otherBytes(60);
    std::string other = otherBytes(3000);
    std::string longText(4 * 1024 * 1024 + 1, 'a');
    // The terminal has no way to the person's computer: it names the command.
    const std::string hint = "workplace export OBJECT PATH saves it to a file.";
    const Kind kinds[] = {
        {"text", "Dear Ann,\nthe roses are \xc3\xa0 point.\r\nYours\n", "letter.txt",
         {"Dear Ann,", "the roses are \xc3\xa0 point.", "Yours"}},
        {"png picture", png, "garden", {std::to_string(png.size()) + " bytes, image/png"}},
        {"jpeg picture", jpeg, "scan.jpg", {std::to_string(jpeg.size()) + " bytes, image/jpeg"}},
        {"other", other, "ledger.txt", {"3000 bytes, application/octet-stream", hint}},
        {"text over 4 MiB", longText, "long.txt", {"4194305 bytes, text/plain", hint}},
    };
    for (bool beside : {false, true}) {
        std::unique_ptr<Process> held = beside ? session() : nullptr;
        for (const Kind &kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + (beside ? " beside a session" : " alone"));
            std::string dir = scratch + "/" + (beside ? "b" : "a");
            std::filesystem::create_directories(dir);
            std::string source = dir + "/" + kind.fileName;
            writeFile(source, kind.bytes);
            Outcome in = wp({"import", source});
            ASSERT_EQ(in.status, 0) << in.err;
            std::string handle = handleLine(in);

            EXPECT_TRUE(contains(wp({"list"}).out, handle + "\t")) << handle;
            EXPECT_TRUE(contains(wp({"info", handle}).out, "class:    WPDataFile\n"));
            Outcome opened = wp({"open", handle});
            ASSERT_EQ(opened.status, 0) << opened.err;
            std::string expected = std::string(kind.fileName) + " (default view):\n";
            for (const std::string &line : kind.shown) expected += line + "\n";
            EXPECT_EQ(opened.out, expected);

            std::string out = dir + "/out-" + handle;
            Outcome exported = wp({"export", handle, out});
            ASSERT_EQ(exported.status, 0) << exported.err;
            EXPECT_EQ(digest(readFile(out)), digest(kind.bytes));
            Outcome again = wp({"export", handle, out});
            EXPECT_EQ(again.status, 1);
            EXPECT_TRUE(contains(again.err, "--force")) << again.err;
            EXPECT_EQ(wp({"export", handle, out, "--force"}).status, 0);
            EXPECT_EQ(digest(readFile(out)), digest(kind.bytes));
            Outcome cat = wp({"cat", handle});
            EXPECT_EQ(cat.status, 0) << cat.err;
            EXPECT_EQ(digest(cat.out), digest(kind.bytes));
            if (held) {
                // The session's own shell made it: it lists it too.
                held->write("list\n");
                EXPECT_TRUE(held->waitForOutput(handle + "\t", 20s)) << held->outSoFar();
            }
        }
        if (held) {
            EXPECT_EQ(held->finish().status, 0);
        }
    }
}

TEST_F(DataFiles, NothingInsideALockedFolderComesInOrOut) {
    prepare();
    std::string note = scratch + "/note.txt";
    writeFile(note, "kept behind a password\n");
    Outcome in = wp({"import", "--into", "Letters", note});
    ASSERT_EQ(in.status, 0) << in.err;
    std::string handle = handleLine(in);
    lock();
    for (bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside a session" : "alone");
        std::unique_ptr<Process> held = beside ? session() : nullptr;
        Outcome into = wp({"import", "--into", "Letters", note});
        EXPECT_EQ(into.status, 1);
        EXPECT_TRUE(contains(into.err, "locked")) << into.err;
        Outcome out = wp({"export", handle, scratch + "/out"});
        EXPECT_EQ(out.status, 1);
        EXPECT_FALSE(std::filesystem::exists(scratch + "/out"));
        Outcome cat = wp({"cat", handle});
        EXPECT_EQ(cat.status, 1);
        EXPECT_EQ(cat.out, "");
        EXPECT_FALSE(contains(cat.err, "password")) << cat.err;
        if (held) held->finish();
    }
    EXPECT_EQ(contentFiles().size(), 1u);
}

// A locked folder that stays asleep keeps its data files' contents: a
// stored file is never taken in under a name that one of them holds.
TEST_F(DataFiles, ASleepingFolderKeepsItsContentsFromImportStored) {
    prepare();
    std::string note = scratch + "/note.txt";
    writeFile(note, "kept behind a password\n");
    std::string handle = handleLine(wp({"import", "--into", "Letters", note}));
    lock();
    std::string name = rawSql(home, "SELECT content FROM object WHERE handle=" + handle);
    name = name.substr(0, name.find('|'));
    ASSERT_EQ(name.size(), 32u);
    rawSql(home, "UPDATE object SET state=x'0001' WHERE object_id='<LETTERS>'");
    Outcome taken = wp({"import-stored", name, "23", "text/plain", "taken"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_TRUE(contains(taken.err, "another data file's")) << taken.err;
    EXPECT_FALSE(contains(wp({"list"}).out, "taken"));
    EXPECT_EQ(contentFiles(), std::vector<std::string>{name});
}

TEST_F(DataFiles, AFolderCopyHasContentsOfItsOwn) {
    ASSERT_EQ(wp({"create", "WPFolder", "Box", "<WP_DESKTOP>", "OBJECTID=<BOX>"}).status, 0);
    std::string a = scratch + "/a.txt", b = scratch + "/b.bin";
    writeFile(a, "first note\n");
    writeFile(b, otherBytes(70000));
    ASSERT_EQ(wp({"import", "--into", "<BOX>", a, b}).status, 0);
    Outcome copied = wp({"copy", "<BOX>", "<WP_DESKTOP>"});
    ASSERT_EQ(copied.status, 0) << copied.err;
    std::string copy = handleLine(copied);
    EXPECT_EQ(contentFiles().size(), 4u);
    std::vector<std::string> inCopy;
    for (const std::string &line : [&] {
             std::vector<std::string> lines;
             std::istringstream listed(wp({"list", copy}).out);
             for (std::string l; std::getline(listed, l);) lines.push_back(l);
             return lines;
         }())
        inCopy.push_back(line.substr(0, line.find('\t')));
    ASSERT_EQ(inCopy.size(), 2u);
    // The shadow of one opens its view; deleting the originals leaves the
    // copies whole, and takes the originals' content files away.
    Outcome shadow = wp({"shadow", inCopy[0], "<WP_DESKTOP>"});
    ASSERT_EQ(shadow.status, 0) << shadow.err;
    EXPECT_TRUE(contains(wp({"open", handleLine(shadow)}).out, "first note\n"));
    ASSERT_EQ(wp({"delete", "<BOX>"}).status, 0);
    EXPECT_EQ(contentFiles().size(), 2u);
    EXPECT_EQ(digest(wp({"cat", inCopy[0]}).out), digest(readFile(a)));
    EXPECT_EQ(digest(wp({"cat", inCopy[1]}).out), digest(readFile(b)));
}

// The one-shot run holds the home while it imports from a pipe; killed
// with half the bytes in, the next start finds neither object nor file.
TEST_F(DataFiles, AnImportKilledLeavesNothingBehind) {
    ASSERT_EQ(wp({"info", "<WP_DESKTOP>"}).status, 0);   // the home, made
    std::string fifo = scratch + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Process importing({(bin / "workplace").string(), "import", fifo}, env);
    int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::string half = otherBytes(1 << 20);
    ASSERT_EQ(::write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
    bool drafted = false;
    for (auto until = std::chrono::steady_clock::now() + 20s; !drafted && std::chrono::steady_clock::now() < until;) {
        for (const std::string &name : contentFiles()) drafted = drafted || name.ends_with(".part");
        if (!drafted) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(drafted);
    ASSERT_EQ(::kill(importing.pid(), SIGKILL), 0);
    importing.waitEnded(20s);
    ::close(writer);
    Outcome listed = wp({"list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_FALSE(contains(listed.out, "WPDataFile"));
    EXPECT_TRUE(contentFiles().empty());
}

// A disk too small for the file: the import is refused as a full disk,
// nothing of it stays, and the data file already there is whole.
TEST_F(DataFiles, AFullDiskKeepsNothingHalfStored) {
    if (!testfs::mountSmallDisk(home, 3u << 20)) GTEST_SKIP() << "no mount namespace here";
    std::string note = scratch + "/note.txt", big = scratch + "/big.bin";
    writeFile(note, "stays whole\n");
    writeFile(big, otherBytes(6u << 20));
    for (bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside a session" : "alone");
        std::unique_ptr<Process> held = beside ? session() : nullptr;
        Outcome kept = wp({"import", note});
        ASSERT_EQ(kept.status, 0) << kept.err;
        size_t files = contentFiles().size();
        Outcome full = wp({"import", big});
        EXPECT_NE(full.status, 0);
        EXPECT_TRUE(contains(full.err, "the disk is full")) << full.err;
        EXPECT_EQ(contentFiles().size(), files);
        EXPECT_EQ(wp({"cat", handleLine(kept)}).out, "stays whole\n");
        if (held) held->finish();
    }
}

TEST_F(DataFiles, AFileOverTheLimitIsRefusedByItsSize) {
    ASSERT_EQ(wp({"info", "<WP_DESKTOP>"}).status, 0);
    sqlRows(home + "/profiles.db",
            "INSERT OR REPLACE INTO entry VALUES(0, 'Workplace', 'MaxFileMB', x'3100')");
    std::string big = scratch + "/big.bin";
    writeFile(big, otherBytes((1u << 20) + 1));
    Outcome refused = wp({"import", big});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.err, "larger than the largest data file, 1 MB")) << refused.err;
    EXPECT_TRUE(contentFiles().empty());
    EXPECT_FALSE(contains(wp({"list"}).out, "WPDataFile"));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Beside a running session the bytes never pass through its thread: a
// cat whose reader does not read holds up nothing of the session.
TEST_F(DataFiles, ACatThatIsNotReadStopsNothingBesideASession) {
    std::string big = scratch + "/big.bin";
    std::string bytes = otherBytes(8u << 20);
    writeFile(big, bytes);
    auto held = session();
    Outcome in = wp({"import", big});
    ASSERT_EQ(in.status, 0) << in.err;
    // Its output is a pipe that nobody reads until the end.
    Process cat({(bin / "workplace").string(), "cat", handleLine(in)}, env);
    Outcome info = wp({"info", handleLine(in)});
    EXPECT_EQ(info.status, 0) << info.err;
    held->write("list\n");
    EXPECT_TRUE(held->waitForOutput("\tbig.bin\n", 20s)) << held->outSoFar();
    Outcome out = cat.finish();
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(digest(out.out), digest(bytes));
    held->finish();
}

// Locking a folder closes the views of everything inside it, at any
// depth: from its menu, and as an "Always locked" folder's last view
// closes.
TEST_F(DataFiles, LockingAFolderClosesWhatIsInside) {
    prepare();
    Outcome inner = wp({"create", "WPFolder", "Inner", "<LETTERS>", "OBJECTID=<INNER>"});
    ASSERT_EQ(inner.status, 0) << inner.err;
    std::string note = scratch + "/note.txt";
    writeFile(note, "deep inside\n");
    Outcome in = wp({"import", "--into", "<INNER>", note});
    ASSERT_EQ(in.status, 0) << in.err;
    std::string file = handleLine(in);
    struct Case {
        const char *how;
        std::vector<std::string> lockCommands;
    };
    const Case cases[] = {
        {"from the menu", {"menu Letters \"~Lock access\""}},
        {"always locked", {"setup Letters CLOSELOCK=YES", "close Letters"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        auto held = session();
        held->write("open Letters\nopen <INNER>\nopen " + file + "\nlist <INNER>\n");
        ASSERT_TRUE(held->waitForOutput(file + "\t", 20s)) << held->outSoFar();
        for (const std::string &command : c.lockCommands) held->write(command + "\n");
        held->write("info Letters\n");
        ASSERT_TRUE(held->waitForOutput("<Private>", 20s)) << held->outSoFar();
        // The views inside went with the lock: none is left to close.
        Outcome closed = wp({"close", file});
        EXPECT_EQ(closed.status, 1);
        EXPECT_TRUE(contains(closed.err, "no open view")) << closed.err;
        held->finish();
        ASSERT_EQ(openWith(kDefaultPassword).status, 0);
        ASSERT_EQ(wp({"setup", "Letters", "CLOSELOCK=NO"}).status, 0);
    }
}

}  // namespace
}  // namespace e2e
