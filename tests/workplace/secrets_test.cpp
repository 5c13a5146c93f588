// No password, typed or set, ever shows: not in what the programs write
// (the object model's trace included), not in any file of the home, raw
// bytes of the databases and their write-ahead logs included, in any
// letter case — neither while the shell runs nor after it has ended.
#include "workplace_fixture.h"

namespace e2e {
namespace {

class Secrets : public WorkplaceTest {
protected:
    void SetUp() override {
        WorkplaceTest::SetUp();
        env["SOM_TRACELEVEL"] = "1";
    }
    // The passwords found in a text, in any letter case.
    static std::vector<std::string> leaked(const std::string &text) {
        std::vector<std::string> found;
        std::string haystack = lower(text);
        for (const std::string &password : kPasswords)
            if (contains(haystack, lower(password))) found.push_back(password);
        return found;
    }
    void expectNoneInHome(const char *when) {
        for (const auto &[path, bytes] : filesBelow(home))
            EXPECT_TRUE(leaked(bytes).empty()) << when << ": " << path << " holds " << leaked(bytes).front();
    }
    void expectNoneIn(const Outcome &o) {
        EXPECT_TRUE(leaked(o.out).empty()) << "standard output holds " << leaked(o.out).front();
        EXPECT_TRUE(leaked(o.err).empty()) << "standard error holds " << leaked(o.err).front();
    }
};

TEST_F(Secrets, NoPasswordReachesTheOutputTheTraceOrTheHome) {
    prepare();
    std::string nl = "\n";
    // Every way a password enters: typed at the prompt (wrong and right),
    // a setup string, the Access page (a change and a mismatch), lockup.
    lock();
    openWith(kWrongPassword);
    openWith(kDefaultPassword);
    wp({"setup", "Letters", "--setup-file", "-"}, std::string("PASSWORD=") + kSetupPassword + ";");
    lock();
    wp({"settings", "Letters", "Access"}, kSetupPassword + nl + kNewPassword + "\t" + kNewPassword + nl);
    wp({"settings", "Letters", "Access"}, kMismatch + std::string("\t") + lower(kMismatch) + nl);
    wp({"lockup"}, kLockupPassword + nl + kLockupPassword + nl);
    wp({"lockup"}, kLockupPassword + nl + kWrongPassword + nl);
    wp({"settings", "Letters", "Access"}, "\t\t \n");
    lock();
    openWith(kLockupPassword);
    ASSERT_TRUE(contains(info(), "\"5\":1")) << "the scenario ran as meant";
    ASSERT_TRUE(contains(log[3].out, "Wrong password !"));
    ASSERT_TRUE(contains(log[3].out, "In Kivro:kivro_AskPassword")) << "traced";

    // A session keeps the shell running: its home is read while it runs.
    // Enter closes the message box of the wrong password; a password typed
    // where a command is read is not shown either.
    Process session({(bin / "workplace").string()}, env);
    session.write(std::string("menu Letters \"~Lock access\"\nopen Letters\n") + kWrongPassword +
                  "\n\n" + kNewPassword + "\nopen Letters\n" + kLockupPassword + "\ninfo Letters --json\n");
    ASSERT_TRUE(session.waitForOutput("{\"handle\"", std::chrono::seconds(30))) << session.outSoFar();
    EXPECT_TRUE(std::filesystem::exists(home + "/objects.db-wal"));
    expectNoneInHome("while the session runs");
    Outcome ended = session.finish();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_TRUE(contains(ended.out, "== Wrong password ! ==\n  Folder locked\n  < OK >\n"));
    EXPECT_TRUE(contains(ended.out, "Letters (default view):\n"));
    EXPECT_TRUE(contains(ended.err, "unknown command"));
    expectNoneIn(ended);

    for (const Outcome &o : log) expectNoneIn(o);
    expectNoneInHome("after the last run");
}

}  // namespace
}  // namespace e2e
