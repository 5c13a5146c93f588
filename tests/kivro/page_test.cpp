// The Access page of a folder's Settings notebook, driven by keys: Apply
// with and without a new password, mismatched verifications, the desktop
// password option with and without a lock-up record, Escape, and
// "Always locked" taken only at Apply.
#include "kivro_fixture.h"

#include <cstring>

#include "pm/resources.h"
#include "prf/lockup_writer.h"
#include "res/kivrores.h"

namespace {

using pm::Key;

// The buffer starts empty, so a query that writes nothing gives "", and text longer than 63
// characters comes back cut.
std::string fieldText(HWND page, ULONG id)
{
    CHAR text[64] = "";
    WinQueryDlgItemText(page, id, sizeof(text), text);
    return text;
}

bool enabled(HWND page, ULONG id) { return WinIsWindowEnabled(WinWindowFromID(page, id)); }
// BM_QUERYCHECK answers with the button's state as a number, which is why the tests compare it
// with 0u and 1u.
ULONG checked(HWND page, ULONG id) { return LONGFROMMR(WinSendDlgItemMsg(page, id, BM_QUERYCHECK, MPVOID, MPVOID)); }

}  // namespace

class PageTest : public KivroTest {
protected:
    // Inserts the folder's pages and returns the Access page's description.
    PAGEINFO accessPage(WPObject *f)
    {
        // Descriptions gathered by an earlier call have to go first, because the search below
        // takes the first "Access" page it meets and that one could belong to another folder.
        views.pages.clear();
        SOM_RESOLVE(WPObject, wpAddSettingsPages, f)(f, 4321);
        for (const PAGEINFO &p : views.pages)
            if (p.pszName && std::strcmp(p.pszName, "Access") == 0)
                return p;
        // Fatal assertions need a function returning void, so this records a failure and hands
        // back a zeroed description for the caller to go on with.
        ADD_FAILURE() << "no Access page";
        return PAGEINFO{};
    }
    // Creates the page as the notebook does and hands it the script.
    void runPage(WPObject *f)
    {
        PAGEINFO p = accessPage(f);
        // WinLoadDlg only creates the dialog; the script runs inside WinProcessDlg. That call does
        // not destroy the window when it returns, hence the explicit WinDestroyWindow.
        HWND page = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, p.pfnwp, p.resid, p.dlgid, p.pCreateParams);
        // A failure here leaves runPage only. The calling test carries on with its own checks.
        ASSERT_NE(page, NULLHANDLE);
        WinProcessDlg(page);
        WinDestroyWindow(page);
    }
    // Counts exact matches of title and text over everything the present front end has recorded,
    // so two runs of the page in one test add up.
    size_t boxes(const char *title, const char *text) const
    {
        size_t n = 0;
        for (const auto &b : person->messageBoxes())
            n += b.title == title && b.text == text;
        return n;
    }
    // Locks the folder and answers the real prompt with the text. A refused prompt leaves the
    // folder locked, so it is unlocked here and the next call starts from the same state either
    // way.
    bool opensWith(WPObject *f, const char *typed)
    {
        kivro.lock(f);
        person->type(typed).press(Key::Enter);
        bool opened = kivro.ask(f);
        if (!opened)
            kivro.unlock(f);
        return opened;
    }
};

TEST_F(PageTest, DescribesTheAccessPage)
{
    WPObject *f = folder();
    PAGEINFO p = accessPage(f);
    EXPECT_EQ(p.cb, sizeof(PAGEINFO));
    // No window exists yet at insertion; it is made later from the module, dialog id and procedure
    // in this description, as runPage does.
    EXPECT_EQ(p.hwndPage, NULLHANDLE);
    EXPECT_EQ(p.resid, exports.hmod);
    // The folder travels to the dialog procedure as its create parameter, which runPage passes on
    // to WinLoadDlg.
    EXPECT_EQ(p.pCreateParams, f);
    EXPECT_EQ(p.dlgid, IDD_ACCESSPAGE);
    EXPECT_EQ(p.usPageStyleFlags, BKA_MAJOR);
    EXPECT_EQ(p.usPageInsertFlags, BKA_FIRST);
    EXPECT_EQ(p.idDefaultHelpPanel, 0);
    EXPECT_EQ(p.pszHelpLibraryName, nullptr);
}

TEST_F(PageTest, ApplyUnchangedStoresTheSameRecord)
{
    WPObject *f = folder();
    KivroInfo before = kivro.info(f);
    // The first Enter presses Apply, the second closes the "Change applied !" box.
    person->press(Key::Enter).press(Key::Enter);
    runPage(f);
    EXPECT_EQ(boxes("Change applied !", ""), 1u);
    KivroInfo after = kivro.info(f);
    // Two seals of one password differ, so an identical text shows that Apply did not seal
    // anything again.
    EXPECT_STREQ(after.szPassword, before.szPassword);
    EXPECT_EQ(after.fCloseLock, 0u);
    EXPECT_EQ(after.fCommonPwd, 0u);
    EXPECT_GE(shell.pendingSaves(), 1u);
}

TEST_F(PageTest, MismatchStoresNothingAndKeepsTheFields)
{
    // "abd" differs by a letter and "ABC" only by case. The verification is compared exactly,
    // although the prompt later ignores case.
    for (const char *verify : {"abd", "ABC"}) {
        WPObject *f = folder();
        KivroInfo before = kivro.info(f);
        HWND seen = NULLHANDLE;
        // With no lock-up record the desktop option is off and out of the tab order.
        person->type("abc\t").type(verify).press(Key::Tab).press(Key::Space)
            .press(Key::Enter).press(Key::Enter)
            .then([&](HWND page) {
                // Checks inside a callback that never ran would pass unnoticed; the handle kept
                // here lets the test prove that the script got this far.
                seen = page;
                EXPECT_EQ(fieldText(page, ID_NEWPWD), "abc");
                EXPECT_EQ(fieldText(page, ID_VERIFYPWD), verify);
            });
        runPage(f);
        EXPECT_NE(seen, NULLHANDLE);
        EXPECT_EQ(boxes("Wrong verification !", "Retry !"), 1u) << verify;
        EXPECT_EQ(boxes("Change applied !", ""), 0u);
        EXPECT_STREQ(kivro.info(f).szPassword, before.szPassword);
        // Space had checked "Always locked" before Apply, so a zero here shows that a mismatch
        // holds back the other settings too, not just the password.
        EXPECT_EQ(kivro.info(f).fCloseLock, 0u);
        // Message boxes pile up in the front end. Without a new one the second pass would find two
        // "Wrong verification !" boxes where it expects one.
        person = std::make_shared<pm::ScriptedFrontEnd>();
        pm::setFrontEnd(person);
    }
}

TEST_F(PageTest, NewPasswordTypedTwiceIsSealed)
{
    WPObject *f = folder();
    person->type("river\triver\n").press(Key::Enter).then([](HWND page) {
        EXPECT_NE(page, NULLHANDLE);
        EXPECT_EQ(fieldText(page, ID_NEWPWD), "");
        EXPECT_EQ(fieldText(page, ID_VERIFYPWD), "");
    });
    runPage(f);
    EXPECT_EQ(boxes("Change applied !", ""), 1u);
    // A sealed text is 32 hex digits, a colon and 64 more digits: 32 + 1 + 64 = 97.
    EXPECT_EQ(std::strlen(kivro.info(f).szPassword), 97u);
    EXPECT_TRUE(opensWith(f, "RIVER"));
    EXPECT_FALSE(opensWith(f, "tulipbed"));
}

TEST_F(PageTest, EmptyNewPasswordKeepsTheOldOne)
{
    WPObject *f = folder();
    KivroInfo before = kivro.info(f);
    // Tab skips the new password, so only the verification is filled. An empty new password means
    // "keep the old one" and the two fields are not held against each other.
    person->press(Key::Tab).type("something\n").press(Key::Enter);
    runPage(f);
    EXPECT_EQ(boxes("Change applied !", ""), 1u);
    EXPECT_STREQ(kivro.info(f).szPassword, before.szPassword);
}

TEST_F(PageTest, DesktopPasswordOptionEmptiesTheFieldsAndKeepsTheOwnPassword)
{
    // The option can be chosen only while a lock-up record exists, so one is written before the
    // page opens.
    ASSERT_EQ(prf::writeLockupPassword("harbour"), prf::LockupResult::Written);
    WPObject *f = folder();
    KivroInfo before = kivro.info(f);
    person->type("abc\tabc\t").press(Key::Space)
        .then([](HWND page) {
            EXPECT_NE(page, NULLHANDLE);
            EXPECT_EQ(checked(page, ID_COMMONPWD), 1u);
            EXPECT_EQ(fieldText(page, ID_NEWPWD), "");
            EXPECT_EQ(fieldText(page, ID_VERIFYPWD), "");
            EXPECT_FALSE(enabled(page, ID_NEWPWD));
            EXPECT_FALSE(enabled(page, ID_VERIFYPWD));
        })
        .press(Key::Enter).press(Key::Enter);
    runPage(f);
    EXPECT_EQ(kivro.info(f).fCommonPwd, 1u);
    // The fields held a matching "abc" until the box was checked. Had they not been emptied, Apply
    // could have sealed it over the own password.
    EXPECT_STREQ(kivro.info(f).szPassword, before.szPassword);

    // Next time the box is checked and the fields are off; unchecking and
    // Apply bring the own password back.
    person->then([](HWND page) {
              EXPECT_EQ(checked(page, ID_COMMONPWD), 1u);
              EXPECT_FALSE(enabled(page, ID_NEWPWD));
          })
        .press(Key::Space)
        .then([](HWND page) { EXPECT_TRUE(enabled(page, ID_NEWPWD)); })
        .press(Key::Enter).press(Key::Enter);
    runPage(f);
    EXPECT_EQ(kivro.info(f).fCommonPwd, 0u);
    EXPECT_TRUE(opensWith(f, "tulipbed"));
}

TEST_F(PageTest, WithoutALockupRecordTheOptionIsOffAndApplyClearsIt)
{
    WPObject *f = folder("Letters", "COMMONPWD=YES;");
    // The setup string must really have set the flag, or the zero at the end would prove nothing.
    ASSERT_EQ(kivro.info(f).fCommonPwd, 1u);
    person->then([](HWND page) {
              EXPECT_FALSE(enabled(page, ID_COMMONPWD));
              // The box shows what is possible now, not what the record says: the flag is 1 but
              // the box is unchecked, and Apply then stores that 0.
              EXPECT_EQ(checked(page, ID_COMMONPWD), 0u);
              EXPECT_TRUE(enabled(page, ID_NEWPWD));
          })
        .press(Key::Enter).press(Key::Enter);
    runPage(f);
    EXPECT_EQ(kivro.info(f).fCommonPwd, 0u);
}

TEST_F(PageTest, EscapeChangesNothingAndLeavesThePageOpen)
{
    WPObject *f = folder();
    person->type("abc\tabc\t").press(Key::Space).press(Key::Escape).then([](HWND page) {
        EXPECT_TRUE(WinIsWindow(0, page));
        EXPECT_EQ(fieldText(page, ID_NEWPWD), "abc");
    });
    // Creating the folder may already have queued a save, so the count is compared with this one
    // and not with zero.
    size_t pending = shell.pendingSaves();
    runPage(f);
    EXPECT_EQ(kivro.info(f).fCloseLock, 0u);
    EXPECT_EQ(shell.pendingSaves(), pending);
    EXPECT_TRUE(person->messageBoxes().empty());
}

TEST_F(PageTest, AlwaysLockedIsTakenAtApply)
{
    WPObject *f = folder();
    // Two Tabs lead from the new password past the verification to "Always locked", as the desktop
    // option is disabled here. Space toggles it, then come Apply and its message box.
    person->press(Key::Tab).press(Key::Tab).press(Key::Space).press(Key::Enter).press(Key::Enter);
    runPage(f);
    EXPECT_EQ(kivro.info(f).fCloseLock, 1u);

    // A page opened anew shows the stored flag, so the same keys now switch it off.
    person->then([](HWND page) { EXPECT_EQ(checked(page, ID_CLOSELOCK), 1u); })
        .press(Key::Tab).press(Key::Tab).press(Key::Space).press(Key::Enter).press(Key::Enter);
    runPage(f);
    EXPECT_EQ(kivro.info(f).fCloseLock, 0u);
}
