// dialog_test.cpp: a dialog left open on the browser desktop stops nothing.
// While the password prompt waits on the page, a forwarded command that
// only reads is answered at once and one that would change anything is
// refused at once; the idle lock-up still fires, covers the prompt (the
// page is shown nothing but the cover and the lock-up's dialog) and runs
// above it; once the lock-up password is typed the prompt is back as it
// was, and the window of an "Always locked" folder that was open beneath
// closes only when the prompt's loop has unwound.
#include <signal.h>

#include <chrono>

#include "../workplace/workplace_fixture.h"
#ifdef WORKPLACE_WEB
#include "holding.h"
#include "lockup.h"
#include "page.h"
#include "store/homedb.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class Dialog : public WorkplaceTest {
protected:
    void SetUp() override {
        WorkplaceTest::SetUp();
        prepare();
        lock();
        Outcome made = wp({"create", "WPFolder", "Drafts", "<WP_DESKTOP>", "OBJECTID=<DRAFTS>;CLOSELOCK=YES"});
        ASSERT_EQ(made.status, 0) << made.err;
        ASSERT_EQ(wp({"lockup"}, std::string(kLockupPassword) + "\n" + kLockupPassword + "\n").status, 0);
        // One minute without input, and the minute short.
        {
            auto opened = store::HomeDatabase::open(home);
            ASSERT_TRUE(opened) << opened.message();
            const std::uint8_t one[] = {'1', 0};
            ASSERT_TRUE(opened->profiles().write(store::Profile::User, LOCKUP_APP, "AutoLockupMinutes", one));
        }
        env["WORKPLACE_TEST_MINUTE_MS"] = "3000";
    }
    std::vector<std::string> argv(const std::vector<std::string> &args) const {
        std::vector<std::string> all{(bin / "workplace").string()};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    // The command's outcome, once it ended within the bound.
    std::optional<Outcome> answeredWithin(const std::vector<std::string> &args, std::chrono::milliseconds bound) {
        Process command(argv(args), env);
        if (!command.waitEnded(bound)) return std::nullopt;
        return command.finish();
    }
    static bool isLayer(const json &m, bool lockedUp) {
        return m.value("t", "") == "layer" && m.value("lockedUp", false) == lockedUp;
    }
    static bool showsFrame(const json &layer, unsigned long hwnd) {
        for (const json &f : layer.value("frames", json::array()))
            if (f.value("hwnd", 0ul) == hwnd) return true;
        return false;
    }
};

TEST_F(Dialog, APromptLeftOpenAnswersCommandsAtOnceAndTheIdleLockUpCoversIt) {
    Holding desktop(Holder::Serve, bin, env);
    ASSERT_TRUE(desktop.serving());
    Page page(desktop.port(), desktop.token());
    ASSERT_TRUE(page.connected());

    // The window of "Always locked" Drafts stays open beneath the prompt.
    auto drafts = page.handleOf("Drafts");
    ASSERT_TRUE(drafts);
    auto draftsFrame = page.open(*drafts, "");
    ASSERT_TRUE(draftsFrame);
    auto letters = page.handleOf("Letters");
    ASSERT_TRUE(letters);
    page.doubleClick(*letters);
    auto prompt = page.nextModal();
    ASSERT_TRUE(prompt);

    // Answered at once: what only reads runs, what would change is refused.
    auto listed = answeredWithin({"list"}, 1s);
    ASSERT_TRUE(listed) << "list not answered within a second";
    EXPECT_EQ(listed->status, 0) << listed->err;
    EXPECT_TRUE(contains(listed->out, "Drafts")) << listed->out;
    auto renamed = answeredWithin({"rename", "Drafts", "Notes"}, 1s);
    ASSERT_TRUE(renamed) << "rename not answered within a second";
    EXPECT_EQ(renamed->status, 2);
    EXPECT_TRUE(contains(renamed->err, "a dialog is open on the desktop")) << renamed->err;
    auto refusedCall = answeredWithin({"register", "Other", "kivro"}, 1s);
    ASSERT_TRUE(refusedCall);
    EXPECT_EQ(refusedCall->status, 2);

    // The idle lock-up: the prompt leaves the page, the lock-up's dialog
    // comes above it, and nothing else is shown over the cover.
    ASSERT_TRUE(page.next([&](const json &m) { return m.value("t", "") == "closed" && m.value("hwnd", 0ul) == *prompt; }));
    auto covered = page.next([&](const json &m) { return isLayer(m, true); });
    ASSERT_TRUE(covered);
    auto lockup = page.nextModal();
    ASSERT_TRUE(lockup);
    EXPECT_NE(*lockup, *prompt);
    ASSERT_EQ((*covered)["frames"].size(), 1u) << covered->dump();
    EXPECT_EQ((*covered)["frames"][0].value("hwnd", 0ul), *lockup);
    // Drafts' window is not pulled from under the prompt's loop.
    EXPECT_FALSE(locked("Drafts"));

    page.type(*lockup, kLockupPassword);
    // The prompt is back as it was, its loop going on.
    ASSERT_TRUE(page.next([&](const json &m) { return m.value("t", "") == "dialog" && m.value("hwnd", 0ul) == *prompt; }));
    page.send({{"t", "input"}, {"root", *prompt}, {"key", "Escape"}});
    // Its loop unwound: Drafts' window closes (not under a new lock-up's
    // cover) and the folder locks itself again.
    ASSERT_TRUE(page.next([&](const json &m) { return isLayer(m, false) && !showsFrame(m, *draftsFrame); }));
    EXPECT_TRUE(locked("Drafts"));
    EXPECT_EQ(desktop.end(SIGTERM).status, 0);
}

}  // namespace
}  // namespace e2e
#endif
