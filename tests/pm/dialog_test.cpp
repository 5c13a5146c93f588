// dialog_test.cpp: dialogs from templates run through the scripted front
// end: focus, typing, the keys of the keyboard model and how dialogs end.
#include "fixtures.h"

#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "../nls/scoped_env.h"
#include "../tempdir.h"
#include "pm/window.h"

using namespace pmtest;

// The dialog is modal: runPrompt comes back once it has ended, so whatever is to be checked while
// it is open is queued in the script beforehand, and what the run left behind is examined
// afterwards.
TEST_F(WindowSystemTest, PromptOpensWithTheFocusOnThePasswordField) {
    expectFocus(ID_PASSWORD);
    script->then([](HWND dlg) {
        EXPECT_TRUE(pm::dialogActive());
        EXPECT_EQ(WinQueryWindowUShort(dlg, QWS_ID), IDD_PASSWORD);
    });
    EXPECT_EQ(runPrompt(), 0u);   // the script ends: closed, and the prompt dismisses with 0
    EXPECT_FALSE(pm::dialogActive());

    auto dialogs = script->dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    const pm::WindowView &d = dialogs[0];
    EXPECT_EQ(d.text, "Folder access");
    EXPECT_TRUE(d.titleBar);
    std::vector<ULONG> ids;
    for (const auto &c : d.children) ids.push_back(c.id);
    // Comparing the whole vector checks the number of controls and their order as well as their
    // ids.
    EXPECT_EQ(ids, (std::vector<ULONG>{ID_PWDHIDDEN, ID_PWDLABEL, ID_PASSWORD, DID_OK, DID_CANCEL}));
    EXPECT_TRUE(pm::findById(d, ID_PASSWORD)->focused);
    EXPECT_TRUE(pm::findById(d, ID_PASSWORD)->masked);
    EXPECT_TRUE(pm::findById(d, DID_OK)->isDefault);

    // WM_INITDLG came first, with the focus window and the creation parameter.
    ASSERT_FALSE(seen().empty());
    // The procedure's messages are recorded in the order they arrive, so index 0 proves that
    // nothing reached it before WM_INITDLG.
    EXPECT_EQ(seen()[0].msg, ULONG(WM_INITDLG));
}

TEST_F(WindowSystemTest, InitDlgCarriesTheFirstTabStopAndTheCreationParameter) {
    int block = 0;
    // These are static because a lambda passed as a window procedure must convert to a plain
    // function pointer and so cannot capture. The value of block never matters; its address is
    // what has to come back in mp2.
    static HWND field;
    static MPARAM mp1, mp2;
    auto proc = [](HWND hwnd, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
        if (msg != WM_INITDLG) return promptProc(hwnd, msg, a, b);
        mp1 = a, mp2 = b;
        field = WinWindowFromID(hwnd, ID_PASSWORD);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, DID_CANCEL));
        // TRUE tells the dialog code to leave the focus alone. With FALSE it would move the focus
        // to the first tab stop, the password field, and the check for DID_CANCEL would fail.
        return MRFROMLONG(TRUE);   // the procedure placed the focus itself
    };
    expectFocus(DID_CANCEL);
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, kModule, IDD_PASSWORD, &block);
    // mp1 names the password field although the focus ended on Cancel: it carries the control that
    // would have had the focus by default, not the one the procedure chose.
    EXPECT_EQ(HWNDFROMMP(mp1), field);
    EXPECT_EQ(PVOIDFROMMP(mp2), &block);
}

TEST_F(WindowSystemTest, TypedTextReachesTheFieldAndEnterPressesTheDefaultButton) {
    script->type("Tulip bed").then([](HWND dlg) {
        char buf[100];
        EXPECT_EQ(WinQueryDlgItemText(dlg, ID_PASSWORD, sizeof buf, buf), 9u);
        EXPECT_STREQ(buf, "Tulip bed");
    });
    script->press(pm::Key::Enter);
    EXPECT_EQ(runPrompt(), ULONG(DID_OK));
    EXPECT_EQ(typed(), "Tulip bed");

    // Enter was typed in the entry field, yet it arrives as the OK button's own command, with the
    // push button as its source. There must be exactly one, or the key was handled twice.
    auto commands = seenOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), DID_OK);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), CMDSRC_PUSHBUTTON);
    // Nothing is left over, so the dialog ended on the Enter itself and not before it.
    EXPECT_EQ(script->pending(), 0u);
}

TEST_F(WindowSystemTest, EntryFieldRefusesThe33rdCharacterAndBackspaceDeletes) {
    std::string forty(40, 'k');
    // The letters run through the alphabet, so that a character lost or kept in the wrong place
    // changes the text; forty equal letters would hide that. Position 30, for example, holds 'e'
    // (30 % 26 = 4).
    for (int i = 0; i < 40; ++i) forty[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
    script->type(forty).then([](HWND dlg) {
        // The buffer is larger than all that was typed, so the 32 comes from the field's limit and
        // not from a cut while copying.
        char buf[100];
        EXPECT_EQ(WinQueryDlgItemText(dlg, ID_PASSWORD, sizeof buf, buf), 32u);
    });
    // From the 32 characters kept, two Backspaces leave 30 and the "!" makes 31. Had the refused
    // eight been stored out of sight, the Backspaces would have eaten those instead and the text
    // below would differ.
    script->press(pm::Key::Backspace).press(pm::Key::Backspace).type("!").press(pm::Key::Enter);
    EXPECT_EQ(runPrompt(), ULONG(DID_OK));
    EXPECT_EQ(typed(), forty.substr(0, 30) + "!");
}

TEST_F(WindowSystemTest, TextLimitCanBeChanged) {
    auto proc = [](HWND hwnd, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
        // The limit is set during WM_INITDLG, before the script's first character is read; the
        // message then still goes on to promptProc. Of the eight letters typed the first four
        // stay.
        if (msg == WM_INITDLG) WinSendDlgItemMsg(hwnd, ID_PASSWORD, EM_SETTEXTLIMIT, MPFROMSHORT(4), MPVOID);
        return promptProc(hwnd, msg, a, b);
    };
    script->type("abcdefgh").press(pm::Key::Enter);
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, kModule, IDD_PASSWORD, nullptr);
    EXPECT_EQ(typed(), "abcd");
}

TEST_F(WindowSystemTest, HowThePromptEnds) {
    struct Case {
        const char *what;
        std::vector<pm::Key> keys;
        ULONG result;
        ULONG command;   // 0: none
        size_t closes;
    };
    // The focus starts on the password field, followed by OK and Cancel. One Tab therefore reaches
    // OK, and one Shift-Tab wraps round to Cancel, where Enter presses the focused button rather
    // than the default one.
    const Case cases[] = {
        {"Escape sends DID_CANCEL", {pm::Key::Escape}, DID_CANCEL, DID_CANCEL, 0},
        {"closing sends WM_CLOSE", {pm::Key::Close}, 0, 0, 1},
        {"end of input closes", {}, 0, 0, 1},
        {"Space on OK presses it", {pm::Key::Tab, pm::Key::Space}, DID_OK, DID_OK, 0},
        {"Enter on a focused Cancel presses Cancel", {pm::Key::BackTab, pm::Key::Enter}, DID_CANCEL, DID_CANCEL, 0},
    };
    for (const auto &c : cases) {
        // Each case needs a fresh script and an empty message record, or the commands and closes
        // of the case before would be counted again.
        SetUp();
        for (auto k : c.keys) script->press(k);
        EXPECT_EQ(runPrompt(), c.result) << c.what;
        auto commands = seenOf(WM_COMMAND);
        if (c.command) {
            // This is an ASSERT because the next line reads commands[0], which does not exist when
            // the vector is empty.
            ASSERT_EQ(commands.size(), 1u) << c.what;
            EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), c.command) << c.what;
        } else {
            EXPECT_TRUE(commands.empty()) << c.what;
        }
        EXPECT_EQ(seenOf(WM_CLOSE).size(), c.closes) << c.what;
    }
}

TEST_F(WindowSystemTest, DefaultDialogProcedureDismissesOkCancelAndClose) {
    struct Case {
        pm::Key key;
        ULONG result;
    };
    // With no procedure given, the messages go to the default one. Closing gives DID_CANCEL here,
    // whereas promptProc in the test above answers the same key with 0.
    for (auto c : {Case{pm::Key::Enter, DID_OK}, Case{pm::Key::Escape, DID_CANCEL}, Case{pm::Key::Close, DID_CANCEL}}) {
        SetUp();
        script->press(c.key);
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, kModule, IDD_PASSWORD, nullptr), c.result);
    }
    // Other commands and messages are left alone.
    EXPECT_EQ(WinDefDlgProc(HWND_DESKTOP, WM_COMMAND, MPFROMSHORT(42), MPVOID), nullptr);
    EXPECT_EQ(WinDefDlgProc(HWND_DESKTOP, WM_CONTROL, MPFROM2SHORT(1, BN_CLICKED), MPVOID), nullptr);
}

TEST_F(WindowSystemTest, AWindowThatStaysOpenAtTheEndOfInputIsGivenUp) {
    // This procedure swallows WM_CLOSE without dismissing the dialog and leaves the rest to the
    // default.
    auto stubborn = [](HWND hwnd, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
        seen().push_back({msg, a, b});
        return msg == WM_CLOSE ? nullptr : WinDefDlgProc(hwnd, msg, a, b);
    };
    // The script is empty, so no later input could end the dialog. After one unanswered WM_CLOSE
    // the loop stops with DID_ERROR; asking again would go on for ever.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, stubborn, kModule, IDD_PASSWORD, nullptr), ULONG(DID_ERROR));
    EXPECT_EQ(seenOf(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(pm::dialogActive());
}

TEST_F(WindowSystemTest, TemplateThatCannotBeLoadedRunsNothing) {
    // Three ways to miss: no module at all, an id the module does not have, and an id that exists
    // but under another module. The last shows that a template is found by module and id together.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, promptProc, NULLHANDLE, IDD_PASSWORD, nullptr), ULONG(DID_ERROR));
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, promptProc, kModule, 999, nullptr), ULONG(DID_ERROR));
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, promptProc, kModule + 1, IDD_PASSWORD, nullptr), ULONG(DID_ERROR));
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, promptProc, kModule, 999, nullptr), NULLHANDLE);
    // The lookup fails before a window is made, so the procedure sees no message, not even
    // WM_INITDLG, and the front end is shown nothing.
    EXPECT_TRUE(seen().empty());
    EXPECT_TRUE(script->dialogs().empty());
}

TEST_F(WindowSystemTest, DialogDismissedDuringInitEndsWithoutWaiting) {
    auto quick = [](HWND hwnd, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
        // The dismissal comes before the dialog has waited for its first input. Its result has to
        // be kept until WinDlgBox returns it.
        if (msg == WM_INITDLG) WinDismissDlg(hwnd, 77);
        return WinDefDlgProc(hwnd, msg, a, b);
    };
    script->type("x");
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, quick, kModule, IDD_PASSWORD, nullptr), 77u);
    // The "x" is still in the script: a dialog already dismissed must not take input meant for
    // whatever comes next.
    EXPECT_EQ(script->pending(), 1u);
}

TEST_F(WindowSystemTest, TabAndShiftTabWalkTheTabStopsInTemplateOrder) {
    // The first entry is the focus at opening, so the five Tabs start at index 1. The last of them
    // wraps from OK to the first field.
    const ULONG forward[] = {ID_NEWPWD, ID_VERIFYPWD, ID_COMMONPWD, ID_CLOSELOCK, DID_OK, ID_NEWPWD};
    expectFocus(forward[0], "at open");
    for (size_t i = 1; i < std::size(forward); ++i) {
        script->press(pm::Key::Tab);
        expectFocus(forward[i], "Tab " + std::to_string(i));
    }
    // The walk back starts where the forward one ended, on ID_NEWPWD, so the first Shift-Tab wraps
    // the other way, to OK.
    const ULONG backward[] = {DID_OK, ID_CLOSELOCK, ID_COMMONPWD};
    for (size_t i = 0; i < std::size(backward); ++i) {
        script->press(pm::Key::BackTab);
        expectFocus(backward[i], "Shift-Tab " + std::to_string(i));
    }
    runPage();
    EXPECT_EQ(script->pending(), 0u);
}

TEST_F(WindowSystemTest, SpaceTogglesAnAutomaticCheckBoxAndNotifiesTheOwner) {
    // Two Tabs lead from the first field past ID_VERIFYPWD to the check box. The first Space sets
    // it, the second one clears it again, and the other check box must stay as it was.
    script->press(pm::Key::Tab).press(pm::Key::Tab).press(pm::Key::Space).then([](HWND dlg) {
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, ID_COMMONPWD, BM_QUERYCHECK, MPVOID, MPVOID)), 1u);
    });
    script->press(pm::Key::Space).then([](HWND dlg) {
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, ID_COMMONPWD, BM_QUERYCHECK, MPVOID, MPVOID)), 0u);
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, ID_CLOSELOCK, BM_QUERYCHECK, MPVOID, MPVOID)), 0u);
    });
    script->type("zz");   // characters do nothing to a check box
    runPage();
    auto controls = seenOf(WM_CONTROL);
    // One notification for each of the two toggles; the letters typed afterwards add none. A check
    // box reports through WM_CONTROL, which is why no WM_COMMAND may appear below.
    ASSERT_EQ(controls.size(), 2u);
    for (const auto &c : controls) {
        EXPECT_EQ(SHORT1FROMMP(c.mp1), ID_COMMONPWD);
        EXPECT_EQ(SHORT2FROMMP(c.mp1), BN_CLICKED);
    }
    EXPECT_TRUE(seenOf(WM_COMMAND).empty());
}

TEST_F(WindowSystemTest, CheckStateBySetAndQuery) {
    auto proc = [](HWND hwnd, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
        if (msg == WM_INITDLG) WinSendDlgItemMsg(hwnd, ID_CLOSELOCK, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        return pageProc(hwnd, msg, a, b);
    };
    script->then([](HWND dlg) {
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, ID_CLOSELOCK, BM_QUERYCHECK, MPVOID, MPVOID)), 1u);
        // BM_SETCHECK answers the state before.
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, ID_CLOSELOCK, BM_SETCHECK, MPFROMSHORT(0), MPVOID)), 1u);
    });
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, kModule, IDD_ACCESSPAGE, nullptr);
    EXPECT_TRUE(script->dialogs().at(0).children.size() == 8);
    // The recorded view still shows 1 although the scripted step has since cleared the box: it was
    // taken when the dialog opened, after WM_INITDLG and before the script's inputs.
    EXPECT_EQ(pm::findById(script->dialogs()[0], ID_CLOSELOCK)->checkState, 1u);
}

TEST_F(WindowSystemTest, DisabledControlsTakeNoInputAndAreSkippedByTab) {
    auto proc = [](HWND hwnd, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
        if (msg == WM_INITDLG) {
            WinEnableWindow(WinWindowFromID(hwnd, ID_VERIFYPWD), FALSE);
            WinEnableWindow(WinWindowFromID(hwnd, ID_COMMONPWD), FALSE);
        }
        return pageProc(hwnd, msg, a, b);
    };
    expectFocus(ID_NEWPWD);
    // A single Tab passes over two disabled neighbours, so the search has to go on until it meets
    // an enabled control, not just step one further.
    script->press(pm::Key::Tab);
    expectFocus(ID_CLOSELOCK, "both disabled controls skipped");
    script->press(pm::Key::BackTab);
    expectFocus(ID_NEWPWD, "and skipped backwards");
    // Even with the focus put on them, disabled controls take nothing.
    script->then([](HWND dlg) { WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, ID_VERIFYPWD)); });
    script->type("abc").press(pm::Key::Backspace);
    script->then([](HWND dlg) { WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, ID_COMMONPWD)); });
    // Space goes to the disabled check box that has just been given the focus. The empty
    // WM_CONTROL record at the end shows that its owner was not notified either.
    script->press(pm::Key::Space);
    script->then([](HWND dlg) {
        char buf[40];
        EXPECT_EQ(WinQueryDlgItemText(dlg, ID_VERIFYPWD, sizeof buf, buf), 0u);
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, ID_COMMONPWD, BM_QUERYCHECK, MPVOID, MPVOID)), 0u);
        EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(dlg, ID_VERIFYPWD)));
    });
    // Tab from a disabled focus goes on from its place.
    script->press(pm::Key::Tab);
    expectFocus(ID_CLOSELOCK);
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, kModule, IDD_ACCESSPAGE, nullptr);
    EXPECT_TRUE(seenOf(WM_CONTROL).empty());
    EXPECT_EQ(script->pending(), 0u);
}

TEST_F(WindowSystemTest, EnterAndEscapeOnThePage) {
    // The page keeps running: its procedure does not pass commands on.
    script->type("secret").press(pm::Key::Enter).press(pm::Key::Escape).then([](HWND dlg) {
        // Both keys have been handled by now and the page is still open, with the text typed
        // before them intact.
        EXPECT_TRUE(WinIsWindow(0, dlg));
        char buf[40];
        EXPECT_EQ(WinQueryDlgItemText(dlg, ID_NEWPWD, sizeof buf, buf), 6u);
    });
    EXPECT_EQ(runPage(), ULONG(DID_CANCEL));   // closed at the end: WinDefDlgProc dismisses
    auto commands = seenOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), DID_OK);
    EXPECT_EQ(SHORT1FROMMP(commands[1].mp1), DID_CANCEL);
}

TEST_F(WindowSystemTest, PointerChoosesAndPressesControls) {
    // Choosing a check box with the pointer does two things at once: it toggles the box and moves
    // the focus to it.
    script->activate(ID_CLOSELOCK).then([](HWND dlg) {
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, ID_CLOSELOCK, BM_QUERYCHECK, MPVOID, MPVOID)), 1u);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, ID_CLOSELOCK));
    });
    script->activate(ID_VERIFYPWD).type("v").activate(DID_OK);
    runPage();
    // The one notification is the check box's; choosing the entry field and typing into it add
    // none to the record.
    EXPECT_EQ(seenOf(WM_CONTROL).size(), 1u);
    ASSERT_EQ(seenOf(WM_COMMAND).size(), 1u);
}

TEST_F(WindowSystemTest, CodePageTextAtTheBoundary) {
    // "é" is 0x82 in code page 850: typed as UTF-8, stored as the code page;
    // "€" and "日" have no place in it: each is refused with the alarm, never
    // turned into "?", and the field shows one placeholder fewer.  Typed in
    // a child without a controlling terminal, so that no bell rings.
    testfs::TempDir dir;
    std::string log = (dir.path() / "beeps").string();
    // The variable is set before the fork so that the child inherits it and its alarms go to a
    // file the parent can read.
    ScopedEnv beeps("DOSBEEP_LOG", log);
    // Output still buffered here would be copied into the child and could be written twice.
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        // A new session has no controlling terminal.
        setsid();
        pm::WindowView last;
        // Six characters are typed and four fit: d, é (0x82), j and à (0x85). The view is taken
        // before Enter, while the field still exists.
        script->type("d\xC3\xA9j\xE2\x82\xAC\xC3\xA0\xE6\x97\xA5").then([&last](HWND dlg) { last = pm::viewOf(dlg); });
        script->press(pm::Key::Enter);
        runPrompt();
        const pm::WindowView *field = pm::findById(last, ID_PASSWORD);
        // A failed EXPECT in the child would stay in the child's memory, so the result travels as
        // the exit status. _exit runs no destructors and no exit handlers, so the child's copies
        // of dir and beeps do not clean up while the parent still needs them.
        _exit(typed() == "d\x82j\x85" && field != nullptr && field->length == 4 ? 0 : 1);
    }
    int status = -1;
    // The log is complete only once the child has ended, so the wait must come before the reading.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the field took what it should not";
    std::ifstream in(log);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two equal lines, one for each refused character; é and à leave no trace here.
    EXPECT_EQ(all, "440 150\n440 150\n");

    SetUp();
    auto proc = [](HWND hwnd, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
        // The opposite direction: a program sets its text in the code page, and the view hands it
        // to the front end as UTF-8, the byte 0x82 becoming C3 A9.
        if (msg == WM_INITDLG) WinSetDlgItemText(hwnd, ID_PWDLABEL, "Mot de passe \x82");
        return promptProc(hwnd, msg, a, b);
    };
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, kModule, IDD_PASSWORD, nullptr);
    EXPECT_EQ(pm::findById(script->dialogs().at(0), ID_PWDLABEL)->text, "Mot de passe \xC3\xA9");
}

// A field's text may be a password: replaced, or once its dialog has
// ended, none of it stays in the field's record, whoever still holds it.
TEST_F(WindowSystemTest, AFieldsTextIsWipedWhenReplacedAndWhenItsDialogEnds) {
    // Holding a share keeps the record alive after the dialog has gone, so that its buffer can
    // still be looked at.
    std::shared_ptr<pm::detail::Window> field;
    std::string afterReplace;
    script->type("Tulip bed").then([&](HWND dlg) {
        pm::detail::Guard g(pm::detail::tableMutex());
        field = pm::detail::share(WinWindowFromID(dlg, ID_PASSWORD));
        WinSetDlgItemText(dlg, ID_PASSWORD, "ok");
        afterReplace.assign(field->text.data(), 9);
    });
    script->press(pm::Key::Enter);
    runPrompt();
    EXPECT_EQ(typed(), "ok");
    // Nine is the length of "Tulip bed". After the replacement "ok" covers the first two of those
    // bytes, and the seven that held "lip bed" must be zero; merely shortening the string would
    // leave them readable.
    EXPECT_EQ(afterReplace, std::string("ok") + std::string(7, '\0'));
    ASSERT_NE(field, nullptr);
    // The record is marked destroyed and emptied although the test still holds it: the wiping may
    // not wait for the last holder to let go.
    EXPECT_TRUE(field->destroyed);
    EXPECT_TRUE(field->text.empty());
    EXPECT_EQ(std::string(field->text.data(), 9), std::string(9, '\0'));
}

TEST_F(WindowSystemTest, UnreadableFieldNeverShowsItsText) {
    pm::WindowView last;
    // The view is copied while the dialog is open. It gives the number of characters, enough to
    // draw placeholders, but not the characters themselves.
    script->type("abc").then([&last](HWND dlg) { last = pm::viewOf(dlg); });
    runPrompt();
    const pm::WindowView *f = pm::findById(last, ID_PASSWORD);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->masked);
    EXPECT_EQ(f->length, 3u);
    EXPECT_EQ(f->text, "");
}

TEST_F(WindowSystemTest, MessageBoxEndsOnEachKeyAndIgnoresOthers) {
    const pm::Key enders[] = {pm::Key::Enter, pm::Key::Space, pm::Key::Escape, pm::Key::Close, pm::Key::EndOfInput};
    for (auto k : enders) {
        SetUp();
        // None of these inputs may end the box; the next step runs with it still open.
        script->type("ab").press(pm::Key::Tab).press(pm::Key::Backspace);
        script->then([](HWND) { EXPECT_TRUE(pm::dialogActive()); });
        // EndOfInput is not queued: it is what the box meets when the script runs out. In that
        // case the five letters of "after" are read and ignored first, leaving 0 pending; with a
        // real key they stay behind, leaving 5.
        if (k != pm::Key::EndOfInput) script->press(k);
        script->type("after");
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Folder locked", "Wrong password !", 0,
                                MB_OK | MB_WARNING),
                  ULONG(MBID_OK));
        EXPECT_EQ(script->pending(), k == pm::Key::EndOfInput ? 0u : 5u);
        auto boxes = script->messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // WinMessageBox takes the text before the title, so the two strings appear here in the
        // reverse order of the call.
        EXPECT_EQ(boxes[0].title, "Wrong password !");
        EXPECT_EQ(boxes[0].text, "Folder locked");
        EXPECT_EQ(boxes[0].style, ULONG(MB_OK | MB_WARNING));
        EXPECT_FALSE(pm::dialogActive());
    }
}

TEST_F(WindowSystemTest, MessageBoxFromInsideADialog) {
    auto proc = [](HWND hwnd, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
        if (msg == WM_COMMAND && SHORT1FROMMP(a) == DID_OK) {
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Retry !", "Wrong verification !", 0, MB_OK | MB_WARNING);
            // Returning here keeps the command from pageProc, and the dialog stays open for
            // another try.
            return MRFROMLONG(1);
        }
        return pageProc(hwnd, msg, a, b);
    };
    // The first Enter presses OK and so opens the box from within the command handler; the second
    // Enter ends the box, not the dialog. The "b" then reaches the field again, behind the "a".
    script->type("a").press(pm::Key::Enter).press(pm::Key::Enter).type("b");
    script->then([](HWND dlg) {
        char buf[40];
        WinQueryDlgItemText(dlg, ID_NEWPWD, sizeof buf, buf);
        EXPECT_STREQ(buf, "ab");   // the dialog went on after the box
    });
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, kModule, IDD_ACCESSPAGE, nullptr);
    EXPECT_EQ(script->messageBoxes().size(), 1u);
}

// A dialog keeps whom it was made for; the words end with their scope,
// come back to the outer one's, and a window made while a modal loop waits
// for input (by the front end: a lock-up) is not the dialog's.
TEST_F(WindowSystemTest, ADialogKeepsWhomItRunsForAndNoLaterWindowDoes) {
    std::vector<std::string> inLoop;
    script->press(pm::Key::Escape);   // the first prompt
    script->then([&](HWND) {          // the second prompt, waiting for input
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "meanwhile", "Other", 0, MB_OK);
    });
    // Enter ends the box opened by the step above, and Escape ends the second prompt. The script
    // is then empty, so the last box and the third prompt are closed by the end of input.
    script->press(pm::Key::Enter).press(pm::Key::Escape);
    {
        pm::DialogSubject outer("For the folder Letters");
        runPrompt();
        {
            // The literal is split because a hexadecimal escape takes in all the hex digits that
            // follow: without the break the "f" would become part of it.
            pm::DialogSubject inner("For the folder Dr\x84" "fte");   // code page 850
            runPrompt();
        }
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Folder locked", "Wrong password !", 0, MB_OK);
    }
    runPrompt();
    std::vector<std::string> dialogs;
    for (const pm::WindowView &v : script->dialogs()) dialogs.push_back(v.subject);
    // The inner words replace the outer ones rather than adding to them, and the last prompt, run
    // after both scopes have ended, carries none.
    EXPECT_EQ(dialogs, (std::vector<std::string>{"For the folder Letters", "For the folder Dr\xc3\xa4" "fte", ""}));
    std::vector<std::string> boxes;
    for (const pm::MessageBoxView &b : script->messageBoxes()) boxes.push_back(b.title + ": " + b.window.subject);
    // The box "Other" comes first and has no subject, although it was opened while the inner words
    // were in force. The later box gets the outer words back, since the inner scope had ended by
    // then.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Other: ", "Wrong password !: For the folder Letters"}));
}

TEST(DefaultFrontEnd, ClosesDialogsAndMessageBoxesAtOnce) {
    auto table = std::make_shared<pm::TemplateTable>();
    table->add(kModule, IDD_PASSWORD, promptTemplate());
    // Without the fixture there is no script here, so the test has to supply the templates itself
    // and clear the messages recorded by earlier tests.
    pm::setTemplateSource(table);
    seen().clear();
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, promptProc, kModule, IDD_PASSWORD, nullptr), 0u);
    EXPECT_EQ(seenOf(WM_CLOSE).size(), 1u);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "t", "c", 0, MB_OK), ULONG(MBID_OK));
    // Closing a box means Cancel where there is such a button; a box with nothing but OK can
    // answer only OK, as the line above shows.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "t", "c", 0, MB_OKCANCEL), ULONG(MBID_CANCEL));
    // The template source is shared by the whole process, so it is taken back before the next test
    // runs.
    pm::setTemplateSource(nullptr);
}

TEST(ResourceLoader, DialogsComeFromTheModulesCompiledResources) {
    struct Call {
        HMODULE hmod;
        ULONG type, id;
    };
    // Static again because the loader is a lambda without captures. It notes what it was asked for
    // and finds nothing, so the calls below must fail, each in its own way: DID_ERROR for a
    // dialog, NULLHANDLE for a pointer or a menu.
    static std::vector<Call> calls;
    pm::setResourceLoader([](HMODULE h, ULONG type, ULONG id) -> std::optional<std::vector<uint8_t>> {
        calls.push_back({h, type, id});
        return std::nullopt;
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, promptProc, 5, 100, nullptr), ULONG(DID_ERROR));
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 5, 300), NULLHANDLE);
    EXPECT_EQ(WinLoadMenu(HWND_DESKTOP, 5, 25857), NULLHANDLE);
    // One request for each call, in the order of the calls; the ASSERT guards the indexing that
    // follows.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].type, ULONG(RT_DIALOG));
    EXPECT_EQ(calls[0].id, 100u);
    EXPECT_EQ(calls[1].type, ULONG(RT_POINTER));
    EXPECT_EQ(calls[2].type, ULONG(RT_MENU));
    EXPECT_EQ(calls[2].hmod, 5u);
    // No module: nobody is asked.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, promptProc, NULLHANDLE, 100, nullptr), ULONG(DID_ERROR));
    EXPECT_EQ(calls.size(), 3u);
    pm::setResourceLoader(nullptr);
}
