// menutrack_test.cpp: a pop-up menu run by the window system: the arrow
// keys, Home and End move the highlight over the items that can be chosen
// (separators and disabled items are passed over, the ends wrap), Enter and
// the mnemonic letter choose, Escape and closing choose nothing, a pointer
// release over an item's row chooses it.
#include "pm/frontend.h"
#include "pmwin.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using pm::Input;
using pm::Key;

// Stands in for the user. Each call to next records the view it was given before it looks at the
// queue, so shown[i] is what the menu displayed when input i was asked for, including the call
// answered by EndOfInput. An empty queue answers EndOfInput, so a menu loop that asks for more
// than the case supplies ends instead of waiting.
class QueueFrontEnd : public pm::FrontEnd {
public:
    std::deque<Input> inputs;
    std::vector<pm::WindowView> shown;
    Input next(const pm::WindowView &view) override {
        shown.push_back(view);
        if (inputs.empty()) return Input::of(Key::EndOfInput);
        Input in = inputs.front();
        inputs.pop_front();
        return in;
    }
    Input nextForMessageBox(const pm::MessageBoxView &) override { return Input::of(Key::EndOfInput); }
};

class MenuTrackTest : public ::testing::Test {
protected:
    // The rows come out in the order of the add calls: 0 Open, 1 Settings, 2 the separator, 3 the
    // disabled Copy, 4 Lock access. The pointer rows and child indexes in the tests count on this
    // order.
    void SetUp() override {
        fe = std::make_shared<QueueFrontEnd>();
        pm::setFrontEnd(fe);
        menu = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
        add(1, "~Open", 0);
        add(112, "~Settings", 0);
        add(0, "", 0, MIS_SEPARATOR);
        add(6, "~Copy...", MIA_DISABLED);
        add(25860, "~Lock access", 0);
    }
    void TearDown() override {
        WinDestroyWindow(menu);
        pm::setFrontEnd(nullptr);
    }
    void add(USHORT id, const char *text, USHORT attribute, USHORT style = MIS_TEXT) {
        // MIT_END appends, which keeps row numbers equal to call order. The item is a local, which
        // is enough because WinSendMsg returns only after the message is handled.
        MENUITEM mi{MIT_END, style, attribute, id, NULLHANDLE, 0};
        WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text));
    }
    Input pointer(Key key, int row) {
        Input in = Input::of(key);
        in.target = menu;
        // The y of a menu input is a row index counted from 0, separators included, not a pixel
        // position.
        in.y = row;
        return in;
    }

    std::shared_ptr<QueueFrontEnd> fe;
    HWND menu = NULLHANDLE;
};

TEST_F(MenuTrackTest, KeysAndThePointerChooseAsTheModelSays) {
    struct Case {
        const char *name;
        std::vector<Input> inputs;
        ULONG chosen;
    };
    auto k = [](Key key) { return Input::of(key); };
    // Two Downs go from row 0 to row 1 and then over rows 2 and 3 to row 4, hence 25860. A release
    // on disabled row 3 neither chooses nor ends the loop, so the Enter after it still takes row 0
    // and returns 1.
    const std::vector<Case> cases = {
        {"Enter takes the first item", {k(Key::Enter)}, 1},
        {"Down moves on", {k(Key::Down), k(Key::Enter)}, 112},
        {"a separator and a disabled item are passed over", {k(Key::Down), k(Key::Down), k(Key::Enter)}, 25860},
        {"Up from the first wraps to the last", {k(Key::Up), k(Key::Enter)}, 25860},
        {"End, then Home", {k(Key::End), k(Key::Home), k(Key::Enter)}, 1},
        {"the mnemonic letter chooses", {Input::character("L")}, 25860},
        {"a disabled item's letter does nothing", {Input::character("c"), k(Key::Escape)}, 0},
        {"Escape chooses nothing", {k(Key::Escape)}, 0},
        {"closing chooses nothing", {k(Key::Close)}, 0},
        {"the end of input chooses nothing", {}, 0},
        {"the pointer's release over a row", {pointer(Key::PointerDown, 1), pointer(Key::PointerUp, 1)}, 112},
        {"a release over a disabled row does nothing", {pointer(Key::PointerUp, 3), k(Key::Enter)}, 1},
    };
    for (const Case &c : cases) {
        // All cases share one menu; assign replaces whatever an earlier case left unread, so no
        // input leaks into the next.
        fe->inputs.assign(c.inputs.begin(), c.inputs.end());
        EXPECT_EQ(pm::runMenu(menu), c.chosen) << c.name;
    }
}

TEST_F(MenuTrackTest, TheViewShowsTheHighlight) {
    fe->inputs = {Input::of(Key::Down), Input::of(Key::Escape)};
    pm::runMenu(menu);
    // Two inputs mean two views: shown[0] was taken before Down acted and shown[1] after it. The
    // size is asserted because the lines below index into the vector.
    ASSERT_EQ(fe->shown.size(), 2u);
    EXPECT_EQ(fe->shown[0].kind, pm::Kind::Menu);
    EXPECT_TRUE(fe->shown[0].children[0].focused);
    EXPECT_TRUE(fe->shown[1].children[1].focused);
    EXPECT_FALSE(fe->shown[1].children[0].focused);
    EXPECT_FALSE(fe->shown[1].children[3].enabled);
}

}  // namespace
