// The home's content files: the type told from the bytes, a draft that is
// whole once kept and gone when not, copies of their own, the sweep of
// what no row names, and a full disk that leaves nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "../smalldisk.h"
#include "../tempdir.h"
#include "store/contentfiles.h"
#include "store/contentmove.h"

namespace {

namespace fs = std::filesystem;

// Directory order is unspecified, so the names are sorted to let tests compare whole lists. With
// the error code, a directory that cannot be opened gives an empty list instead of an exception.
// Names beginning with a dot are listed too, so unfinished part files count.
std::vector<std::string> filesIn(const fs::path &dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// its expected bytes instead of throwing.
std::string readAll(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Feeds the sniffer as a reader with a small buffer would. The last piece is cut to what remains:
// 10 bytes in pieces of 3 go in as 3, 3, 3 and 1. Empty bytes never reach feed, so the type is
// then asked of a fresh sniffer.
std::string typeOf(std::string_view bytes, std::string_view name, size_t piece) {
    store::TypeSniffer sniffer;
    for (size_t at = 0; at < bytes.size(); at += piece)
        sniffer.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    return sniffer.type(name);
}

TEST(ContentType, TheBytesSayFirstAndTheNameOnlyWhereTheySayNothing) {
    struct Case {
        std::string bytes;
        const char *name;
        const char *type;
    };
    // Rows holding a zero byte give their length, since a plain literal would end at the first
    // zero. Several names contradict the bytes on purpose: words called scan.jpg are still text.
    // With no bytes at all the name can decide, yet an empty .png comes out as text.
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "letter.txt", "image/png"},
        {"\xff\xd8\xff\xe0rest", "a.png", "image/jpeg"},
        {"GIF89a....", "x", "image/gif"},
        {"GIF87a....", "x", "image/gif"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "x.bin", "image/webp"},
        {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "x", "application/octet-stream"},
        {"plain words\n", "scan.jpg", "text/plain"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xb7\n", "x", "text/plain"},
        {"caf\xe9\n", "x.txt", "application/octet-stream"},        // a code page's byte
        {"\xc0\xaf", "x", "application/octet-stream"},              // overlong
        {std::string("a\0b", 3), "x.txt", "application/octet-stream"},
        {"\xed\xa0\x80", "x", "application/octet-stream"},          // a surrogate
        {"\xf4\x90\x80\x80", "x", "application/octet-stream"},      // past U+10FFFF
        {"ends in \xe2\x82", "x", "application/octet-stream"},       // cut short
        {"", "report.pdf", "application/pdf"},
        {"", "empty.png", "text/plain"},
        {"", "notes", "text/plain"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The answer must not depend on where the reads fall. Pieces of 1 split every signature
        // and multibyte character; pieces of 3 cut the four-byte character in the UTF-8 row after
        // its second byte; 4096 takes each row whole.
        for (size_t piece : {size_t(1), size_t(3), size_t(4096)})
            EXPECT_EQ(typeOf(c.bytes, c.name, piece), c.type) << "in pieces of " << piece;
    }
}

TEST(ContentFiles, ADraftIsWholeOnceKeptAndGoneWhenNot) {
    testfs::TempDir home;
    store::ContentFiles files(home.path());
    std::string kept;
    {
        auto draft = files.draft();
        ASSERT_TRUE(draft) << draft.message();
        EXPECT_TRUE(store::ContentFiles::validName(draft->name()));
        ASSERT_EQ(::write(draft->fd(), "abc", 3), 3);
        kept = draft->name();
        ASSERT_TRUE(draft->keep());
    }
    {
        // This draft leaves its block without keep, so its file must be gone by the listing after
        // the block, while the draft kept above stays.
        auto dropped = files.draft();
        ASSERT_TRUE(dropped);
        ASSERT_EQ(::write(dropped->fd(), "xyz", 3), 3);
        EXPECT_EQ(filesIn(files.directory()).size(), 2u);   // the part file, while it is written
    }
    EXPECT_EQ(filesIn(files.directory()), std::vector<std::string>{kept});
    EXPECT_EQ(readAll(files.pathOf(kept)), "abc");
    // Masking with all permission bits makes this an exact match: 0700 for the directory here and
    // 0600 for the file below.
    EXPECT_EQ(fs::status(files.directory()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(files.pathOf(kept)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    auto copy = files.copy(kept);
    ASSERT_TRUE(copy) << copy.message();
    EXPECT_NE(*copy, kept);
    EXPECT_EQ(readAll(files.pathOf(*copy)), "abc");
    // The original goes before the copy is read again, so a copy that merely pointed at the first
    // name would fail here.
    files.remove(kept);
    EXPECT_EQ(readAll(files.pathOf(*copy)), "abc");
    EXPECT_FALSE(files.openForReading("../objects.db"));
    EXPECT_FALSE(files.openForReading(kept));
}

TEST(ContentFiles, TheSweepTakesWhatNoRowNames) {
    testfs::TempDir home;
    store::ContentFiles files(home.path());
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        auto draft = files.draft();
        ASSERT_TRUE(draft);
        names.push_back(draft->name());
        ASSERT_TRUE(draft->keep());
    }
    // The temporary stream is closed at the end of this statement, so the leftover is on disk
    // before the sweep starts.
    std::ofstream(files.directory() / ".leftover.part") << "half";
    auto swept = files.sweep({names[0], names[2]});
    ASSERT_TRUE(swept) << swept.message();
    // Four files were there and two are named to the sweep, so it takes the unnamed middle draft
    // and the leftover part file.
    EXPECT_EQ(*swept, 2u);
    std::vector<std::string> left{names[0], names[2]};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(filesIn(files.directory()), left);
}

TEST(ContentFiles, AFullDiskStoresNothing) {
    testfs::TempDir scratch;
    fs::path home = scratch.path() / "home";
    if (!testfs::mountSmallDisk(home, 1u << 20)) GTEST_SKIP() << "no mount namespace here";
    store::ContentFiles files(home);
    // The source lies outside the small disk, so its 2 MiB fit here and run out of room only when
    // stored on the 1 MiB disk.
    fs::path source = scratch.path() / "big";
    std::ofstream(source, std::ios::binary) << std::string(2u << 20, '\x80');
    int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto stored = store::storeFrom(files, fd, 64u << 20, "big");
    ::close(fd);
    ASSERT_FALSE(stored);
    EXPECT_NE(stored.message().find("the disk is full"), std::string::npos) << stored.message();
    // The listing includes part files, so a half-written draft left behind would fail this.
    EXPECT_TRUE(filesIn(files.directory()).empty());
}

} // namespace
