// rc_compile_test.cpp: the resource compiler on small scripts: what the
// language offers (headers, names, expressions, nesting, code-page texts)
// and, for a table of bad scripts, the file and line of each error.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "../tempdir.h"
#include "basedos.h"
#include "pmwin.h"
#include "rc_compiler.h"
#include "res/templates.h"
#include "writers.h"

namespace {

namespace fs = std::filesystem;

// Writes small scripts into a temporary directory, runs the resource compiler on them and reads
// the results back. A good script must yield resources, whose bytes go through the readers in res
// and are compared with templates built by hand. A bad one must yield no resources and exactly the
// expected error text. The script lies in the directory itself and its inc subdirectory is the one
// include directory passed on, so tests choose where a file is found by where they write it.
// BadScripts reuses the fixture for a table of faulty scripts.
class Script : public ::testing::Test {
protected:
    // inc has to exist before write() puts a header there, since an ofstream does not create
    // directories.
    void SetUp() override { fs::create_directory(dir_ / "inc"); }
    fs::path write(const std::string &name, const std::string &text) {
        fs::path p = dir_ / name;
        // Binary mode keeps bytes such as 0x82 and the line ends as given. The temporary stream is
        // closed at the end of the statement, so the file is complete before the compiler opens
        // it.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    rc::Outcome compile(const std::string &text) {
        // The script has the same name each time, which is why the expected errors begin with
        // test.rc; a second call overwrites the first script.
        return rc::compile(write("test.rc", text), {dir_ / "inc"});
    }
    // The result points into c and is good only as long as c is; null means that no resource has
    // this type and id.
    const tools::Resource *find(const rc::Compiled &c, uint32_t type, uint32_t id) {
        for (const auto &r : c.resources)
            if (r.type == type && r.id == id) return &r;
        return nullptr;
    }

    testfs::TempDir tmp_;
    // Must stay below tmp_: members are initialised in the order of declaration, and this one
    // takes its value from tmp_.
    const fs::path dir_ = tmp_.path();
};

TEST_F(Script, CompilesHeadersNamesExpressionsAndNesting) {
    // The header gives the script an id worked out from an expression, a text with a byte above
    // 127, and a style of two flags without parentheses. Its #ifdef tests a platform name, so the
    // #error would stop the compile if such names did not count as defined.
    write("inc/ids.h",
          "/* ids.h: shared with C code */\n"
          "#ifndef IDS_H\n"
          "#define IDS_H\n"
          "#define ID_DLG   (10 + 5)\n"
          "#define ID_MENU  0x20\n"
          "#define LABEL    \"Na\x82me\"   // a code page 850 byte\n"
          "#define BASE_STYLE WS_VISIBLE | WS_GROUP\n"
          "#ifdef WS_VISIBLE\n"
          "#define SEEN_PLATFORM 1\n"
          "#else\n"
          "#error the platform names are missing\n"
          "#endif\n"
          "#endif\n");
    // The script mixes braces with BEGIN and END, doubles quotes inside a text, works out 2 - 7 as
    // a coordinate and puts a control inside a control. The second include of ids.h has to pass
    // without a complaint about redefined names.
    auto out = compile(
        "#include <pmwin.h>\n"
        "#include \"ids.h\"\n"
        "#include \"ids.h\"  /* guarded: a second include adds nothing */\n"
        "DLGTEMPLATE ID_DLG PRELOAD FIXED\n"
        "{\n"
        "  DIALOG \"Say \"\"hi\"\"\", ID_DLG, -5, 2 - 7, 100, 40, WS_VISIBLE | FS_DLGBORDER,\n"
        "         FCF_TITLEBAR | FCF_SYSMENU\n"
        "  {\n"
        "    CONTROL LABEL, 1, 0, 0, 50, 8, WC_STATIC, BASE_STYLE | SS_TEXT\n"
        "    CONTROL \"\", 2, 0, 10, 50, 30, \"MyClass\", 0 BEGIN\n"
        "      CONTROL \"x\\ty\", 3, 1, 1, 5, 5, WC_BUTTON, BS_AUTOCHECKBOX\n"
        "    END\n"
        "  }\n"
        "}\n"
        "MENU ID_MENU\n"
        "BEGIN\n"
        "  MENUITEM \"~One\", 1\n"
        "  MENUITEM SEPARATOR\n"
        "  SUBMENU \"~Two\", 2, MIS_TEXT, MIA_DISABLED\n"
        "  BEGIN\n"
        "    MENUITEM \"Three\", 3, MIS_TEXT | MIS_BREAK, MIA_CHECKED\n"
        "  END\n"
        "END\n");
    ASSERT_TRUE(out.compiled) << out.error;
    // ID_DLG is (10 + 5), so the dialog must be filed under 15.
    const auto *dlgRes = find(*out.compiled, RT_DIALOG, 15);
    ASSERT_NE(dlgRes, nullptr);
    auto dlg = res::readDialog(dlgRes->bytes);
    ASSERT_TRUE(dlg);

    // The expected template is built by hand and compared as a whole. What is not set here keeps
    // the default of its struct, such as x and y of the label, which the script puts at 0, 0.
    res::DialogTemplate want;
    want.frameCreateFlags = FCF_TITLEBAR | FCF_SYSMENU;
    want.frame.windowClass = 1;
    want.frame.text = "Say \"hi\"";
    want.frame.id = 15;
    want.frame.x = -5, want.frame.y = -5, want.frame.cx = 100, want.frame.cy = 40;
    want.frame.style = WS_VISIBLE | FS_DLGBORDER;
    // Little-endian fields: the length 10, the create flags 3 for title bar and system menu, a
    // zero word, and the id 15.
    want.frame.controlData = {10, 0, 3, 0, 0, 0, 0, 0, 15, 0};
    res::DialogItem label;
    // BASE_STYLE | SS_TEXT in the script has to come out as three flags, the two from the header
    // and SS_TEXT.
    label.windowClass = 5, label.text = "Na\x82me", label.style = WS_VISIBLE | WS_GROUP | SS_TEXT;
    label.id = 1, label.cx = 50, label.cy = 8;
    res::DialogItem inner;
    // The script holds a backslash and a t, which the compiler must turn into one tab character.
    inner.windowClass = 3, inner.text = "x\ty", inner.style = BS_AUTOCHECKBOX;
    inner.id = 3, inner.x = 1, inner.y = 1, inner.cx = 5, inner.cy = 5;
    res::DialogItem custom;
    // A quoted class leaves windowClass at its default and fills className instead.
    custom.className = "MyClass", custom.id = 2, custom.y = 10, custom.cx = 50, custom.cy = 30;
    // The lists take copies, so inner has to be complete before it goes into custom, and custom
    // before it goes into the frame.
    custom.children = {inner};
    want.frame.children = {label, custom};
    EXPECT_EQ(*dlg, want);

    const auto *menuRes = find(*out.compiled, RT_MENU, 0x20);
    ASSERT_NE(menuRes, nullptr);
    auto menu = res::readMenu(menuRes->bytes);
    ASSERT_TRUE(menu);
    res::MenuTemplate wantMenu;
    // An item without a style gets MIS_TEXT, a separator has neither id nor text, and SUBMENU adds
    // MIS_SUBMENU to the MIS_TEXT that the script wrote.
    wantMenu.items = {
        {MIS_TEXT, 0, 1, "~One", {}},
        {MIS_SEPARATOR, 0, 0, "", {}},
        {MIS_TEXT | MIS_SUBMENU, MIA_DISABLED, 2, "~Two", {{MIS_TEXT | MIS_BREAK, MIA_CHECKED, 3, "Three", {}}}},
    };
    EXPECT_EQ(*menu, wantMenu);

    // The build must recompile when the header changes.
    bool listed = false;
    // Only the file name is compared, so the test does not depend on how the compiler spells the
    // directory.
    for (const auto &d : out.compiled->dependencies) listed = listed || fs::path(d).filename() == "ids.h";
    EXPECT_TRUE(listed);
}

// The list control's template form: a CONTROL of the class WC_LISTBOX,
// read back as the window system's list box class.
TEST_F(Script, AListBoxIsAControlOfItsClass) {
    // The script includes nothing: WC_LISTBOX and the styles must be known to the compiler by
    // themselves.
    auto out = compile(
        "DLGTEMPLATE 7\nBEGIN\n  DIALOG \"Move\", 7, 0, 0, 200, 140, WS_VISIBLE, FCF_TITLEBAR\n  BEGIN\n"
        "    CONTROL \"\", 51, 8, 28, 184, 92, WC_LISTBOX, WS_VISIBLE | WS_TABSTOP | LS_NOADJUSTPOS\n"
        "  END\nEND\n");
    ASSERT_TRUE(out.compiled) << out.error;
    const tools::Resource *r = find(*out.compiled, RT_DIALOG, 7);
    ASSERT_NE(r, nullptr);
    auto t = res::readDialog(r->bytes);
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(t->frame.children.size(), 1u);
    const res::DialogItem &list = t->frame.children[0];
    // This 7 is the number of the list box class; that the dialog's id is also 7 has no bearing on
    // it.
    EXPECT_EQ(list.windowClass, 7u);
    EXPECT_EQ(list.style, WS_VISIBLE | WS_TABSTOP | LS_NOADJUSTPOS);
    EXPECT_EQ((std::vector<int>{list.x, list.y, list.cx, list.cy}), (std::vector<int>{8, 28, 184, 92}));
}

TEST_F(Script, FindsPointerFilesBesideTheScriptAndInIncludeDirs) {
    // An 8 by 8 image: each mask needs one byte a row, thus 8, and the 64 pixels take a byte each,
    // here index 1 of the two-colour palette.
    res::PointerImage img;
    img.cx = img.cy = 8;
    img.andMask.assign(8, 0);
    img.xorMask.assign(8, 0);
    img.pixels.assign(64, 1);
    img.palette = {0x000000, 0xFF0000};
    auto bytes = tools::writePointer({{img}});
    ASSERT_TRUE(bytes);
    std::string text(bytes->begin(), bytes->end());
    write("beside.ptr", text);
    write("inc/far.ptr", text);
    // The first name is unquoted and lies beside the script; the second is quoted, follows a load
    // option and is found only through the include directory.
    auto out = compile("POINTER 1 beside.ptr\nPOINTER 2 LOADONCALL \"far.ptr\"\n");
    ASSERT_TRUE(out.compiled) << out.error;
    ASSERT_EQ(out.compiled->resources.size(), 2u);
    // Both resources must hold the file's bytes unchanged.
    for (const auto &r : out.compiled->resources) EXPECT_EQ(r.bytes, *bytes);
}

struct BadScript {
    // Names the row in test output and, turned into an identifier, forms part of the test's name,
    // so two rows must not share it.
    const char *what;
    const char *script;
    const char *error;   // after "<dir>/"
};

const BadScript kBadScripts[] = {
    {"unknown style name",
     "DLGTEMPLATE 1\nBEGIN\n  DIALOG \"t\", 1, 0, 0, 9, 9, WS_VISIBLE | WS_VISIBEL\n  BEGIN\n  END\nEND\n",
     "test.rc:3: unknown name 'WS_VISIBEL'"},
    {"unknown id name", "\n\nMENU IDM_NOWHERE\nBEGIN\nEND\n", "test.rc:3: unknown name 'IDM_NOWHERE'"},
    {"unknown class name",
     "DLGTEMPLATE 1\nBEGIN\n  DIALOG \"t\", 1, 0, 0, 9, 9\n  BEGIN\n"
     "    CONTROL \"c\", 2, 0, 0, 1, 1, WC_SPINBUTTON, 0\n  END\nEND\n",
     "test.rc:5: unknown name 'WC_SPINBUTTON'"},
    {"number where a class belongs",
     "DLGTEMPLATE 1\nBEGIN\n  DIALOG \"t\", 1, 0, 0, 9, 9\n  BEGIN\n"
     "    CONTROL \"c\", 2, 0, 0, 1, 1, 5, 0\n  END\nEND\n",
     "test.rc:5: expected a window class (WC_* or a quoted class name)"},
    {"missing comma", "MENU 5\nBEGIN\n  MENUITEM \"x\" 3\nEND\n", "test.rc:3: expected ',', found '3'"},
    {"missing text", "MENU 5\nBEGIN\n  MENUITEM 3, 3\nEND\n", "test.rc:3: expected a quoted text, found '3'"},
    {"unknown statement", "STRINGTABLE\nBEGIN\nEND\n", "test.rc:1: unknown statement 'STRINGTABLE'"},
    {"unknown control statement",
     "DLGTEMPLATE 1\nBEGIN\n  DIALOG \"t\", 1, 0, 0, 9, 9\n  BEGIN\n    LTEXT \"c\", 2, 0, 0, 1, 1\n  END\nEND\n",
     "test.rc:5: expected CONTROL or END, found 'LTEXT'"},
    {"script ends inside a template", "DLGTEMPLATE 1\nBEGIN\n",
     "test.rc:2: expected DIALOG, found the end of the script"},
    {"missing include", "\n#include \"nothere.h\"\n", "test.rc:2: cannot find include file 'nothere.h'"},
    {"missing pointer file", "POINTER 1 missing.ptr\n", "test.rc:1: cannot find pointer file 'missing.ptr'"},
    {"not a pointer file", "POINTER 1 junk.ptr\n", "test.rc:1: 'junk.ptr' is not a pointer file"},
    {"resource id out of range", "MENU 70000\nBEGIN\nEND\n",
     "test.rc:1: resource id 70000 is out of range (1 to 65535)"},
    {"resource id zero", "MENU 0\nBEGIN\nEND\n", "test.rc:1: resource id 0 is out of range (1 to 65535)"},
    {"coordinate out of range",
     "DLGTEMPLATE 1\nBEGIN\n  DIALOG \"t\", 1, 40000, 0, 9, 9\n  BEGIN\n  END\nEND\n",
     "test.rc:3: x 40000 is out of range (-32768 to 32767)"},
    {"resource defined twice", "MENU 5\nBEGIN\nEND\nMENU 2+3\nBEGIN\nEND\n",
     "test.rc:4: a resource of this type with id 5 is already defined"},
    {"unterminated string", "MENU 5\nBEGIN\n  MENUITEM \"open, 1\nEND\n", "test.rc:3: unterminated string"},
    {"unterminated comment", "/* one\n two\n", "test.rc:1: unterminated comment"},
    {"byte outside a string", "MENU 5 \x85\n", "test.rc:1: unexpected character 0x85 outside a string"},
    {"bad number", "MENU 12ab\nBEGIN\nEND\n", "test.rc:1: bad number '12ab'"},
    {"unsupported code page", "CODEPAGE 1252\n", "test.rc:1: code page 1252 is not supported (850 or 437)"},
    {"macro with parameters", "#define F(x) x\n",
     "test.rc:1: #define of 'F': macros with parameters are not supported"},
    {"redefined name", "#define A 1\n#define A 2\n", "test.rc:2: 'A' redefined with another value"},
    {"platform name redefined", "#define WS_VISIBLE 1\n",
     "test.rc:1: #define of 'WS_VISIBLE': it is a name of the window system"},
    {"else without ifdef", "#else\n", "test.rc:1: #else without #ifdef or #ifndef"},
    {"unsupported directive", "#if 1\n", "test.rc:1: #if is not supported; use #ifdef or #ifndef"},
    {"expression nested too deeply", "MENU ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1\n",
     "test.rc:1: expression nested too deeply"},
    {"name defined by itself", "#define A B\n#define B A\nMENU A\nBEGIN\nEND\n", "test.rc:3: unknown name 'A'"},
    {"error directive", "#ifndef NEEDED\n#error NEEDED is not defined\n#endif\n",
     "test.rc:2: #error NEEDED is not defined"},
    // Errors inside a header name the header; errors in a name's value name
    // the place where the name is used.
    {"open conditional in a header", "#include \"open.h\"\n", "inc/open.h:2: #ifdef or #ifndef without #endif"},
    {"bad name in a define, used later",
     "#include \"style.h\"\nMENU 5\nBEGIN\n  MENUITEM \"x\", 1, MY_STYLE\nEND\n",
     "test.rc:4: unknown name 'MIS_BOGUS'"},
};

// gtest finds this through the argument's namespace and prints the row's name instead of its raw
// bytes, so it has to stay in the namespace of BadScript.
void PrintTo(const BadScript &s, std::ostream *os) { *os << s.what; }

// Script already derives from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class BadScripts : public Script, public ::testing::WithParamInterface<BadScript> {};

TEST_P(BadScripts, StopWithFileAndLine) {
    // The helper files are written for each row, whether it uses them or not. junk.ptr can be
    // opened but does not hold a pointer.
    write("junk.ptr", "this is not a pointer");
    write("inc/open.h", "/* open.h */\n#ifdef X\n");
    write("inc/style.h", "#define MY_STYLE MIS_TEXT | MIS_BOGUS\n");
    auto out = compile(GetParam().script);
    EXPECT_FALSE(out.compiled);
    // The expected text is joined to the directory as if it were a path, which puts the separator
    // in front of the file name.
    EXPECT_EQ(out.error, (dir_ / GetParam().error).string());
}

INSTANTIATE_TEST_SUITE_P(Table, BadScripts, ::testing::ValuesIn(kBadScripts),
                         [](const auto &info) {
                             // gtest allows letters, digits and underscores in a test name, so
                             // "missing comma" becomes missing_comma.
                             std::string name;
                             // The cast in the loop body matters because isalnum is undefined for
                             // negative values, which a plain char may have.
                             for (const char *c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(Script, MissingScriptIsAnError) {
    // Nothing was read, so the message carries the path but no line number.
    auto out = rc::compile(dir_ / "absent.rc", {});
    EXPECT_FALSE(out.compiled);
    EXPECT_EQ(out.error, (dir_ / "absent.rc").string() + ": cannot open the file");
}

}  // namespace
