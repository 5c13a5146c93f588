// Code page tables: sample letters of both code pages, the shape of the
// upper-case tables, and the committed tables against those the generator
// writes from the host's code pages.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "nls/cptables.h"

namespace {

// Checks the lookup tables behind the conversions in three ways: chosen letters against known
// capitals, rules that hold for all 256 bytes, and the committed source against fresh output of
// the generator. The last check runs the generator as a separate process on a temporary file and
// compares the texts line by line, so a failure names the first line that differs.
TEST(CodepageTables, UpperCaseOfSampleLetters)
{
    // Equal bytes mean that the letter has no capital in that page and must stay as it is: a acute
    // goes from A0 to B5 in 850 but remains A0 in 437.
    const struct {
        ULONG cp;
        BYTE lower;
        BYTE upper;
        const char *what;
    } cases[] = {
        {850, 'a', 'A', "a"},           {850, 'z', 'Z', "z"},
        {850, 0x82, 0x90, "e acute"},   {850, 0x87, 0x80, "c cedilla"},
        {850, 0xA4, 0xA5, "n tilde"},   {850, 0x81, 0x9A, "u diaeresis"},
        {850, 0xA0, 0xB5, "a acute"},   {850, 0x85, 0xB7, "a grave"},
        {850, 0x9B, 0x9D, "o stroke"},  {850, 0xE7, 0xE8, "thorn"},
        {850, 0xE1, 0xE1, "sharp s"},   {850, 0x98, 0x98, "y diaeresis"},
        {850, 0x90, 0x90, "E acute"},   {850, '1', '1', "digit"},
        {437, 'q', 'Q', "q"},           {437, 0x82, 0x90, "e acute"},
        {437, 0x87, 0x80, "c cedilla"}, {437, 0xA4, 0xA5, "n tilde"},
        {437, 0x84, 0x8E, "a diaeresis"}, {437, 0x86, 0x8F, "a ring"},
        {437, 0xA0, 0xA0, "a acute: no capital in 437"},
        {437, 0x85, 0x85, "a grave: no capital in 437"},
        {437, 0xE5, 0xE4, "sigma"},     {437, 0xE0, 0xE0, "alpha: no capital in 437"},
        {437, 0xE1, 0xE1, "sharp s"},   {437, 0x98, 0x98, "y diaeresis"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.cp) + " " + c.what);
        const nls::CodepageTable *table = nls::findCodepage(c.cp);
        // Stops the test before the null table would be dereferenced.
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->upper[c.lower], c.upper);
    }
    EXPECT_EQ(nls::findCodepage(1252), nullptr);
}

TEST(CodepageTables, UpperCaseIsStableAndKeepsAscii)
{
    for (ULONG cp : {850u, 437u}) {
        const nls::CodepageTable &t = *nls::findCodepage(cp);
        EXPECT_EQ(t.id, cp);
        for (unsigned b = 0; b < 256; ++b) {
            SCOPED_TRACE(std::to_string(cp) + " byte " + std::to_string(b));
            // Upper-casing twice must equal upper-casing once: in 850, 82 gives 90 and 90 gives
            // 90.
            EXPECT_EQ(t.upper[t.upper[b]], t.upper[b]);
            if (b < 0x80) {
                EXPECT_EQ(t.unicode[b], b);
                EXPECT_EQ(t.upper[b], b >= 'a' && b <= 'z' ? b - 32 : b);
            }
        }
    }
}

std::string readFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line where two texts differ; empty when they agree.
std::string firstDifference(const std::string &generated, const std::string &committed)
{
    std::istringstream a(generated), b(committed);
    std::string la, lb;
    for (int line = 1;; ++line) {
        // Both streams are read in every round to stay in step. The flags tell an ended text from
        // one with an empty line. A missing newline after the last line is not seen as a
        // difference.
        bool moreA = (bool)std::getline(a, la), moreB = (bool)std::getline(b, lb);
        if (!moreA && !moreB)
            return "";
        if (moreA != moreB || la != lb)
            return "line " + std::to_string(line) + ": generated \"" + (moreA ? la : "(end)") +
                   "\", committed \"" + (moreB ? lb : "(end)") + "\"";
    }
}

TEST(CodepageTables, CommittedTablesMatchTheCodepages)
{
    // Must be a writable array, because mkstemp puts the chosen name in place of the X's.
    char out[] = "/tmp/cptables-XXXXXX";
    int fd = mkstemp(out);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string command = std::string(CPGEN_PATH) + " " + out;
    int status = std::system(command.c_str());
    // Read and removed before the assertions: a failing ASSERT or the skip leaves the test at once
    // and would leave the file behind.
    std::string generated = readFile(out);
    std::remove(out);

    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 77 is the generator's sign that it cannot run here, so it must be tested before
    // the check for 0.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "the host cannot convert the code pages";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(firstDifference(generated, readFile(CPTABLES_SOURCE)), "")
        << "the committed tables differ from the code pages: rebuild them (target nls_tables)";
}

} // namespace
