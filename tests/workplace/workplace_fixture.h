// workplace_fixture.h: a fresh home for every test and the programs run on
// it: workplace (one command a run, or a session), dravlen and the start
// script.  Every password a test types or sets is one of kPasswords, so
// that one test can look for all of them where none may be.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace e2e {

inline constexpr const char *kDefaultPassword = "tulipbed";   // the shipped one
inline constexpr const char *kNewPassword = "Marigold7";
inline constexpr const char *kWrongPassword = "gardenia";
inline constexpr const char *kLockupPassword = "Hyacinth";
inline constexpr const char *kSetupPassword = "snapdragon";
inline constexpr const char *kMismatch = "Verbena";   // typed against "verbena"
inline const std::vector<std::string> kPasswords = {kDefaultPassword, kNewPassword, kWrongPassword,
                                                    kLockupPassword, kSetupPassword, kMismatch};

inline bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

inline std::string lower(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

class WorkplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char *build = std::getenv("WP_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "WP_BUILD_DIR names the build";
        bin = std::filesystem::path(build) / "bin";
        buildDir = build;
        std::string pattern = (std::filesystem::temp_directory_path() / "workplace-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        home = scratch + "/home";
        runtime = scratch + "/run";
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
        env = {{"WORKPLACE_HOME", home},
               {"XDG_RUNTIME_DIR", runtime},
               {"SOM_TRACELEVEL", ""},
               {"DOSBEEP_LOG", scratch + "/beeps"},
               {"WORKPLACE_CODEPAGE", ""},
               {"LIBPATH", ""}};
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }

    // workplace with these arguments, `input` on standard input.
    Outcome wp(const std::vector<std::string> &args, const std::string &input = "") {
        std::vector<std::string> argv{(bin / "workplace").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        Outcome o = run(argv, input, env);
        log.push_back(o);
        return o;
    }
    Outcome dravlen(const std::vector<std::string> &args) {
        std::vector<std::string> argv{(bin / "dravlen").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, "", env);
    }

    // The user's first steps: Kivro registered in the place of WPFolder,
    // and the folder Letters <LETTERS> on the desktop.
    void prepare() {
        ASSERT_EQ(wp({"register", "Kivro", "kivro"}).status, 0);
        ASSERT_EQ(dravlen({"WPFolder", "Kivro", "O"}).status, 1);
        Outcome made = wp({"create", "WPFolder", "Letters", "<WP_DESKTOP>", "OBJECTID=<LETTERS>"});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    void lock(const std::string &object = "Letters") {
        Outcome o = wp({"menu", object, "~Lock access"});
        ASSERT_EQ(o.status, 0) << o.err;
    }
    // Opens a locked folder with the password typed at the prompt.
    Outcome openWith(const std::string &password, const std::string &object = "Letters") {
        return wp({"open", object}, password + "\n");
    }
    std::string info(const std::string &object = "Letters") { return wp({"info", object, "--json"}).out; }
    bool locked(const std::string &object = "Letters") { return contains(info(object), "<Private>"); }

    std::filesystem::path bin;
    std::string buildDir, scratch, home, runtime;
    Environment env;
    std::vector<Outcome> log;   // every workplace run of the test
};

}  // namespace e2e
