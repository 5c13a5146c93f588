// The multi-line entry field through the inputs a front end sends: typing
// UTF-8, the caret and the selection by keys and pointer, the clipboard,
// a paste judged whole against the limit, and the lines shown following
// the caret.
#include "fixtures.h"

#include <functional>
#include <string>

namespace pmtest {
namespace {

using pm::Input;
using pm::Key;

class MleTest : public WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Note", WS_VISIBLE | FS_SIZEBORDER, 0, 0, 200, 120, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
        // 10 columns (4 units each), 3 lines (8 units each) in sight.
        mle = WinCreateWindow(frame, WC_MLE, "", WS_VISIBLE | WS_TABSTOP, 0, 0, 40, 24, frame, HWND_TOP, FID_CLIENT,
                              nullptr, nullptr);
        ASSERT_NE(mle, NULLHANDLE);
        pm::refreshFocus(frame);
    }
    void TearDown() override {
        WinDestroyWindow(frame);
        WindowSystemTest::TearDown();
    }
    void send(Input in) {
        if (in.target == NULLHANDLE) in.target = mle;
        pm::deliverInput(frame, in);
    }
    void key(Key k, unsigned mods = 0) {
        Input in = Input::of(k);
        in.modifiers = mods;
        send(in);
    }
    void type(std::string_view utf8) {
        for (size_t i = 0; i < utf8.size();) {
            size_t n = 1;
            while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
            std::string ch(utf8.substr(i, n));
            i += n;
            if (ch == "\n") key(Key::Enter);
            else if (ch == " ") key(Key::Space);
            else send(Input::character(ch));
        }
    }
    void paste(std::string text) {
        Input in = Input::of(Key::Paste);
        in.text = std::move(text);
        send(in);
    }
    void ctrl(char letter) {
        Input in = Input::character(std::string(1, letter));
        in.modifiers = pm::kCtrl;
        send(in);
    }
    void set(const char *text) { WinSetWindowText(mle, text); }
    std::string text() {
        ULONG n = LONGFROMMR(WinSendMsg(mle, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID));
        std::string out(n + 1, '\0');
        out.resize(WinQueryWindowText(mle, static_cast<LONG>(n + 1), out.data()));
        return out;
    }
    ULONG sel(ULONG which) { return LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPFROMLONG(which), MPVOID)); }
    std::string selected() { return text().substr(sel(MLFQS_MINSEL), sel(MLFQS_MAXSEL) - sel(MLFQS_MINSEL)); }
    bool changed() { return LONGFROMMR(WinSendMsg(mle, MLM_QUERYCHANGED, MPVOID, MPVOID)) != 0; }
    pm::WindowView view() { return pm::viewOf(mle); }
    Input at(Key k, int x, int y, unsigned mods = 0) {
        Input in = Input::pointer(k, mle);
        in.x = x, in.y = y, in.modifiers = mods;
        return in;
    }

    HWND frame = NULLHANDLE, mle = NULLHANDLE;
};

TEST_F(MleTest, TypingKeepsUtf8AndLineBreaksAndSetsTheChangedFlag) {
    set("");
    EXPECT_FALSE(changed());
    type("Grüße\nκόσμε 😀\tend");
    EXPECT_EQ(text(), "Grüße\nκόσμε 😀\tend");
    EXPECT_TRUE(changed());
    // Backspace takes a whole character, however many bytes it is.
    key(Key::End, pm::kCtrl);
    for (int i = 0; i < 4; ++i) key(Key::Backspace);
    EXPECT_EQ(text(), "Grüße\nκόσμε 😀");
    key(Key::Backspace);
    key(Key::Backspace);
    EXPECT_EQ(text(), "Grüße\nκόσμε");
    WinSendMsg(mle, MLM_SETCHANGED, MPFROMLONG(FALSE), MPVOID);
    EXPECT_FALSE(changed());
    // A text put in whole is not a change.
    set("new");
    EXPECT_FALSE(changed());
    EXPECT_EQ(sel(MLFQS_CURSORSEL), 0u);
    EXPECT_TRUE(script->alarms().empty());
}

TEST_F(MleTest, TheCaretAndTheSelectionByKeysAndPointer) {
    set("one\ntwo words\nthree");
    struct Case {
        const char *what;
        std::function<void()> act;
        const char *selected;
        ULONG caret;
    };
    const Case cases[] = {
        {"Shift+End selects to the line's end", [&] { key(Key::End, pm::kShift); }, "one", 3},
        {"Shift+Down goes on to the next line at its column", [&] { key(Key::Down, pm::kShift); }, "one\ntwo", 7},
        {"Left ends the selection at its start", [&] { key(Key::Left); }, "", 0},
        {"Down, Down then Up keep the column aimed at", [&] { key(Key::End); key(Key::Down); key(Key::Down); key(Key::Up); }, "", 7},
        {"Ctrl+Home and Shift+Ctrl+End select all", [&] { key(Key::Home, pm::kCtrl); key(Key::End, pm::kCtrl | pm::kShift); }, "one\ntwo words\nthree", 19},
        {"A press puts the caret on line 2, column 4", [&] { send(at(Key::PointerDown, 16, 13)); send(at(Key::PointerUp, 16, 13)); }, "", 8},
        {"A drag selects from the press", [&] { send(at(Key::PointerDown, 16, 13)); send(at(Key::PointerMove, 8, 5)); send(at(Key::PointerUp, 8, 5)); }, "words\nth", 16},
        {"A double click selects the word", [&] { send(at(Key::PointerDouble, 24, 13)); }, "words", 13},
        {"Ctrl+A selects all", [&] { ctrl('a'); }, "one\ntwo words\nthree", 19},
    };
    for (const Case &c : cases) {
        c.act();
        EXPECT_EQ(selected(), c.selected) << c.what;
        EXPECT_EQ(sel(MLFQS_CURSORSEL), c.caret) << c.what;
    }
}

TEST_F(MleTest, CutCopyAndPasteThroughTheFrontEnd) {
    set("alpha beta");
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(6), MPFROMLONG(10));
    ctrl('c');
    ctrl('x');
    EXPECT_EQ(script->copied(), (std::vector<std::string>{"beta", "beta"}));
    EXPECT_EQ(text(), "alpha ");
    // A paste goes in whole at the caret, its line ends made the field's.
    paste("gamma\r\ndelta\rend");
    EXPECT_EQ(text(), "alpha gamma\ndelta\nend");
    // Nothing of one with a control character goes in.
    paste("bad\x01");
    EXPECT_EQ(text(), "alpha gamma\ndelta\nend");
    EXPECT_EQ(script->alarms(), (std::vector<ULONG>{WA_ERROR}));
}

// Only well-formed UTF-8 goes in: a saved text stays a text.  Characters
// of four bytes and combining marks are characters like any other.
TEST_F(MleTest, APasteOfBytesThatAreNotUtf8IsRefusedWhole) {
    set("");
    const char *refused[] = {
        "a\x80",               // a stray continuation byte
        "a\xC0\xAF",           // an overlong '/'
        "a\xE0\x80\xAF",       // an overlong '/' in three bytes
        "a\xED\xA0\x80",       // a surrogate
        "a\xF4\x90\x80\x80",   // past U+10FFFF
        "a\xF0\x9F\x98",       // cut short
        "a\xFF",
    };
    for (const char *bytes : refused) {
        paste(bytes);
        EXPECT_EQ(text(), "") << bytes;
    }
    EXPECT_EQ(script->alarms().size(), std::size(refused));
    paste("e\xCC\x81 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF");
    EXPECT_EQ(text(), "e\xCC\x81 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF");
    key(Key::Backspace);
    EXPECT_EQ(text(), "e\xCC\x81 \xF0\x9F\x98\x80 ");
}

TEST_F(MleTest, APastePastTheLimitIsRefusedWholeAndOneThatFitsIsTaken) {
    WinSendMsg(mle, MLM_SETTEXTLIMIT, MPFROMLONG(12), MPVOID);
    set("0123456789");
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(10), MPFROMLONG(10));
    paste("abc");   // 13 bytes: one too many
    EXPECT_EQ(text(), "0123456789");
    EXPECT_FALSE(changed());
    EXPECT_EQ(script->alarms().size(), 1u);
    paste("ü");     // two bytes: exactly the limit
    EXPECT_EQ(text(), "0123456789ü");
    type("x");      // a typed character past the limit is refused too
    EXPECT_EQ(text(), "0123456789ü");
    EXPECT_EQ(script->alarms().size(), 2u);
    // In place of a selection it fits.
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(3));
    paste("abc");
    EXPECT_EQ(text(), "abc3456789ü");
}

TEST_F(MleTest, TheLinesShownKeepTheCaretInView) {
    std::string many;
    for (int i = 0; i < 20; ++i) many += "line " + std::to_string(i) + "\n";
    many += "a long last line of text";
    set(many.c_str());
    pm::WindowView v = view();
    EXPECT_EQ(v.kind, pm::Kind::Mle);
    EXPECT_EQ(v.rows, 3);
    EXPECT_EQ(v.lineCount, 21u);
    EXPECT_EQ(v.lines, (std::vector<std::string>{"line 0", "line 1", "line 2"}));
    for (int i = 0; i < 4; ++i) key(Key::Down);
    v = view();
    EXPECT_EQ(v.caretLine, 4u);
    EXPECT_EQ(v.firstLine, 2u);
    key(Key::PageDown);
    v = view();
    EXPECT_EQ(v.caretLine, 7u);
    EXPECT_LE(v.firstLine, 7u);
    EXPECT_GT(v.firstLine + 3, 7u);
    // The wheel moves the lines alone; the next key brings the caret back.
    Input wheel = at(Key::Wheel, 0, 0);
    wheel.y = 3;
    send(wheel);
    EXPECT_EQ(view().firstLine, v.firstLine + 9);
    key(Key::Right);
    EXPECT_LE(view().firstLine, 7u);
    // Columns follow the caret on a long line, and the front end's size counts.
    key(Key::End, pm::kCtrl);
    v = view();
    EXPECT_EQ(v.caretColumn, 24u);
    EXPECT_EQ(v.firstColumn, 15u);
    EXPECT_EQ(v.lines.back(), "e of text");
    Input sized = at(Key::Sized, 200, 80);
    send(sized);
    key(Key::Home);
    v = view();
    EXPECT_EQ(v.rows, 10);
    EXPECT_EQ(v.cols, 50);
    EXPECT_EQ(v.firstColumn, 0u);
    EXPECT_EQ(v.lines.back(), "a long last line of text");
}

}  // namespace
}  // namespace pmtest
