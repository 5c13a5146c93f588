// layer_test.cpp: the window layer: the stacking order and the one active
// window, what a pointer press on a frame does, moving, sizing and
// maximizing frames (kept reachable on the desktop), and message boxes laid
// out from their text and drawn above every window.
#include "fixtures.h"

#include <algorithm>
#include <functional>

using namespace pmtest;

namespace {

std::vector<Seen> &frameMessages() {
    static std::vector<Seen> s;
    return s;
}

// Records what a frame is told, then lets it be.
MRESULT recordingFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CLOSE || msg == WM_MOVE || msg == WM_SIZE) {
        frameMessages().push_back({msg, MPFROMHWND(hwnd), mp2});
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

size_t told(HWND frame, ULONG msg) {
    return static_cast<size_t>(std::count_if(frameMessages().begin(), frameMessages().end(), [&](const Seen &s) {
        return s.msg == msg && s.mp1 == MPFROMHWND(frame);
    }));
}

class LayerTest : public WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        frameMessages().clear();
        pm::setDesktopSize(640, 400);
    }
    void TearDown() override {
        for (HWND h : made) WinDestroyWindow(h);
        WindowSystemTest::TearDown();
    }
    HWND frame(const char *title, ULONG style = WS_VISIBLE | FS_SIZEBORDER, int x = 100, int y = 100, int cx = 200,
               int cy = 150) {
        HWND h = WinCreateWindow(HWND_DESKTOP, WC_FRAME, title, style, x, y, cx, cy, NULLHANDLE, HWND_TOP, 1, nullptr,
                                 nullptr);
        WinSubclassWindow(h, recordingFrame);
        made.push_back(h);
        return h;
    }
    static pm::Input at(pm::Key key, HWND target, pm::Hit hit, int x = 0, int y = 0, unsigned edges = 0) {
        pm::Input in = pm::Input::pointer(key, target, hit);
        in.x = x, in.y = y, in.edges = edges;
        return in;
    }
    static SWP placeOf(HWND h) {
        SWP swp{};
        WinQueryWindowPos(h, &swp);
        return swp;
    }
    std::vector<HWND> made;
};

TEST_F(LayerTest, TheStackingOrderAndTheActiveWindowFollowWhatHappens) {
    HWND a = frame("A"), b = frame("B"), c = frame("C");
    struct Step {
        const char *what;
        std::function<void()> act;
        std::vector<HWND> order;   // bottom first
        HWND active;
    };
    const Step steps[] = {
        {"each opens on top", [] {}, {a, b, c}, c},
        {"activated", [&] { pm::activateWindow(a); }, {b, c, a}, a},
        {"a press on a lower window", [&] { pm::deliverInput(b, pm::Input::pointer(pm::Key::PointerDown, b)); },
         {c, a, b}, b},
        {"the focus given into a window", [&] { WinSetFocus(HWND_DESKTOP, c); }, {a, b, c}, c},
        {"the active one hidden", [&] { WinShowWindow(c, FALSE); }, {a, b}, b},
        {"shown again: not active until asked", [&] { WinShowWindow(c, TRUE); }, {a, b, c}, b},
        {"the active one destroyed", [&] { WinDestroyWindow(b); }, {a, c}, c},
        {"the desktop", [&] { pm::activateWindow(HWND_DESKTOP); }, {a, c}, NULLHANDLE},
        {"the menu asked of a lower window", [&] { pm::deliverInput(a, pm::Input::pointer(pm::Key::ContextMenu, a)); },
         {c, a}, a},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(pm::stackingOrder(), s.order);
        EXPECT_EQ(pm::activeWindow(), s.active);
        if (s.active != NULLHANDLE) {
            EXPECT_TRUE(pm::viewOf(s.active).active);
        }
    }
    // The focus followed the activation into the window left on top.
    pm::activateWindow(c);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c);
}

// One click on the close button of a window that is not on top raises it,
// activates it and closes it; a release elsewhere closes nothing.
TEST_F(LayerTest, OneClickOnALowerWindowsCloseButtonClosesIt) {
    HWND a = frame("A"), b = frame("B");
    pm::deliverInput(a, at(pm::Key::PointerDown, a, pm::Hit::CloseButton));
    EXPECT_EQ(pm::activeWindow(), a);
    EXPECT_EQ(pm::stackingOrder().back(), a);
    pm::deliverInput(a, at(pm::Key::PointerUp, a, pm::Hit::CloseButton));
    EXPECT_EQ(told(a, WM_CLOSE), 1u);

    pm::deliverInput(b, at(pm::Key::PointerDown, b, pm::Hit::CloseButton));
    pm::deliverInput(b, at(pm::Key::PointerUp, b, pm::Hit::TitleBar));
    EXPECT_EQ(told(b, WM_CLOSE), 0u);
    // Shift+F4 closes the active window.
    pm::deliverInput(b, [] {
        pm::Input in = pm::Input::of(pm::Key::F4);
        in.modifiers = pm::kShift;
        return in;
    }());
    EXPECT_EQ(told(b, WM_CLOSE), 1u);
}

// A drag by the title bar moves, by the border sizes (never below the
// least size); the title bar stays on the desktop; the frame is told once
// at the end; Escape puts it back.
TEST_F(LayerTest, MovesAndResizesKeepTheFrameReachable) {
    struct Case {
        const char *what;
        pm::Hit hit;
        unsigned edges;
        int dx, dy;
        SWP expected;   // only x, y, cx, cy
        ULONG told;
    };
    auto rect = [](int x, int y, int cx, int cy) {
        SWP s{};
        s.x = x, s.y = y, s.cx = cx, s.cy = cy;
        return s;
    };
    const Case cases[] = {
        {"moved", pm::Hit::TitleBar, 0, 50, -20, rect(150, 80, 200, 150), WM_MOVE},
        {"far right: a grip stays", pm::Hit::TitleBar, 0, 2000, 0, rect(600, 100, 200, 150), WM_MOVE},
        {"far left", pm::Hit::TitleBar, 0, -2000, 0, rect(-160, 100, 200, 150), WM_MOVE},
        {"up: the title bar stays below the top", pm::Hit::TitleBar, 0, 0, 1000, rect(100, 250, 200, 150), WM_MOVE},
        {"down: the title bar stays above the foot", pm::Hit::TitleBar, 0, 0, -1000, rect(100, -138, 200, 150), WM_MOVE},
        {"the right edge in", pm::Hit::SizeBorder, pm::kRightEdge, -500, 0, rect(100, 100, 120, 150), WM_SIZE},
        {"the left edge in", pm::Hit::SizeBorder, pm::kLeftEdge, 30, 0, rect(130, 100, 170, 150), WM_SIZE},
        {"the top edge up", pm::Hit::SizeBorder, pm::kTopEdge, 0, 20, rect(100, 100, 200, 170), WM_SIZE},
        {"the lower left corner", pm::Hit::SizeBorder, pm::kLeftEdge | pm::kBottomEdge, -10, -10,
         rect(90, 90, 210, 160), WM_SIZE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HWND f = frame("F");
        pm::deliverInput(f, at(pm::Key::PointerDown, f, c.hit, 300, 240, c.edges));
        pm::deliverInput(f, at(pm::Key::PointerMove, f, c.hit, 300 + c.dx / 2, 240 + c.dy / 2));
        pm::deliverInput(f, at(pm::Key::PointerMove, f, c.hit, 300 + c.dx, 240 + c.dy));
        EXPECT_EQ(told(f, c.told), 0u);   // not while it goes on
        pm::deliverInput(f, at(pm::Key::PointerUp, f, c.hit, 300 + c.dx, 240 + c.dy));
        SWP got = placeOf(f);
        EXPECT_EQ((std::vector<LONG>{got.x, got.y, got.cx, got.cy}),
                  (std::vector<LONG>{c.expected.x, c.expected.y, c.expected.cx, c.expected.cy}));
        EXPECT_EQ(told(f, c.told), 1u);
    }

    HWND f = frame("Escaped");
    pm::deliverInput(f, at(pm::Key::PointerDown, f, pm::Hit::TitleBar, 300, 240));
    pm::deliverInput(f, at(pm::Key::PointerMove, f, pm::Hit::TitleBar, 350, 200));
    pm::deliverInput(f, pm::Input::of(pm::Key::Escape));
    pm::deliverInput(f, at(pm::Key::PointerUp, f, pm::Hit::TitleBar, 350, 200));
    EXPECT_EQ(placeOf(f).x, 100);
    EXPECT_EQ(placeOf(f).y, 100);
    EXPECT_EQ(told(f, WM_MOVE), 0u);

    // A frame without a sizing border (a dialog) is not resized.
    HWND fixed = frame("Fixed", WS_VISIBLE);
    pm::deliverInput(fixed, at(pm::Key::PointerDown, fixed, pm::Hit::SizeBorder, 300, 240, pm::kRightEdge));
    pm::deliverInput(fixed, at(pm::Key::PointerMove, fixed, pm::Hit::SizeBorder, 400, 240));
    pm::deliverInput(fixed, at(pm::Key::PointerUp, fixed, pm::Hit::SizeBorder, 400, 240));
    EXPECT_EQ(placeOf(fixed).cx, 200);
    EXPECT_FALSE(pm::viewOf(fixed).sizeable);
}

TEST_F(LayerTest, MaximizeRestoreFittingAndCascading) {
    HWND f = frame("F");
    pm::deliverInput(f, at(pm::Key::PointerDouble, f, pm::Hit::TitleBar));
    EXPECT_TRUE(pm::viewOf(f).maximized);
    EXPECT_EQ((std::vector<LONG>{placeOf(f).x, placeOf(f).y, placeOf(f).cx, placeOf(f).cy}),
              (std::vector<LONG>{0, 0, 640, 400}));
    pm::deliverInput(f, at(pm::Key::PointerDown, f, pm::Hit::MaxButton));
    pm::deliverInput(f, at(pm::Key::PointerUp, f, pm::Hit::MaxButton));
    EXPECT_FALSE(pm::viewOf(f).maximized);
    EXPECT_EQ(placeOf(f).cx, 200);
    EXPECT_EQ(told(f, WM_SIZE), 2u);

    // A title bar lies above the client: maximized, the two fill the
    // desktop, and moved up, the bar stays whole on it.
    FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_TITLEBAR, 0, 0};
    HWND titled = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Titled", WS_VISIBLE | FS_SIZEBORDER, 100, 100, 200, 150,
                                  NULLHANDLE, HWND_TOP, 1, &fcd, nullptr);
    made.push_back(titled);
    WinSetWindowPos(titled, NULLHANDLE, 100, 1000, 0, 0, SWP_MOVE);
    EXPECT_EQ(placeOf(titled).y + placeOf(titled).cy + pm::kTitleBarHeight, 400);
    WinSetWindowPos(titled, NULLHANDLE, 0, 0, 0, 0, SWP_MAXIMIZE);
    EXPECT_EQ((std::vector<LONG>{placeOf(titled).x, placeOf(titled).y, placeOf(titled).cx, placeOf(titled).cy}),
              (std::vector<LONG>{0, 0, 640, 400 - pm::kTitleBarHeight}));

    // A frame larger than the desktop is fitted to it, also when the
    // desktop shrinks.
    HWND big = frame("Big", WS_VISIBLE | FS_SIZEBORDER, 100, 50, 900, 500);
    EXPECT_EQ(placeOf(big).x, 0);
    EXPECT_EQ(placeOf(big).cx, 640);
    EXPECT_EQ(placeOf(big).cy, 400);
    pm::setDesktopSize(300, 200);
    EXPECT_EQ((std::vector<LONG>{placeOf(big).x, placeOf(big).y, placeOf(big).cx, placeOf(big).cy}),
              (std::vector<LONG>{0, 0, 300, 200}));   /* whole on it */
    EXPECT_LE(placeOf(f).y + placeOf(f).cy, 200);
    pm::setDesktopSize(640, 400);

    // Frames the system places cascade from the last one.
    HWND one = frame("One", WS_VISIBLE | FS_SIZEBORDER | FS_SHELLPOSITION);
    HWND two = frame("Two", WS_VISIBLE | FS_SIZEBORDER | FS_SHELLPOSITION);
    EXPECT_GT(placeOf(two).x, placeOf(one).x);
    EXPECT_LT(placeOf(two).y + placeOf(two).cy, placeOf(one).y + placeOf(one).cy);
    // The first below the top row of the desktop's icons (a cell is 40).
    EXPECT_LE(placeOf(one).y + placeOf(one).cy + pm::kTitleBarHeight, 400 - 40);
}

// A dialog placed by the pointer (FS_MOUSEALIGN, as the password prompt
// is) lies its template's offset from the last press, whole on the
// desktop.
TEST_F(LayerTest, ADialogAlignedToThePointerLiesByTheLastPress) {
    HWND f = frame("F", WS_VISIBLE | FS_SIZEBORDER, 100, 100, 200, 150);
    struct Case {
        const char *what;
        int x, y;            // the press on the title bar, on the desktop
        int dlgX, dlgY;      // the prompt (212 x 57, a title bar) then
    } cases[] = {
        {"the template's offset from the press", 150, 120, 150 + 65, 120 + 61},
        {"kept whole by the right and top edges", 600, 380, 640 - 212, 400 - 12 - 57},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pm::deliverInput(f, at(pm::Key::PointerDown, f, pm::Hit::TitleBar, c.x, c.y));
        pm::deliverInput(f, at(pm::Key::PointerUp, f, pm::Hit::TitleBar, c.x, c.y));
        HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, pageProc, kModule, IDD_PASSWORD, nullptr);
        ASSERT_NE(dlg, NULLHANDLE);
        EXPECT_EQ((std::vector<LONG>{placeOf(dlg).x, placeOf(dlg).y}), (std::vector<LONG>{c.dlgX, c.dlgY}));
        WinDestroyWindow(dlg);
    }
}

// F6 visits every window in the order they opened, whatever the stacking
// order; arriving raises and activates.
TEST_F(LayerTest, F6ArrivingActivatesAndRaises) {
    HWND a = frame("A"), b = frame("B");
    pm::activateWindow(a);
    EXPECT_EQ(pm::switchWindow(a, 0), b);
    EXPECT_EQ(pm::activeWindow(), b);
    EXPECT_EQ(pm::stackingOrder().back(), b);
    EXPECT_EQ(pm::switchWindow(b, 0), HWND_DESKTOP);
    EXPECT_EQ(pm::activeWindow(), NULLHANDLE);
    EXPECT_EQ(pm::switchWindow(HWND_DESKTOP, 0), a);
    EXPECT_EQ(pm::stackingOrder().back(), a);
}

// ---- Hide and the window list ----

// The lines of the window list running in `dlg`.
std::vector<std::string> listLines(HWND dlg) {
    std::vector<std::string> lines;
    for (const pm::WindowView &c : pm::viewOf(dlg).children)
        if (c.kind == pm::Kind::ListBox)
            for (const pm::ItemView &i : c.items) lines.push_back(i.text);
    return lines;
}

// Hide puts a window aside (off the layer, the keyboard to the one below);
// the window list names every window in the order they opened, the hidden
// one marked, and switches to one behind another, brings the hidden one
// back on top, or closes one; Ctrl+Esc opens it and Escape leaves all as
// it was.
TEST_F(LayerTest, HideAndTheWindowListSwitchBringBackAndClose) {
    FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_HIDEBUTTON, 0, 0};
    auto make = [&](const char *title) {
        HWND h = WinCreateWindow(HWND_DESKTOP, WC_FRAME, title, WS_VISIBLE | FS_SIZEBORDER, 100, 100, 200, 150,
                                 NULLHANDLE, HWND_TOP, 1, &fcd, nullptr);
        WinSubclassWindow(h, recordingFrame);
        made.push_back(h);
        return h;
    };
    HWND a = make("A"), b = make("B"), c = make("C\nsecond line");
    EXPECT_TRUE(pm::viewOf(c).hideButton);

    pm::deliverInput(c, at(pm::Key::PointerDown, c, pm::Hit::HideButton));
    pm::deliverInput(c, at(pm::Key::PointerUp, c, pm::Hit::HideButton));
    EXPECT_EQ(pm::stackingOrder(), (std::vector<HWND>{a, b}));
    EXPECT_EQ(pm::activeWindow(), b);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
    EXPECT_EQ(told(c, WM_CLOSE), 0u);

    struct Case {
        const char *what;
        std::vector<pm::Key> keys;   // from the active window's line
        bool close;
        HWND picked;
        std::vector<HWND> order;
    };
    const Case cases[] = {
        {"a window behind another", {pm::Key::Up}, false, a, {b, a}},
        {"the hidden one, back on top", {pm::Key::Down, pm::Key::Down}, false, c, {b, a, c}},
        {"one closed", {pm::Key::Up}, true, b, {b, a, c}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> lines;
        script->then([&](HWND dlg) { lines = listLines(dlg); });
        for (pm::Key key : k.keys) script->press(key);
        if (k.close) script->activate(11);
        else script->press(pm::Key::Enter);
        EXPECT_EQ(pm::runWindowList(), k.picked);
        EXPECT_EQ(script->pending(), 0u);
        EXPECT_EQ(pm::stackingOrder(), k.order);
        if (!k.close) {
            EXPECT_EQ(pm::activeWindow(), k.picked);
        }
        if (k.picked == a) {
            EXPECT_EQ(lines, (std::vector<std::string>{"A", "B", "C (hidden)"}));
        }
    }
    EXPECT_EQ(told(b, WM_CLOSE), 1u);
    EXPECT_TRUE(pm::viewOf(c).visible);

    // Ctrl+Esc, from whatever has the keyboard; Escape changes nothing.
    std::string title;
    script->then([&](HWND dlg) { title = pm::viewOf(dlg).text; }).press(pm::Key::Escape);
    pm::Input ctrlEsc = pm::Input::of(pm::Key::Escape);
    ctrlEsc.modifiers = pm::kCtrl;
    pm::deliverInput(a, ctrlEsc);
    EXPECT_EQ(title, "Window list");
    EXPECT_EQ(pm::activeWindow(), c);
    EXPECT_EQ(pm::stackingOrder(), (std::vector<HWND>{b, a, c}));
}

// ---- Message boxes ----

// A box opens above every window open then, the system-modal dialog that
// raised it included, and nothing else becomes active while it runs.
TEST_F(LayerTest, AMessageBoxIsAboveEveryWindow) {
    HWND a = frame("A");
    HWND boxSeen = NULLHANDLE;
    script->then([&](HWND dlg) {
        script->then([&, dlg](HWND box) {
            boxSeen = box;
            std::vector<HWND> order = pm::stackingOrder();
            ASSERT_GE(order.size(), 3u);
            EXPECT_EQ(order.back(), box);
            EXPECT_EQ(order[order.size() - 2], dlg);
            pm::activateWindow(a);
            EXPECT_EQ(pm::activeWindow(), box);
            EXPECT_TRUE(pm::viewOf(box).modal);
        });
        script->press(pm::Key::Enter);
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Folder locked", "Wrong password !", 0, MB_OK | MB_WARNING);
    });
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, promptProc, kModule, IDD_PASSWORD, nullptr);
    EXPECT_NE(boxSeen, NULLHANDLE);
}

// The box is laid out from its text, four units a character, wrapping at
// sixty characters; the buttons lie inside it, below the text.
// A finger's press on a lower window's title bar, step by step at the
// times given (ms after the press): what it turned out to be shows in
// whether the window came up (any press does) and whether it moved.
TEST_F(LayerTest, AFingerHeldOpensTheMenuHeldThenMovedDragsAndSwipedDoesNothing) {
    struct Step {
        pm::Key key;
        int ms, travel, dx;   // dx: desktop units right of the press
    };
    struct Case {
        const char *what;
        pm::PointerKind kind;
        std::vector<Step> steps;
        bool raised;   // the press reached the window
        int movedBy;   // where the frame went
    };
    using K = pm::Key;
    const Case cases[] = {
        {"a tap", pm::PointerKind::Touch, {{K::PointerUp, 100, 0, 0}}, true, 0},
        {"held 500 ms: the menu", pm::PointerKind::Touch, {{K::EndOfInput, 500, 0, 0}}, true, 0},
        {"held 499 ms: nothing yet", pm::PointerKind::Touch, {{K::EndOfInput, 499, 0, 0}}, false, 0},
        {"moved 9 px before 500 ms: no menu", pm::PointerKind::Touch,
         {{K::PointerMove, 100, 9, 0}, {K::EndOfInput, 600, 0, 0}, {K::PointerUp, 700, 9, 0}}, false, 0},
        {"within 8 px it stays a press", pm::PointerKind::Touch,
         {{K::PointerMove, 100, 8, 0}, {K::EndOfInput, 500, 0, 0}}, true, 0},
        {"held 250 ms then moved: a drag", pm::PointerKind::Touch,
         {{K::PointerMove, 260, 30, 20}, {K::PointerMove, 600, 60, 40}, {K::PointerUp, 700, 60, 40}}, true, 40},
        {"moved before 250 ms: a swipe", pm::PointerKind::Touch,
         {{K::PointerMove, 200, 30, 20}, {K::PointerMove, 300, 60, 40}, {K::PointerUp, 400, 60, 40}}, false, 0},
        {"scrolled away by the browser", pm::PointerKind::Touch,
         {{K::PointerCancel, 100, 30, 0}, {K::EndOfInput, 600, 0, 0}}, false, 0},
        {"a mouse as ever: moved at once", pm::PointerKind::Mouse,
         {{K::PointerMove, 0, 0, 20}, {K::PointerMove, 0, 0, 40}, {K::PointerUp, 0, 0, 40}}, true, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HWND lower = frame("Lower");
        HWND upper = frame("Upper", WS_VISIBLE | FS_SIZEBORDER, 400, 100);
        ASSERT_EQ(pm::activeWindow(), upper);
        auto t0 = std::chrono::steady_clock::now();
        pm::Input press = at(K::PointerDown, lower, pm::Hit::TitleBar, 150, 240);
        press.device = c.kind;
        pm::deliverInputAt(lower, press, t0);
        if (c.kind == pm::PointerKind::Touch) {
            EXPECT_EQ(pm::nextInputDeadline(), t0 + pm::kTouchDragHold);
        }
        for (const Step &s : c.steps) {
            auto when = t0 + std::chrono::milliseconds(s.ms);
            if (s.key == K::EndOfInput) {   // no event: the clock alone
                pm::fireDueInput(when);
                continue;
            }
            pm::Input in = at(s.key, lower, pm::Hit::TitleBar, 150 + s.dx, 240);
            in.device = c.kind, in.travel = s.travel;
            pm::deliverInputAt(lower, in, when);
        }
        EXPECT_EQ(pm::activeWindow() == lower, c.raised);
        EXPECT_EQ(placeOf(lower).x, 100 + c.movedBy);
        // Whatever it was, it has ended: a finger's release or the menu.
        pm::Input up = at(K::PointerUp, lower, pm::Hit::TitleBar, 150, 240);
        up.device = pm::PointerKind::Touch;
        pm::deliverInputAt(lower, up, t0 + std::chrono::seconds(1));
        EXPECT_EQ(pm::nextInputDeadline(), std::nullopt);
        WinDestroyWindow(upper);
        WinDestroyWindow(lower);
        made.clear();
    }
}

// Two taps on a title bar: a double click maximizes, so whether the frame
// is maximized tells whether the window system took them as one.
TEST_F(LayerTest, TwoTapsCloseInTimeAndPlaceAreADoubleClick) {
    struct Tap {
        int ms, dx, dy;       // the press, after the first tap's press; its place
        int heldMs = 50;      // how long the finger stays down
        pm::PointerKind kind = pm::PointerKind::Touch;
    };
    struct Case {
        const char *what;
        std::vector<Tap> taps;
        bool maximized;
    };
    const Case cases[] = {
        {"two taps", {{0, 0, 0}, {300, 4, -3}}, true},
        {"the second at the last moment", {{0, 0, 0}, {500, 0, 0}}, true},
        {"the second too late", {{0, 0, 0}, {501, 0, 0}}, false},
        {"the second too far", {{0, 0, 0}, {200, pm::kDoubleTapSlop + 1, 0}}, false},
        {"the second held to the menu", {{0, 0, 0}, {200, 0, 0, 600}}, false},
        {"a mouse's click between", {{0, 0, 0}, {100, 0, 0, 10, pm::PointerKind::Mouse}, {200, 0, 0}}, false},
        {"three taps: the third starts anew", {{0, 0, 0}, {150, 0, 0}, {300, 0, 0}}, true},
        {"four taps: two doubles", {{0, 0, 0}, {150, 0, 0}, {300, 0, 0}, {450, 0, 0}}, false},
    };
    // Each case a minute after the one before: no tap of one is near another's.
    auto t0 = std::chrono::steady_clock::now() + std::chrono::hours(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HWND f = frame("F");
        t0 += std::chrono::minutes(1);
        for (const Tap &t : c.taps) {
            auto when = t0 + std::chrono::milliseconds(t.ms);
            pm::Input down = at(pm::Key::PointerDown, f, pm::Hit::TitleBar, 150 + t.dx, 240 + t.dy);
            down.device = t.kind;
            pm::deliverInputAt(f, down, when);
            pm::fireDueInput(when + std::chrono::milliseconds(t.heldMs));
            pm::Input up = down;
            up.key = pm::Key::PointerUp;
            pm::deliverInputAt(f, up, when + std::chrono::milliseconds(t.heldMs));
        }
        EXPECT_EQ(pm::viewOf(f).maximized, c.maximized);
        WinDestroyWindow(f);
        made.clear();
    }
}

TEST_F(LayerTest, AMessageBoxIsLaidOutFromItsTextAndButtons) {
    struct Case {
        std::string text;
        ULONG style;
        std::vector<std::string> lines;
        std::vector<std::string> buttons;
    };
    std::string longWord(100, 'w');
    std::string words;
    for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
    const Case cases[] = {
        {"Folder locked", MB_OK, {"Folder locked"}, {"OK"}},
        {"", MB_OK, {}, {"OK"}},
        {"one\ntwo", MB_OKCANCEL, {"one", "two"}, {"OK", "Cancel"}},
        {longWord, MB_YESNO, {longWord.substr(0, 60), longWord.substr(60)}, {"~Yes", "~No"}},
        {words, MB_OK,
         {"word0 word1 word2 word3 word4 word5 word6 word7 word8 word9",
          "word10 word11 word12 word13 word14 word15 word16 word17", "word18 word19"},
         {"OK"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, c.text.c_str(), "Title", 0, c.style);
        ASSERT_EQ(script->messageBoxes().size(), 1u);
        const pm::WindowView box = script->messageBoxes()[0].window;
        std::vector<std::string> lines, buttons;
        int lowestLine = box.cy, highestButton = 0;
        for (const pm::WindowView &child : box.children) {
            EXPECT_GE(child.x, 0);
            EXPECT_GE(child.y, 0);
            EXPECT_LE(child.x + child.cx, box.cx);
            EXPECT_LE(child.y + child.cy, box.cy);
            if (child.kind == pm::Kind::Static) lines.push_back(child.text), lowestLine = std::min(lowestLine, child.y);
            if (child.kind == pm::Kind::PushButton)
                buttons.push_back(child.text), highestButton = std::max(highestButton, child.y + child.cy);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_LE(highestButton, lowestLine);
        EXPECT_LE(box.cx, 60 * 4 + 16);
        if (!c.lines.empty()) {
            EXPECT_GE(box.cx, static_cast<int>(c.lines[0].size()) * 4);
        }
        EXPECT_TRUE(box.titleBar);
    }
}

// A Yes/No box: No is the default; Escape, closing and the end of input
// answer No; Tab and the arrows move between the buttons; the mnemonic
// letters answer; other keys sound the alarm.
TEST_F(LayerTest, AYesNoBoxAnswersNoUnlessTold) {
    struct Case {
        const char *what;
        std::vector<pm::Input> keys;
        ULONG answer;
        size_t alarms;
    };
    auto k = [](pm::Key key) { return pm::Input::of(key); };
    auto ch = [](const char *c) { return pm::Input::character(c); };
    const Case cases[] = {
        {"Enter", {k(pm::Key::Enter)}, MBID_NO, 0},
        {"Space", {k(pm::Key::Space)}, MBID_NO, 0},
        {"Escape", {k(pm::Key::Escape)}, MBID_NO, 0},
        {"closed", {k(pm::Key::Close)}, MBID_NO, 0},
        {"end of input", {}, MBID_NO, 0},
        {"y", {ch("y")}, MBID_YES, 0},
        {"N", {ch("N")}, MBID_NO, 0},
        {"Tab to Yes", {k(pm::Key::Tab), k(pm::Key::Enter)}, MBID_YES, 0},
        {"Tab twice", {k(pm::Key::Tab), k(pm::Key::Tab), k(pm::Key::Enter)}, MBID_NO, 0},
        {"Left to Yes", {k(pm::Key::Left), k(pm::Key::Space)}, MBID_YES, 0},
        {"BackTab, Down", {k(pm::Key::BackTab), k(pm::Key::Down), k(pm::Key::Enter)}, MBID_NO, 0},
        {"others sound", {ch("q"), k(pm::Key::Backspace), k(pm::Key::F2), k(pm::Key::Enter)}, MBID_NO, 3},
        {"a pointer on no button in particular", {pm::Input::activate(0)}, MBID_NO, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const pm::Input &in : c.keys) script->input(in);
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Delete Letters?", "Delete", 0, MB_YESNO), c.answer);
        EXPECT_EQ(script->alarms().size(), c.alarms);
        EXPECT_EQ(script->pending(), 0u);
    }
    // The pointer on a button by its id.
    SetUp();
    script->activate(MBID_YES);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Delete Letters?", "Delete", 0, MB_YESNO), ULONG(MBID_YES));
    // In a box of one button the moving keys sound the alarm.
    SetUp();
    script->press(pm::Key::Tab).press(pm::Key::Right).press(pm::Key::Enter);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "t", "c", 0, MB_OK), ULONG(MBID_OK));
    EXPECT_EQ(script->alarms().size(), 2u);
}

TEST_F(LayerTest, EveryAlarmReachesTheFrontEnd) {
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_NOTE));
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_ERROR));
    EXPECT_FALSE(WinAlarm(HWND_DESKTOP, 7));
    EXPECT_EQ(script->alarms(), (std::vector<ULONG>{WA_NOTE, WA_ERROR}));
}

}  // namespace
