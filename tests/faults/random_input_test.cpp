/*
** random_input_test.cpp: inputs of random bytes never bring the shell or
** the resource compiler down.  A short run from a fixed seed, so that a
** failure comes back on every run; the fuzz targets search far wider.
** Setup strings go to a plain folder and a Kivro folder of the real module;
** resource scripts to the compiler held in memory.  The strings are partly
** noise and partly keywords and statements, so that both the refusals and
** the paths behind them are taken.
*/
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rc_compiler.h"
#include "wps/host/shell.h"
#include "somcall.hpp"

namespace {

/* Bytes of noise, or pieces from the vocabulary, mixed. */
class Noise {
public:
    explicit Noise(unsigned seed) : random_(seed) {}

    std::string text(const std::vector<std::string> &words, size_t pieces) {
        std::string out;
        for (size_t i = 0; i < pieces; ++i) {
            switch (random_() % 4) {
            case 0:
                for (int n = random_() % 6; n >= 0; --n) out += char(random_() % 256);
                break;
            case 1:
                out += std::to_string(int(random_() % 70000) - 1000);
                break;
            default:
                out += words[random_() % words.size()];
            }
        }
        return out;
    }
    size_t below(size_t n) { return random_() % n; }

private:
    std::mt19937 random_;
};

const std::vector<std::string> kSetupWords = {
    "TITLE=", "OBJECTID=<", ">", "CLOSELOCK=", "COMMONPWD=", "NOMOVE=", "NODELETE=", "NORENAME=", "YES", "no",
    "=", ";", ";;", "password=", "x", "\n", "<WP_DESKTOP>", "  ", "PASSWORD"};

const std::vector<std::string> kScriptWords = {
    "DLGTEMPLATE ", "DIALOG ", "CONTROL ", "MENU ", "MENUITEM ", "SUBMENU ", "SEPARATOR ", "POINTER ",
    "CODEPAGE ", "BEGIN ", "END ", "{", "}", "\"text\"", "\"\\x41\\\"", ",", " | ", "+", "-", "(", ")",
    "WS_VISIBLE", "WC_BUTTON", "WC_ENTRYFIELD", "FCF_TITLEBAR", "MIS_TEXT", "\n", "#define A ", "#define B A A\n",
    "#ifdef A\n", "#ifndef B\n", "#else\n", "#endif\n", "#include \"nothing.h\"\n", "#include <pmwin.h>\n",
    "/*", "*/", "//", "\\\n", "LOADONCALL ", "850 ", "437 ", "A ", "B "};

class RandomInput : public ::testing::Test {
protected:
    void SetUp() override {
        wps::ShellConfig config;
        config.sink = &home;
        config.views = &views;
        config.dialogActive = [] { return false; };
        ASSERT_TRUE(shell.start(config));
        ASSERT_NE(shell.loadClass("Kivro", "kivro"), nullptr);
    }
    void TearDown() override { shell.shutdown(); }

    wps::MemoryStateSink home;
    wps::FakeViewHost views;
    wps::Shell shell;
};

TEST_F(RandomInput, SetupStringsNeverCrashAndScansNeverOverrun) {
    WPObject *folder = shell.create("WPFolder", "TITLE=Plain");
    WPObject *safe = shell.create("Kivro", "TITLE=Safe");
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(safe, nullptr);
    auto scan = SOM_RESOLVE(WPObject, wpScanSetupString, folder);
    Noise noise(7);
    for (int run = 0; run < 3000; ++run) {
        std::string setup = noise.text(kSetupWords, 1 + noise.below(12));
        setup.resize(std::strlen(setup.c_str()));
        SCOPED_TRACE("run " + std::to_string(run));
        for (const char *key : {"TITLE", "OBJECTID", "PASSWORD", "CLOSELOCK", "NOMOVE"}) {
            ULONG cb = 0;
            if (!scan(folder, setup.c_str(), key, nullptr, &cb)) continue;
            std::vector<char> exact(cb + 1, '#');
            ULONG got = cb;
            ASSERT_TRUE(scan(folder, setup.c_str(), key, exact.data(), &got));
            ASSERT_EQ(got, cb);
            ASSERT_EQ(std::strlen(exact.data()) + 1, cb);
            ASSERT_EQ(exact[cb], '#');   /* nothing past the buffer it was given */
        }
        shell.setup(folder, setup);
        /* Only a few strings name a PASSWORD the class would seal: sealing
        ** is slow by design. */
        std::string upper = setup;
        for (char &c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        bool seals = run % 100 != 0 && upper.find("PASSWORD=") != std::string::npos;
        if (!seals) shell.setup(safe, setup);
        if (WPObject *made = shell.create(seals || noise.below(2) ? "WPFolder" : "Kivro", setup)) shell.destroy(made);
        shell.endOfEvent();
    }
}

TEST(RandomScripts, ResourceScriptsEitherCompileOrSayWhereTheyFail) {
    Noise noise(11);
    size_t compiled = 0;
    for (int run = 0; run < 3000; ++run) {
        std::string script = noise.text(kScriptWords, 1 + noise.below(40));
        rc::Outcome outcome = rc::compileText(script, "random.rc", {});
        if (outcome.compiled) {
            ++compiled;
        } else {
            ASSERT_FALSE(outcome.error.empty()) << script;
            ASSERT_NE(outcome.error.find(':'), std::string::npos) << outcome.error;
        }
    }
    /* The vocabulary makes a few well-formed scripts; so the compiler's
    ** paths past the first error were taken too. */
    EXPECT_GT(compiled, 0u);
}

/* Names whose bodies use the one before twice: forty lines would make 2^40
** tokens, or replace empty names 2^40 times.  Refused, at once. */
TEST(RandomScripts, DoublingDefinesAreRefusedAtTheirUse) {
    for (const char *first : {"#define A0 1\n", "#define E\n#define A0 E E\n"}) {
        std::string script = first;
        for (int i = 1; i < 40; ++i)
            script += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
        script += "MENU 1 BEGIN A39 END\n";
        rc::Outcome outcome = rc::compileText(script, "doubling.rc", {});
        ASSERT_FALSE(outcome.compiled);
        EXPECT_NE(outcome.error.find("doubling.rc:"), std::string::npos) << outcome.error;
        EXPECT_NE(outcome.error.find("#define"), std::string::npos) << outcome.error;
    }
}

} // namespace
