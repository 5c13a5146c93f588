// modeless_test.cpp: a modeless window (a view's frame holding a page)
// gets its inputs through deliverInput by the keyboard model's rules, as a
// modal loop would: keys to the focus, Tab on along the tab stops, a
// pointer press focusing and its release pressing, keys the controls do
// not use changing nothing.
#include "fixtures.h"

using namespace pmtest;

namespace {

class ModelessTest : public WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Letters", WS_VISIBLE, 0, 0, 300, 200, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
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
    for (pm::Key k : {pm::Key::Left, pm::Key::Home, pm::Key::End, pm::Key::Down, pm::Key::F10})
        pm::deliverInput(frame, pm::Input::of(k));
    EXPECT_EQ(text(ID_NEWPWD), "ab");
    EXPECT_EQ(text(ID_VERIFYPWD), "c");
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
