// The Settings notebook and its Access page, driven by keys on standard
// input through `settings OBJECT Access`: a new password, a verification
// that differs, and "Use DESKTOP password" with the lock-up password set
// by `lockup`, which asks for the current one before it changes it.
#include "workplace_fixture.h"

namespace e2e {
namespace {

class AccessPage : public WorkplaceTest {
protected:
    // Types on the Access page: the new password, Tab, its verification,
    // Enter (Apply); the message box takes the end of input.
    Outcome change(const std::string &password, const std::string &verification,
                   const std::string &before = "") {
        return wp({"settings", "Letters", "Access"}, before + password + "\t" + verification + "\n");
    }
    // Locks the folder unless it is locked (a failed open leaves it so),
    // then opens it with the password.
    bool opensWith(const std::string &password) {
        if (!locked()) lock();
        return openWith(password).status == 0;
    }
};

TEST_F(AccessPage, TheNotebookListsItsTabsAndALockedFolderAsksFirst) {
    prepare();
    Outcome tabs = wp({"settings", "Letters"});
    ASSERT_EQ(tabs.status, 0) << tabs.err;
    EXPECT_TRUE(contains("\n" + tabs.out, "\nAccess\n")) << tabs.out;
    // The desktop, a Kivro too, gets no Access page.
    Outcome desktop = wp({"settings", "<WP_DESKTOP>"});
    EXPECT_EQ(desktop.status, 0);
    EXPECT_FALSE(contains(desktop.out, "Access")) << desktop.out;

    lock();
    Outcome refused = wp({"settings", "Letters"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.out, "== Folder access ==")) << refused.out;
    EXPECT_FALSE(contains(refused.out, "Access\n"));
    Outcome asked = wp({"settings", "Letters"}, std::string(kDefaultPassword) + "\n");
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.out.substr(asked.out.size() - tabs.out.size()), tabs.out);
    EXPECT_EQ(wp({"settings", "Letters", "Nowhere"}).status, 1);
}

TEST_F(AccessPage, ANewPasswordTypedTwiceReplacesTheOldOne) {
    prepare();
    Outcome o = change(kNewPassword, kNewPassword);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(contains(o.out, "== Change applied ! ==\n  < OK >\n")) << o.out;
    EXPECT_TRUE(contains(o.out, "New password:  [*********]"));
    EXPECT_FALSE(opensWith(kDefaultPassword));
    EXPECT_TRUE(opensWith(kNewPassword));
}

TEST_F(AccessPage, AVerificationThatDiffersChangesNothing) {
    prepare();
    // Alike but for letter case: compared as typed.
    Outcome o = change(kMismatch, lower(kMismatch));
    ASSERT_EQ(o.status, 0);
    EXPECT_TRUE(contains(o.out, "== Wrong verification ! ==\n  Retry !\n  < OK >\n")) << o.out;
    EXPECT_FALSE(contains(o.out, "Change applied !"));
    EXPECT_TRUE(opensWith(kDefaultPassword));
    EXPECT_FALSE(opensWith(kMismatch));
}

TEST_F(AccessPage, TheChangeOfALockedFolderFollowsItsPassword) {
    prepare();
    lock();
    Outcome o = change(kNewPassword, kNewPassword, std::string(kDefaultPassword) + "\n");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(contains(o.out, "Change applied !"));
    EXPECT_FALSE(locked());   // the right password unlocked it
    EXPECT_TRUE(opensWith(kNewPassword));
}

TEST_F(AccessPage, TheDesktopPasswordComesFromLockup) {
    prepare();
    // No lock-up record yet: the option cannot be chosen.
    Outcome before = wp({"settings", "Letters", "Access"});
    EXPECT_TRUE(contains(before.out, "[ ] Use DESKTOP password (disabled)")) << before.out;

    std::string twice = std::string(kLockupPassword) + "\n" + kLockupPassword + "\n";
    Outcome set = wp({"lockup"}, twice);
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(set.out.empty()) << set.out;

    // Tab, Tab to the check box, Space checks it, Enter applies.
    Outcome o = wp({"settings", "Letters", "Access"}, "\t\t \n");
    ASSERT_EQ(o.status, 0);
    EXPECT_TRUE(contains(o.out, "[x] Use DESKTOP password")) << o.out;
    EXPECT_TRUE(contains(o.out, "Change applied !"));
    EXPECT_TRUE(contains(info(), "\"5\":1"));
    EXPECT_TRUE(opensWith(lower(kLockupPassword)));
    EXPECT_FALSE(opensWith(kDefaultPassword));

    // Unchecked again (the locked folder asks for the lock-up password
    // first; the entry fields are disabled, so the focus starts on the
    // check box), the folder's own password counts once more.
    o = wp({"settings", "Letters", "Access"}, std::string(kLockupPassword) + "\n \n");
    ASSERT_EQ(o.status, 0);
    EXPECT_TRUE(contains(o.out, "New password:  [] (disabled)")) << o.out;
    EXPECT_TRUE(contains(o.out, ">[ ] Use DESKTOP password")) << o.out;
    EXPECT_TRUE(contains(info(), "\"5\":0"));
    EXPECT_TRUE(opensWith(kDefaultPassword));
}

TEST_F(AccessPage, LockupRefusesTwoDifferentTextsAndOneTooLong) {
    prepare();
    EXPECT_EQ(wp({"lockup"}, std::string(kLockupPassword) + "\n" + lower(kLockupPassword) + "\n").status, 1);
    std::string tooLong(23, 'h');
    Outcome o = wp({"lockup"}, tooLong + "\n" + tooLong + "\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(contains(o.err, "22 bytes")) << o.err;
    EXPECT_EQ(wp({"lockup"}, std::string(kLockupPassword) + "\n").status, 1);   // typed once
    std::string fits(22, 'h');
    EXPECT_EQ(wp({"lockup"}, fits + "\n" + fits + "\n").status, 0);
    // Removed with the current password: the option is disabled again.
    EXPECT_EQ(wp({"lockup", "--remove"}, fits + "\n").status, 0);
    EXPECT_TRUE(contains(wp({"settings", "Letters", "Access"}).out, "Use DESKTOP password (disabled)"));
}

// Whoever may change or remove the lock-up password opens every folder
// that uses it: both ask for the current one first, and a wrong one
// changes nothing.
TEST_F(AccessPage, LockupAsksForTheCurrentPasswordFirst) {
    prepare();
    std::string nl = "\n";
    ASSERT_EQ(wp({"lockup"}, kLockupPassword + nl + kLockupPassword + nl).status, 0);   // none yet
    ASSERT_EQ(wp({"setup", "Letters", "COMMONPWD=YES;"}).status, 0);

    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"lockup"}, kWrongPassword + nl + kNewPassword + nl + kNewPassword + nl},
        {{"lockup"}, ""},
        {{"lockup", "--remove"}, kWrongPassword + nl},
        {{"lockup", "--remove"}, ""},
        // The new password, typed as though it were the current one.
        {{"lockup"}, kNewPassword + nl + kNewPassword + nl},
    };
    for (const auto &[args, input] : refused) {
        SCOPED_TRACE(args.back() + " with " + std::to_string(input.size()) + " bytes typed");
        Outcome o = wp(args, input);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(contains(o.err, "nothing was changed")) << o.err;
    }
    EXPECT_TRUE(opensWith(kLockupPassword));
    EXPECT_FALSE(opensWith(kNewPassword));

    // The right one, in any letter case, lets it change and then go.
    ASSERT_EQ(wp({"lockup"}, lower(kLockupPassword) + nl + kNewPassword + nl + kNewPassword + nl).status, 0);
    EXPECT_FALSE(opensWith(kLockupPassword));
    EXPECT_TRUE(opensWith(kNewPassword));
    EXPECT_EQ(wp({"lockup", "--remove"}, kLockupPassword + nl).status, 1);
    ASSERT_EQ(wp({"lockup", "--remove"}, kNewPassword + nl).status, 0);
    EXPECT_TRUE(contains(wp({"settings", "Letters", "Access"}).out, "Use DESKTOP password (disabled)"));
    // With none left, nothing is asked.
    EXPECT_EQ(wp({"lockup"}, kLockupPassword + nl + kLockupPassword + nl).status, 0);
}

}  // namespace
}  // namespace e2e
