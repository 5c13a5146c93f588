// text_test.cpp: the text front end: what it draws and how it reads keys
// from a pipe and from a terminal.
#include "../waits.h"
#include "fixtures.h"
#include "pm/front/textfront.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace pmtest;

namespace {

// Runs dialogs through the real text front end, with a descriptor for its keys and a string stream
// for its drawing. The fixture owns both: a test puts its descriptor in the member in, TearDown
// closes it, and out gathers the drawings of every run until a test clears it.
class TextFrontEndTest : public WindowSystemTest {
protected:
    // Runs with the given bytes on a pipe that then ends.
    void feed(const std::string &bytes) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The bytes are written before anyone reads, which works because these short strings fit
        // in the pipe's buffer. Closing the write end then lets the reader see end of input after
        // the last byte; left open, a dialog that wants more keys would wait for ever.
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fds[1]);
        in = fds[0];
        pm::setFrontEnd(std::make_shared<pm::TextFrontEnd>(in, out));
    }
    void TearDown() override {
        // The front end is dropped before its descriptor is closed, so it is no longer installed
        // when the number becomes invalid.
        pm::setFrontEnd(nullptr);
        if (in >= 0) close(in);
        WindowSystemTest::TearDown();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream s(out.str());
        for (std::string l; std::getline(s, l);) v.push_back(l);
        return v;
    }
    bool printed(const std::string &line) const {
        // Compares whole lines, so indentation and the focus mark have to match too.
        for (const auto &l : lines())
            if (l == line) return true;
        return false;
    }

    int in = -1;
    std::ostringstream out;
};

}  // namespace

TEST_F(TextFrontEndTest, DrawsThePromptAsItOpens) {
    feed("");
    EXPECT_EQ(runPrompt(), 0u);   // end of input closes it
    auto all = lines();
    ASSERT_GE(all.size(), 4u);
    // Only the opening picture is compared, so anything drawn later while the dialog closes does
    // not matter here.
    std::vector<std::string> first(all.begin(), all.begin() + 4);
    EXPECT_EQ(first, (std::vector<std::string>{
                         "== Folder access ==",
                         "  Password is hidden.",
                         "  Password >[]",
                         "  < OK >  < Cancel >",
                     }));
    EXPECT_EQ(seenOf(WM_CLOSE).size(), 1u);
}

TEST_F(TextFrontEndTest, ReadsEachByteOfAPipeAsOneKey) {
    // The literal is split because c and d are hex digits and would otherwise be read as part of
    // the escape before them. The field goes ab, a, ac, a, ad, then é, whose two UTF-8 bytes make
    // one character, held as the single byte 0x82. That is why three stars appear at the end.
    feed("ab\x7F" "c\x08" "d\xC3\xA9\n");
    EXPECT_EQ(runPrompt(), ULONG(DID_OK));
    EXPECT_EQ(typed(), "ad\x82");
    EXPECT_TRUE(printed("  Password >[**]"));
    EXPECT_TRUE(printed("  Password >[***]"));
    for (const auto &l : lines()) EXPECT_EQ(l.find("ad"), std::string::npos) << "typed text shown: " << l;
}

TEST_F(TextFrontEndTest, EscapeAndTabFromAPipe) {
    struct Case {
        const char *bytes;
        ULONG result;
    };
    // On a pipe ESC is Escape at once; "[Z" after it are plain characters.
    for (auto c : {Case{"\x1b", DID_CANCEL}, Case{"\t\t ", DID_CANCEL}, Case{"\t ", DID_OK}, Case{"x\r", DID_OK}}) {
        SetUp();
        feed(c.bytes);
        EXPECT_EQ(runPrompt(), c.result) << c.bytes;
        // feed overwrites the descriptor without closing it, so each pass closes its own; the -1
        // keeps TearDown from closing the same number again.
        close(in);
        in = -1;
    }
}

TEST_F(TextFrontEndTest, DrawsThePageWithItsCheckBoxesAndFocus) {
    // The text goes into New password, then three Tabs pass Verification and the DESKTOP box to
    // reach Always locked, which Space checks. The last seven lines are the final drawing, after
    // that Space.
    feed("pw\t\t\t ");
    EXPECT_EQ(runPage(), ULONG(DID_CANCEL));   // end of input: closed
    auto all = lines();
    std::vector<std::string> last(all.end() - 7, all.end());
    EXPECT_EQ(last, (std::vector<std::string>{
                        "==",
                        "  All passwords are hidden",
                        "  New password:  [**]",
                        "  Verification:  []",
                        "  [ ] Use DESKTOP password",
                        " >[x] Always locked",
                        "  < Apply >",
                    }));
    EXPECT_EQ(seenOf(WM_CONTROL).size(), 1u);
}

TEST_F(TextFrontEndTest, MarksDisabledControls) {
    auto proc = [](HWND hwnd, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
        // The box is disabled during WM_INITDLG so that the dialog is drawn with it already
        // disabled; the message still goes on to pageProc for its usual setup. The lambda captures
        // nothing, since only then does it convert to a plain window procedure.
        if (msg == WM_INITDLG) WinEnableWindow(WinWindowFromID(hwnd, ID_COMMONPWD), FALSE);
        return pageProc(hwnd, msg, a, b);
    };
    feed("");
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, kModule, IDD_ACCESSPAGE, nullptr);
    EXPECT_TRUE(printed("  [ ] Use DESKTOP password (disabled)"));
}

TEST_F(TextFrontEndTest, MessageBoxShowsItsButtonAndTheKeysThatEndIt) {
    feed("zz\nq");
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Folder locked", "Wrong password !", 0, MB_OK | MB_WARNING),
              ULONG(MBID_OK));
    EXPECT_EQ(lines(), (std::vector<std::string>{"== Wrong password ! ==", "  Folder locked", "  < OK >",
                                                 "  Enter, Space or Escape closes it"}));
    // The box took the keys up to Enter and no more; on a pipe nothing is
    // discarded.
    char rest;
    EXPECT_EQ(read(in, &rest, 1), 1);
    EXPECT_EQ(rest, 'q');
}

TEST_F(TextFrontEndTest, MessageBoxEndsOnItsKeysAndSoundsTheAlarmForOthers) {
    struct Case {
        const char *keys;
        ULONG style;
        ULONG result;
        size_t alarms;
    };
    // In the longest case a, b, Tab, c and DEL each sound once, giving 5, and Enter ends the box.
    // With two buttons, x sounds once and Space presses OK; Escape answers Cancel there but OK in
    // a box that has only OK.
    const Case cases[] = {
        {"\n", MB_OK, MBID_OK, 0},          {" ", MB_OK, MBID_OK, 0},
        {"\x1b", MB_OK, MBID_OK, 0},        {"ab\tc\x7f\n", MB_OK, MBID_OK, 5},
        {"\x1b", MB_OKCANCEL, MBID_CANCEL, 0}, {"x ", MB_OKCANCEL, MBID_OK, 1},
    };
    std::string log = std::string(::testing::TempDir()) + "/alarm-beeps";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        // The log is removed for each case so that the count covers that case alone. If nothing
        // beeps and no file appears, the stream fails to open and the count stays 0.
        std::remove(log.c_str());
        setenv("DOSBEEP_LOG", log.c_str(), 1);
        if (in >= 0) close(in);
        feed(c.keys);
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "text", "title", 0, c.style | MB_WARNING), c.result);
        unsetenv("DOSBEEP_LOG");
        std::ifstream beeps(log);
        size_t count = 0;
        for (std::string line; std::getline(beeps, line);) ++count;
        EXPECT_EQ(count, c.alarms);
    }
    std::remove(log.c_str());
}

// A Yes/No box marks the button that has the focus and is drawn again as
// it moves; its letters answer, and so does Enter on the marked button.
TEST_F(TextFrontEndTest, AYesNoBoxMarksTheFocusedButton) {
    struct Case {
        const char *keys;
        ULONG answer;
    };
    // The focus starts on No, so a bare Enter answers No and one Tab is needed to reach Yes. End
    // of input also answers No.
    for (const Case &c : {Case{"\n", MBID_NO}, Case{"\t\n", MBID_YES}, Case{"y", MBID_YES}, Case{"", MBID_NO}}) {
        SCOPED_TRACE(c.keys);
        out.str("");
        if (in >= 0) close(in);
        feed(c.keys);
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Delete Letters?", "Delete", 0, MB_YESNO), c.answer);
    }
    out.str("");
    close(in);
    // Two Tabs move the mark from No to Yes and back to No, so the box is drawn three times. The
    // output was cleared just before, so the whole of it can be compared.
    feed("\t\t\n");
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Delete Letters?", "Delete", 0, MB_YESNO);
    const std::string keys = "  Y: Yes, N or Escape: No; Tab moves, Enter or Space presses the marked one";
    EXPECT_EQ(lines(), (std::vector<std::string>{"== Delete ==", "  Delete Letters?", "  < Yes > >< No >", keys,
                                                 "== Delete ==", "  Delete Letters?", " >< Yes >  < No >", keys,
                                                 "== Delete ==", "  Delete Letters?", "  < Yes > >< No >", keys}));
}

// A list box shows its rows, the selected one starred (with '>' when it
// has the focus), each indented by its level.
// A notebook's tab row with the focus is marked as a focused control is.
TEST_F(TextFrontEndTest, ANotebookMarksItsTabRowWhenItHasTheFocus) {
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Letters", WS_VISIBLE, 0, 0, 300, 200, NULLHANDLE, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND nb = WinCreateWindow(frame, WC_NOTEBOOK, "", WS_VISIBLE | WS_TABSTOP, 0, 0, 300, 200, frame, HWND_TOP, 2,
                              nullptr, nullptr);
    HWND page = WinLoadDlg(nb, nb, pageProc, kModule, IDD_ACCESSPAGE, nullptr);
    ULONG id = LONGFROMMR(WinSendMsg(nb, BKM_INSERTPAGE, MPVOID, MPFROM2SHORT(BKA_MAJOR, BKA_LAST)));
    WinSendMsg(nb, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
    WinSendMsg(nb, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP("~Access"));
    // Draws straight from the window's view, with no input loop running. An absent tab row gives
    // an empty string, which then fails the comparison below.
    auto tabRow = [&] {
        for (const std::string &l : pm::drawWindow(pm::viewOf(frame)))
            if (l.find("Tabs:") != std::string::npos) return l;
        return std::string();
    };
    // The tilde that marks the mnemonic in the tab text is not drawn.
    EXPECT_EQ(tabRow(), "  Tabs: [Access]");
    WinSetFocus(HWND_DESKTOP, nb);
    EXPECT_EQ(tabRow(), " >Tabs: [Access]");
    WinDestroyWindow(frame);
}

TEST_F(TextFrontEndTest, AListBoxShowsItsRowsByLevel) {
    res::DialogTemplate t;
    t.frameCreateFlags = FCF_TITLEBAR;
    t.frame = item(1, "Move Note", 0x80000000, 0, 0, 120, 60, 400);
    t.frame.children = {item(5, "Target folder:", 0x80000001, 4, 50, 100, 8, 401),
                        item(7, "", 0x80020000, 4, 16, 100, 24, 402), item(3, "OK", 0x80020400, 4, 2, 40, 12, DID_OK)};
    table->add(kModule, 400, t);
    auto proc = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_INITDLG) {
            HWND list = WinWindowFromID(hwnd, 402);
            const std::pair<const char *, int> folders[] = {{"Desktop", 0}, {"Letters\n<Private>", 1}, {"Tray", 1},
                                                            {"Inbox", 2}, {"Old", 1}};
            for (const auto &[text, level] : folders) {
                // The level is set by index, so the index returned by the insertion is used rather
                // than a count kept here.
                SHORT at = SHORT1FROMMR(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text)));
                WinSendMsg(list, LM_SETITEMLEVEL, MPFROMSHORT(at), MPFROMLONG(level));
            }
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(TRUE));
            WinSetFocus(HWND_DESKTOP, list);
            // TRUE tells the dialog code that the procedure has placed the focus itself; otherwise
            // the default focus would replace the one given to the list.
            return MRFROMLONG(TRUE);
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    };
    feed("");
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, kModule, 400, nullptr);
    std::vector<std::string> all = lines();
    ASSERT_GE(all.size(), 6u);
    // The list has room for three of its five rows, and the dots stand for the rest. Each level
    // adds two spaces, and the line break inside Letters is drawn as a space so that one item
    // stays on one line.
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 6),
              (std::vector<std::string>{"== Move Note ==", "  Target folder:", "    Desktop", "      Letters <Private>",
                                        " >*   Tray", "    ..."}));
}

TEST_F(TextFrontEndTest, ControlCharactersAreDrawnEscaped) {
    feed("\n");
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "red\x1b[31m\abell", "ti\x1btle\nof two", 0, MB_OK);
    EXPECT_TRUE(printed("== ti\\x1btle of two ==")) << out.str();
    EXPECT_TRUE(printed("  red\\x1b[31m\\x07bell")) << out.str();
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
    EXPECT_EQ(out.str().find('\a'), std::string::npos);
    // Called directly, the function escapes a line feed too, while the box title above shows its
    // line break as a space. DEL and the C1 control U+009B, two bytes in UTF-8, are escaped; é is
    // also two bytes but passes unchanged.
    EXPECT_EQ(pm::escapeControls("a\x7f\xc2\x9b\xc3\xa9\n"), "a\\x7f\\u009b\xc3\xa9\\x0a");
}

TEST_F(TextFrontEndTest, TerminalIsRawWhileADialogWaitsAndRestoredAfter) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    in = slave;
    pm::setFrontEnd(std::make_shared<pm::TextFrontEnd>(slave, out));

    static int s_slave;
    static bool s_rawSeen;
    s_slave = slave;
    s_rawSeen = false;
    auto proc = [](HWND hwnd, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
        if (msg == WM_COMMAND) {
            termios now{};
            tcgetattr(s_slave, &now);
            s_rawSeen = !(now.c_lflag & (ICANON | ECHO));
        }
        return promptProc(hwnd, msg, a, b);
    };
    // Keys go in once the terminal is raw: ESC [ Z is Shift-Tab (to Cancel),
    // Enter presses it.
    std::thread typist([master, slave] {
        testwait::eventually([slave] {
            termios t{};
            tcgetattr(slave, &t);
            return !(t.c_lflag & ICANON);
        });
        const char keys[] = "\x1b[Z\r";
        (void)!write(master, keys, sizeof keys - 1);
    });
    ULONG r = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, kModule, IDD_PASSWORD, nullptr);
    typist.join();
    EXPECT_EQ(r, ULONG(DID_CANCEL));
    EXPECT_TRUE(s_rawSeen);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    close(master);
}
