// modeless_test.cpp: a modeless window (a view's frame holding a page)
// gets its inputs through deliverInput by the keyboard model's rules, as a
// modal loop would: keys to the focus, Tab on along the tab stops, a
// pointer press focusing and its release pressing, keys the controls do
// not use changing nothing.
#include "fixtures.h"

#include <algorithm>

using namespace pmtest;

namespace {

// A top-level frame on the desktop, as a view's frame is made.
HWND topFrame(const char *title, ULONG style = WS_VISIBLE) {
    return WinCreateWindow(HWND_DESKTOP, WC_FRAME, title, style, 0, 0, 300, 200, NULLHANDLE, HWND_TOP, 1, nullptr,
                           nullptr);
}

class ModelessTest : public WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        frame = topFrame("Letters");
        page = WinLoadDlg(frame, frame, pageProc, kModule, IDD_ACCESSPAGE, nullptr);
        ASSERT_NE(page, NULLHANDLE);
        WinShowWindow(page, TRUE);
    }
    void TearDown() override {
        WinDestroyWindow(frame);
        WindowSystemTest::TearDown();
    }

    std::string text(ULONG id) {
        char buf[64] = "";
        WinQueryDlgItemText(page, id, sizeof buf, buf);
        return buf;
    }
    HWND control(ULONG id) { return WinWindowFromID(page, id); }
    void type(std::string_view s) {
        for (char c : s) pm::deliverInput(frame, pm::Input::character(std::string(1, c)));
    }
    pm::Input pointer(pm::Key key, ULONG id) {
        pm::Input in = pm::Input::of(key);
        in.target = control(id);
        return in;
    }

    HWND frame = NULLHANDLE, page = NULLHANDLE;
};

TEST_F(ModelessTest, KeysGoToTheFocusAndTabMovesIt) {
    type("ab");
    pm::deliverInput(frame, pm::Input::of(pm::Key::Tab));
    type("c");
    for (pm::Key k : {pm::Key::Left, pm::Key::Home, pm::Key::End, pm::Key::F10, pm::Key::PageDown})
        pm::deliverInput(frame, pm::Input::of(k));
    EXPECT_EQ(text(ID_NEWPWD), "ab");
    EXPECT_EQ(text(ID_VERIFYPWD), "c");
    EXPECT_TRUE(findById(pm::viewOf(frame), ID_VERIFYPWD)->focused);
    // Down and Up, which a field does not take, move the focus as Tab does.
    pm::deliverInput(frame, pm::Input::of(pm::Key::Down));
    EXPECT_TRUE(findById(pm::viewOf(frame), ID_COMMONPWD)->focused);
    pm::deliverInput(frame, pm::Input::of(pm::Key::Up));
    EXPECT_TRUE(findById(pm::viewOf(frame), ID_VERIFYPWD)->focused);
}

TEST_F(ModelessTest, APointerPressFocusesAndItsReleasePresses) {
    pm::deliverInput(frame, pointer(pm::Key::PointerDown, ID_CLOSELOCK));
    EXPECT_TRUE(findById(pm::viewOf(frame), ID_CLOSELOCK)->focused);
    EXPECT_EQ(findById(pm::viewOf(frame), ID_CLOSELOCK)->checkState, 0u);
    pm::deliverInput(frame, pointer(pm::Key::PointerUp, ID_CLOSELOCK));
    EXPECT_EQ(findById(pm::viewOf(frame), ID_CLOSELOCK)->checkState, 1u);

    pm::deliverInput(frame, pointer(pm::Key::PointerUp, DID_OK));
    auto commands = seenOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), DID_OK);
    // Enter presses the default button wherever the focus is.
    pm::deliverInput(frame, pointer(pm::Key::PointerDown, ID_NEWPWD));
    pm::deliverInput(frame, pm::Input::of(pm::Key::Enter));
    EXPECT_EQ(seenOf(WM_COMMAND).size(), 2u);
}

}  // namespace

namespace {

// Ctrl+PageDown and Ctrl+PageUp turn a modeless notebook round its ends,
// from wherever the focus is in it; the focus follows onto the page shown.
class NotebookKeysTest : public WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        frame = topFrame("Settings");
        nb = WinCreateWindow(frame, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 300, 200, frame, HWND_TOP, 2, nullptr,
                             nullptr);
        access = WinLoadDlg(nb, nb, pageProc, kModule, IDD_ACCESSPAGE, nullptr);
        prompt = WinLoadDlg(nb, nb, promptProc, kModule, IDD_PASSWORD, nullptr);
        HWND windows[] = {access, prompt, NULLHANDLE};
        for (HWND w : windows) {
            ULONG id = LONGFROMMR(WinSendMsg(nb, BKM_INSERTPAGE, MPVOID, MPFROM2SHORT(BKA_MAJOR, BKA_LAST)));
            if (w != NULLHANDLE) WinSendMsg(nb, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(w));
            pages.push_back(id);
        }
    }
    void TearDown() override {
        WinDestroyWindow(frame);
        WindowSystemTest::TearDown();
    }
    size_t top() {
        ULONG id = LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, MPVOID, MPFROM2SHORT(BKA_TOP, 0)));
        return static_cast<size_t>(std::find(pages.begin(), pages.end(), id) - pages.begin());
    }

    HWND frame = NULLHANDLE, nb = NULLHANDLE, access = NULLHANDLE, prompt = NULLHANDLE;
    std::vector<ULONG> pages;
};

TEST_F(NotebookKeysTest, CtrlPageKeysTurnRoundTheEnds) {
    struct Case {
        size_t from;
        pm::Key key;
        unsigned mods;
        size_t to;
    } cases[] = {
        {0, pm::Key::PageDown, pm::kCtrl, 1},
        {1, pm::Key::PageDown, pm::kCtrl, 2},          // onto a page not made yet
        {2, pm::Key::PageDown, pm::kCtrl, 0},          // round the end
        {0, pm::Key::PageUp, pm::kCtrl, 2},
        {1, pm::Key::PageUp, pm::kCtrl | pm::kShift, 0},
        {0, pm::Key::PageDown, 0, 0},                  // without Ctrl it is the focus's key
        {1, pm::Key::PageUp, pm::kAlt, 1},
    };
    for (const Case &c : cases) {
        WinSendMsg(nb, BKM_TURNTOPAGE, MPFROMLONG(pages[c.from]), MPVOID);
        pm::refreshFocus(frame);
        pm::Input in = pm::Input::of(c.key);
        in.modifiers = c.mods;
        pm::deliverInput(frame, in);
        EXPECT_EQ(top(), c.to) << "from page " << c.from;
    }
}

TEST_F(NotebookKeysTest, TheFocusFollowsOntoThePageShown) {
    WinSendMsg(nb, BKM_TURNTOPAGE, MPFROMLONG(pages[0]), MPVOID);
    pm::deliverInput(frame, pm::Input::of(pm::Key::Tab));
    EXPECT_TRUE(findById(pm::viewOf(frame), ID_VERIFYPWD)->focused);
    pm::Input in = pm::Input::of(pm::Key::PageDown);
    in.modifiers = pm::kCtrl;
    pm::deliverInput(frame, in);
    EXPECT_TRUE(findById(pm::viewOf(frame), ID_PASSWORD)->focused);
    // Keys go on to the new page's focus, not the hidden one's.
    pm::deliverInput(frame, pm::Input::character("x"));
    char buf[8] = "";
    EXPECT_EQ(WinQueryDlgItemText(access, ID_VERIFYPWD, sizeof buf, buf), 0u);
    EXPECT_EQ(WinQueryDlgItemText(prompt, ID_PASSWORD, sizeof buf, buf), 1u);
}

// A notebook that is a tab stop takes the focus on its tab row: Tab
// reaches it from the page and goes on into the page again; there Left
// and Right turn the pages, stopping at the ends, and the view says the
// notebook has the focus.
TEST_F(NotebookKeysTest, TheTabRowIsATabStopWhoseArrowsTurnThePages) {
    WinSetWindowULong(nb, QWL_STYLE, WS_VISIBLE | WS_TABSTOP);
    WinSendMsg(nb, BKM_TURNTOPAGE, MPFROMLONG(pages[0]), MPVOID);
    pm::refreshFocus(frame);
    auto focusedIsRow = [&] { return pm::viewOf(nb).focused; };
    ASSERT_FALSE(focusedIsRow());   // a page's own field first
    pm::Input backTab = pm::Input::of(pm::Key::BackTab);
    pm::deliverInput(frame, backTab);
    ASSERT_TRUE(focusedIsRow());
    struct Case {
        pm::Key key;
        size_t top;
    } cases[] = {{pm::Key::Left, 0}, {pm::Key::Right, 1}, {pm::Key::Right, 2}, {pm::Key::Right, 2}, {pm::Key::Left, 1}};
    for (const Case &c : cases) {
        pm::deliverInput(frame, pm::Input::of(c.key));
        EXPECT_EQ(top(), c.top);
        EXPECT_TRUE(focusedIsRow());
    }
    pm::deliverInput(frame, pm::Input::of(pm::Key::Left));
    pm::deliverInput(frame, pm::Input::of(pm::Key::Tab));
    EXPECT_FALSE(focusedIsRow());
    EXPECT_TRUE(findById(pm::viewOf(frame), ID_NEWPWD)->focused);
}

}  // namespace

namespace {

// F6 and Shift+F6 go round the desktop and the visible top-level frames in
// the order they were made; a window takes back the focus it had.
class SwitchTest : public WindowSystemTest {
protected:
    HWND frame(const char *title, ULONG style) {
        HWND h = topFrame(title, style);
        made.push_back(h);
        return h;
    }
    void TearDown() override {
        for (HWND h : made) WinDestroyWindow(h);
        WindowSystemTest::TearDown();
    }
    std::vector<HWND> made;
};

TEST_F(SwitchTest, F6GoesRoundTheDesktopAndTheShownWindows) {
    HWND a = frame("A", WS_VISIBLE), hidden = frame("Hidden", 0), c = frame("C", WS_VISIBLE);
    HWND page = WinLoadDlg(a, a, pageProc, kModule, IDD_ACCESSPAGE, nullptr);
    WinShowWindow(page, TRUE);
    ASSERT_TRUE(hidden && page);
    HWND field = WinWindowFromID(page, ID_VERIFYPWD);
    struct Case {
        HWND from;
        unsigned mods;
        HWND to;
    } cases[] = {
        {HWND_DESKTOP, 0, a},
        {a, 0, c},                      // the hidden frame is no stop
        {c, 0, HWND_DESKTOP},           // round the end
        {HWND_DESKTOP, pm::kShift, c},
        {a, pm::kShift, HWND_DESKTOP},
        {field, 0, c},                  // from inside a window: its frame's next
        {NULLHANDLE, 0, a},             // from nowhere known: as from the desktop
    };
    for (const Case &k : cases) EXPECT_EQ(pm::switchWindow(k.from, k.mods), k.to) << "from " << k.from;

    WinSetFocus(HWND_DESKTOP, field);
    EXPECT_EQ(pm::switchWindow(a, 0), c);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c);
    pm::deliverInput(c, pm::Input::of(pm::Key::F6));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);   // the desktop
    EXPECT_EQ(pm::switchWindow(HWND_DESKTOP, 0), a);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);        // what A had
}

}  // namespace

namespace {

// Arrows, Home and End through seven icons laid out three to a row,
// stopping at the ends.
TEST(IconCursor, KeysMoveByIconAndRowAndStopAtTheEnds) {
    struct Case {
        size_t at;
        pm::Key key;
        size_t to;
    } cases[] = {
        {0, pm::Key::Right, 1}, {2, pm::Key::Right, 3}, {6, pm::Key::Right, 6},
        {1, pm::Key::Left, 0},  {0, pm::Key::Left, 0},
        {1, pm::Key::Down, 4},  {5, pm::Key::Down, 6},  // the last row is short
        {4, pm::Key::Up, 1},    {2, pm::Key::Up, 0},
        {4, pm::Key::Home, 0},  {1, pm::Key::End, 6},
        {3, pm::Key::Tab, 3},   {9, pm::Key::Left, 5},  // a stale place counts from the last
    };
    for (const Case &c : cases) EXPECT_EQ(pm::iconAfterKey(c.at, 7, 3, c.key), c.to) << "from " << c.at;
    EXPECT_EQ(pm::iconAfterKey(0, 0, 3, pm::Key::End), 0u);
    EXPECT_EQ(pm::iconAfterKey(0, 4, 0, pm::Key::Down), 1u);   // no layout: one to a row
}

}  // namespace
