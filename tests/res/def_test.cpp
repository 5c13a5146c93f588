// def_test.cpp: the module definition compiler: what a definition yields
// (name, description, exports, the version script and the module section),
// and, for a table of bad definitions, the file and line of each error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../tempdir.h"
#include "def_parser.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;

// Feeds short module definitions to the parser and compares what comes out. parse() writes the
// text to m.def in a temporary directory and returns an outcome holding either a module or an
// error. A good definition is followed on into the version script and through the module section
// and back, while the parameterized suite reuses the same fixture to run each row of the table of
// bad ones.
class Definition : public ::testing::Test {
protected:
    def::Outcome parse(const std::string &text, std::string_view expected = {}) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the parser opens it.
        std::ofstream(dir_ / "m.def") << text;
        return def::parse(dir_ / "m.def", expected);
    }
    // Must be declared before dir_, which is initialized from it; members are built in the order
    // of declaration.
    testfs::TempDir tmp_;
    const fs::path dir_ = tmp_.path();
};

TEST_F(Definition, ReadsNameDescriptionAndExports) {
    // Packs several accepted spellings into one text: a lower-case keyword, comments, a blank line
    // and "@ 2" with a space. The expected name "kivro" also differs from "Kivro" in case only.
    auto out = parse(
        "; a comment\n"
        "library Kivro INITINSTANCE TERMINSTANCE\n"
        "DESCRIPTION 'Kivro Class Library'   ; trailing comment\n"
        "\n"
        "EXPORTS\n"
        "    M_KivroNewClass @3\n"
        "    KivroClassData  @1 DATA\n"
        "    KivroNewClass   @ 2\n",
        "kivro");
    ASSERT_TRUE(out.module) << out.error;
    EXPECT_EQ(out.module->name, "Kivro");
    EXPECT_EQ(out.module->description, "Kivro Class Library");
    // The exports come back ordered by ordinal, though the text gives them as 3, 1, 2.
    std::vector<res::ModuleExport> want = {
        {1, true, "KivroClassData"}, {2, false, "KivroNewClass"}, {3, false, "M_KivroNewClass"}};
    ASSERT_EQ(out.module->exports.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(out.module->exports[i].ordinal, want[i].ordinal);
        EXPECT_EQ(out.module->exports[i].data, want[i].data);
        EXPECT_EQ(out.module->exports[i].name, want[i].name);
    }

    // The script carries names only; ordinals and the DATA mark travel in the module section
    // checked below.
    EXPECT_EQ(def::versionScript(*out.module, "m.def"),
              "/* Exports of the module Kivro, made from m.def: these names and no others. */\n"
              "{\n"
              "  global:\n"
              "    KivroClassData;\n"
              "    KivroNewClass;\n"
              "    M_KivroNewClass;\n"
              "  local: *;\n"
              "};\n");

    // The module section reads back as written.
    auto section = tools::writeModuleInfo(*out.module);
    auto back = res::readModuleInfo(section);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Kivro");
    EXPECT_EQ(back->description, "Kivro Class Library");
    ASSERT_EQ(back->exports.size(), 3u);
    EXPECT_EQ(back->exports[0].name, "KivroClassData");
    EXPECT_TRUE(back->exports[0].data);
    EXPECT_EQ(back->exports[2].ordinal, 3u);
}

struct BadDefinition {
    const char *what;
    const char *text;
    const char *error;   // after "<dir>/m.def:"
};

const BadDefinition kBad[] = {
    {"no library", "DESCRIPTION 'x'\n", "1: no LIBRARY statement"},
    {"library twice", "LIBRARY mod\nLIBRARY mod\n", "2: second LIBRARY statement"},
    {"name of another module", "LIBRARY other\n", "1: module name 'other' differs from the module built, 'mod'"},
    {"library without name", "LIBRARY\n", "1: LIBRARY needs a module name"},
    {"unknown library option", "LIBRARY mod PROTMODE\n", "1: unknown LIBRARY option 'PROTMODE'"},
    {"unquoted description", "LIBRARY mod\nDESCRIPTION Kivro\n", "2: DESCRIPTION needs one quoted text"},
    {"unterminated description", "LIBRARY mod\nDESCRIPTION 'Kivro\n", "2: unterminated quoted text"},
    {"unknown statement", "LIBRARY mod\nHEAPSIZE 4096\n", "2: unknown statement 'HEAPSIZE'"},
    {"export without ordinal", "LIBRARY mod\nEXPORTS\n  Foo\n", "3: export 'Foo' needs an ordinal (@n)"},
    {"ordinal zero", "LIBRARY mod\nEXPORTS\n  Foo @0\n", "3: export 'Foo': ordinal 0 is out of range (1 to 65535)"},
    {"ordinal too large", "LIBRARY mod\nEXPORTS\n  Foo @65536\n",
     "3: export 'Foo': ordinal 65536 is out of range (1 to 65535)"},
    {"ordinal not a number", "LIBRARY mod\nEXPORTS\n  Foo @x1\n", "3: export 'Foo': bad ordinal 'x1'"},
    {"ordinal used twice", "LIBRARY mod\nEXPORTS\n  Foo @1\n  Bar @1\n", "4: ordinal 1 is already given to 'Foo'"},
    {"name exported twice", "LIBRARY mod\nEXPORTS\n  Foo @1\n  Foo @2\n", "4: 'Foo' is exported twice"},
    {"bad export name", "LIBRARY mod\nEXPORTS\n  1Foo @1\n", "3: bad export name '1Foo'"},
    {"internal name", "LIBRARY mod\nEXPORTS\n  Foo=Bar @1\n", "3: export 'Foo': internal names are not supported"},
    {"unknown export keyword", "LIBRARY mod\nEXPORTS\n  Foo @1 NONAME\n", "3: export 'Foo': unknown keyword 'NONAME'"},
};

// gtest finds this by the argument's namespace, so it has to stay beside the struct; failures then
// show the row's title instead of raw bytes.
void PrintTo(const BadDefinition &d, std::ostream *os) { *os << d.what; }

// Definition already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadDefinitions : public Definition, public ::testing::WithParamInterface<BadDefinition> {};

TEST_P(BadDefinitions, StopWithFileAndLine) {
    auto out = parse(GetParam().text, "mod");
    EXPECT_FALSE(out.module);
    EXPECT_EQ(out.error, (dir_ / "m.def").string() + ":" + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, BadDefinitions, ::testing::ValuesIn(kBad), [](const auto &info) {
    std::string name;
    // Test names may hold only letters, digits and underscores, and must be unique: "library
    // twice" becomes "library_twice". A new row needs a title that is its own and has no other
    // punctuation.
    for (const char *c = info.param.what; *c; ++c) name += *c == ' ' ? '_' : *c;
    return name;
});

}  // namespace
