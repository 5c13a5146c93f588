// controls_test.cpp: the keys of the entry field (caret, selection,
// Delete, Backspace, a paste judged whole, copying out but never from a
// masked field), of the list box, and of the container's selection and
// scrolling, each through the inputs a front end sends.
#include "fixtures.h"
#include "wpobject.h"

#include "pm/container.h"

#include <cstring>
#include <set>

using namespace pmtest;

namespace {

// Each dialog id serves twice: as the key its template is stored under and as the id of the
// template's frame item.
constexpr ULONG IDD_FIELD = 300, ID_FIELD = 301, IDD_LIST = 310, ID_LIST = 311;

// Builds a dialog with one entry field and an OK button. The ENTRYFDATA limits the field to 8
// characters, and the cases below are built around that number. fieldStyle is or-ed into the
// field's style bits, which is how a test asks for a masked field.
res::DialogTemplate fieldTemplate(uint32_t fieldStyle) {
    res::DialogTemplate t;
    t.frameCreateFlags = FCF_TITLEBAR;
    t.frame = item(1, "Field", 0x80000000, 10, 10, 120, 40, IDD_FIELD);
    res::DialogItem field = item(6, "", 0x80020000 | fieldStyle, 8, 24, 100, 8, ID_FIELD);
    ENTRYFDATA data{sizeof(ENTRYFDATA), 8, 0, 0};
    // controlData holds plain bytes, so it is sized first and the structure is then copied in as
    // it lies in memory. This has to be finished before the field is moved into the children.
    field.controlData.resize(sizeof data);
    std::memcpy(field.controlData.data(), &data, sizeof data);
    t.frame.children = {std::move(field), item(3, "OK", 0x80020400, 8, 4, 40, 14, DID_OK)};
    return t;
}

// The list is 24 units high. The scrolling tests work with rows of 8, so three of the six items
// that the procedure inserts are in sight.
res::DialogTemplate listTemplate() {
    res::DialogTemplate t;
    t.frame = item(1, "List", 0x80000000, 10, 10, 120, 60, IDD_LIST);
    t.frame.children = {item(7, "", 0x80020000, 8, 20, 100, 24, ID_LIST), item(3, "OK", 0x80020400, 8, 4, 40, 14, DID_OK)};
    return t;
}

// Makes a key press that names no window. Tests that need a certain window set the target
// afterwards.
pm::Input key(pm::Key k, unsigned mods = 0) {
    pm::Input in = pm::Input::of(k);
    in.modifiers = mods;
    return in;
}

// A Ctrl combination travels as a character with a modifier, not as a key of its own.
pm::Input ctrl(const char *letter) {
    pm::Input in = pm::Input::character(letter);
    in.modifiers = pm::kCtrl;
    return in;
}

// The pasted text goes in as one input, so the field can take or refuse it as a unit. The same
// text typed would be one input for each character.
pm::Input paste(std::string text) {
    pm::Input in = pm::Input::of(pm::Key::Paste);
    in.text = std::move(text);
    return in;
}

class FieldTest : public WindowSystemTest {
protected:
    // Runs the field's dialog through the keys; the field as the last key left it.
    pm::WindowView run(const std::vector<pm::Input> &keys, uint32_t fieldStyle = 0) {
        // The template has to be in the table before WinDlgBox asks for it by module and id.
        table->add(kModule, IDD_FIELD, fieldTemplate(fieldStyle));
        for (const pm::Input &in : keys) script->input(in);
        pm::WindowView shown;
        // This step is queued after the keys, so it copies the view once they have all been
        // handled and while the dialog is still open. WinDlgBox plays the script before it
        // returns, so the local the step refers to is still alive.
        script->then([&](HWND dlg) { shown = *pm::findById(pm::viewOf(dlg), ID_FIELD); });
        WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, pageProc, kModule, IDD_FIELD, nullptr);
        return shown;
    }
};

// Every case starts from "abcd", half of what the field holds, with the caret at 4. Where nothing
// is selected, selStart and selEnd both equal the caret.
TEST_F(FieldTest, TheCaretAndTheSelectionByTheKeys) {
    struct Case {
        const char *what;
        std::vector<pm::Input> keys;   // after "abcd" was typed
        std::string text;
        size_t caret, selStart, selEnd;
    };
    using pm::Key;
    const unsigned S = pm::kShift;
    // Shift+Left twice moves the caret from 4 to 2 and selects 2 to 4. A plain arrow then drops
    // the selection at its edge without a further step: with 3 to 4 selected, Left gives 3, not 2.
    // For the limit, "12345" after "abcd" would make 9 characters and is refused, while "wxyz1234"
    // replaces the four selected ones and makes exactly 8.
    const Case cases[] = {
        {"typed: the caret at the end", {}, "abcd", 4, 4, 4},
        {"Left", {key(Key::Left)}, "abcd", 3, 3, 3},
        {"Left at the start stays", {key(Key::Home), key(Key::Left)}, "abcd", 0, 0, 0},
        {"Home, Right", {key(Key::Home), key(Key::Right)}, "abcd", 1, 1, 1},
        {"Right at the end stays", {key(Key::Right)}, "abcd", 4, 4, 4},
        {"typing at the caret", {key(Key::Home), pm::Input::character("x")}, "xabcd", 1, 1, 1},
        {"Backspace before the caret", {key(Key::Left), key(Key::Left), key(Key::Backspace)}, "acd", 1, 1, 1},
        {"Delete at the caret", {key(Key::Home), key(Key::Delete)}, "bcd", 0, 0, 0},
        {"Delete at the end: nothing", {key(Key::Delete)}, "abcd", 4, 4, 4},
        {"Shift+Left twice selects", {key(Key::Left, S), key(Key::Left, S)}, "abcd", 2, 2, 4},
        {"Shift+Home, then a character replaces", {key(Key::Home, S), pm::Input::character("x")}, "x", 1, 1, 1},
        {"Shift+End from Home, Delete", {key(Key::Home), key(Key::End, S), key(Key::Delete)}, "", 0, 0, 0},
        {"Left ends a selection at its start", {key(Key::Left, S), key(Key::Left, S), key(Key::Right, S), key(Key::Left)},
         "abcd", 3, 3, 3},
        {"Right ends it at its end", {key(Key::Home, S), key(Key::Right)}, "abcd", 4, 4, 4},
        {"Ctrl+A, Backspace", {ctrl("a"), key(Key::Backspace)}, "", 0, 0, 0},
        {"a paste at the caret", {key(Key::Left), paste("xy")}, "abcxyd", 5, 5, 5},
        {"a paste in place of the selection", {key(Key::Home, S), paste("wxyz1234")}, "wxyz1234", 8, 8, 8},
        {"a paste over the limit: refused whole", {paste("12345")}, "abcd", 4, 4, 4},
        {"a paste the code page cannot hold: refused whole", {paste("a\u20ac")}, "abcd", 4, 4, 4},
        {"a paste with a line break: refused whole", {paste("x\ny")}, "abcd", 4, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again for each case, so the queued inputs and the alarms counted below belong
        // to this case alone.
        SetUp();
        std::vector<pm::Input> keys;
        for (const char *ch : {"a", "b", "c", "d"}) keys.push_back(pm::Input::character(ch));
        // The case's own keys follow the four typed letters in the same script, so they act on the
        // field while it holds "abcd".
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        pm::WindowView f = run(keys);
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(f.caret, c.caret);
        EXPECT_EQ(f.selStart, c.selStart);
        EXPECT_EQ(f.selEnd, c.selEnd);
        // The case's description decides whether an alarm is expected: one with "refused" in it
        // must ring exactly once, the others not at all. Rewording a description can therefore
        // change what is tested. Keys that merely have nothing to do, such as Delete at the end,
        // stay silent.
        bool refused = std::string(c.what).find("refused") != std::string::npos;
        EXPECT_EQ(script->alarms().size(), refused ? 1u : 0u);
    }
}

// A full field takes no more typing, but a character in place of a
// selection.
TEST_F(FieldTest, AFullFieldTakesACharacterInPlaceOfASelection) {
    std::vector<pm::Input> keys;
    // Nine letters for a field of eight: the "i" finds no room and is dropped.
    for (const char *ch : {"a", "b", "c", "d", "e", "f", "g", "h", "i"}) keys.push_back(pm::Input::character(ch));
    EXPECT_EQ(run(keys).text, "abcdefgh");
    SetUp();
    // The nine letters are played again. Shift+Left then selects the "h", and "x" takes its place,
    // so the length stays 8 and the limit does not stand in the way.
    keys.push_back(key(pm::Key::Left, pm::kShift));
    keys.push_back(pm::Input::character("x"));
    EXPECT_EQ(run(keys).text, "abcdefgx");
}

// Ctrl+C copies the selection out to the front end, Ctrl+X cuts it; a
// masked field lets nothing out (the alarm says so) and shows no text.
TEST_F(FieldTest, CopyingOutButNeverFromAMaskedField) {
    // Ctrl+A selects both letters and Ctrl+C sends out "ab". End drops that selection, Shift+Left
    // selects just the "b", and Ctrl+X sends it out as the second entry.
    run({pm::Input::character("a"), pm::Input::character("b"), ctrl("a"), ctrl("c"), key(pm::Key::End),
         key(pm::Key::Left, pm::kShift), ctrl("x")});
    EXPECT_EQ(script->copied(), (std::vector<std::string>{"ab", "b"}));

    SetUp();
    pm::WindowView masked =
        run({pm::Input::character("a"), pm::Input::character("b"), ctrl("a"), ctrl("c"), ctrl("x")}, ES_UNREADABLE);
    EXPECT_TRUE(script->copied().empty());
    // One alarm for the refused copy and one for the refused cut.
    EXPECT_EQ(script->alarms().size(), 2u);
    EXPECT_EQ(masked.text, "");
    // The length still counts both letters, so the refused cut removed nothing from the field.
    EXPECT_EQ(masked.length, 2u);
    EXPECT_EQ(masked.selEnd, 2u);   // the selection still shows where it is
}

// ---- The list box ----

class ListTest : public WindowSystemTest {
protected:
    // The notification codes the list sent, in order. They are kept in a static because the window
    // procedure is a static function and has no test object to write to.
    static std::vector<ULONG> &told() {
        static std::vector<ULONG> t;
        return t;
    }
    // Fills the list when the dialog starts and notes each WM_CONTROL code before handing the
    // message on to pageProc.
    static MRESULT proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        if (msg == WM_INITDLG) {
            HWND list = WinWindowFromID(hwnd, ID_LIST);
            // The position in this row is the item's index, from Apple at 0 to Elder at 5. Two
            // names begin with A, at 0 and 3, which the letter cases rely on.
            for (const char *t : {"Apple", "Banana", "Cherry", "Avocado", "Date", "Elder"})
                WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
            WinSendMsg(list, LM_SETITEMLEVEL, MPFROMSHORT(1), MPFROMLONG(1));
            // The keys start from a known item. This selection by message adds no LN_SELECT to the
            // log, as the exact lists of codes expected below show.
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
            WinSetFocus(HWND_DESKTOP, list);
            // TRUE says that the procedure has placed the focus itself, so the dialog leaves it on
            // the list.
            return MRFROMLONG(TRUE);
        }
        // The high half of mp1 holds the notification code, the low half the control's id.
        if (msg == WM_CONTROL) told().push_back(SHORT2FROMMP(mp1));
        return pageProc(hwnd, msg, mp1, mp2);
    }
    // The selected index after the keys, and the list as shown.
    pm::WindowView run(const std::vector<pm::Input> &keys) {
        // The log outlives a dialog, so it is emptied before each run.
        told().clear();
        table->add(kModule, IDD_LIST, listTemplate());
        for (const pm::Input &in : keys) script->input(in);
        pm::WindowView shown;
        script->then([&](HWND dlg) { shown = *pm::findById(pm::viewOf(dlg), ID_LIST); });
        WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, kModule, IDD_LIST, nullptr);
        return shown;
    }
    // Gives the index of the first selected item, or -1 if none is. The item views carry the list
    // index as their id. The search also has to find rows out of sight: scrolled to the end, the
    // list shows items 3 to 5 while item 0 is still the selected one.
    static long selected(const pm::WindowView &v) {
        for (const pm::ItemView &i : v.items)
            if (i.selected) return static_cast<long>(i.id);
        return -1;
    }
};

TEST_F(ListTest, KeysMoveTheSelectionAndALetterJumps) {
    struct Case {
        const char *what;
        std::vector<pm::Input> keys;
        long selected;
    };
    using pm::Key;
    // The pointer input names an item by its index but no window yet, since the list does not
    // exist until the dialog runs.
    auto item = [](Key k, ULONG index) { return pm::Input::pointer(k, NULLHANDLE, pm::Hit::ItemText, index); };
    // A letter searches on from the item after the selected one, without regard to case: from
    // Apple, "a" finds Avocado at 3, and "A" from there goes round the end back to 0. PageDown
    // moves by the three rows in sight. After Tab the list no longer has the focus, so Down leaves
    // its selection at 0.
    const Case cases[] = {
        {"Down", {key(Key::Down)}, 1},
        {"Up at the top stays", {key(Key::Up)}, 0},
        {"End", {key(Key::End)}, 5},
        {"End, Down stays", {key(Key::End), key(Key::Down)}, 5},
        {"End, Home", {key(Key::End), key(Key::Home)}, 0},
        {"PageDown: the rows shown", {key(Key::PageDown)}, 3},
        {"a letter: the next with it", {pm::Input::character("a")}, 3},
        {"the letter again: round the end", {pm::Input::character("a"), pm::Input::character("A")}, 0},
        {"a letter no item starts with", {pm::Input::character("z")}, 0},
        {"Tab goes on to the dialog", {key(Key::Tab), key(Key::Down)}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        EXPECT_EQ(selected(run(c.keys)), c.selected);
    }
    SetUp();
    pm::WindowView v = run({key(Key::Down), key(Key::Enter)});
    // Down reports the selection and Enter reports the choice, in that order and with nothing else
    // between them.
    EXPECT_EQ(told(), (std::vector<ULONG>{LN_SELECT, LN_ENTER}));
    EXPECT_EQ(v.itemCount, 6u);
    // The level set by LM_SETITEMLEVEL for index 1 comes out in the view.
    EXPECT_EQ(v.items[1].level, 1);
    EXPECT_EQ(v.items[1].text, "Banana");

    // The pointer: a press selects, a double click enters.
    SetUp();
    HWND list = NULLHANDLE;
    // This step must come first in the script, because the pointer steps after it use the handle
    // it stores.
    script->then([&](HWND dlg) { list = WinWindowFromID(dlg, ID_LIST); });
    // Each step takes the list by reference, as the handle is filled in only when the script runs,
    // and the input by value, as the loop variable is gone by then.
    for (const pm::Input &in : {item(Key::PointerDown, 4), item(Key::PointerDouble, 2)})
        script->then([&list, in](HWND dlg) {
            pm::Input aimed = in;
            aimed.target = list;
            pm::deliverInput(dlg, aimed);
        });
    // No keys are passed, because the pointer steps are already queued; run adds its look at the
    // list behind them.
    EXPECT_EQ(selected(run({})), 2);
    // The press on 4 selects. The double click on 2 selects that item and then enters it, which
    // makes three codes.
    EXPECT_EQ(told(), (std::vector<ULONG>{LN_SELECT, LN_SELECT, LN_ENTER}));
}

// The rows shown (three of six) follow End, the front end's scrolling and
// the wheel, which leave the selection where it is.
TEST_F(ListTest, TheRowsShownFollowTheSelectionTheScrollAndTheWheel) {
    using pm::Key;
    struct Case {
        const char *what;
        std::vector<pm::Input> inputs;
        int scrollY;
        long selected;
    };
    // y carries the amount: the position scrolled to for Scrolled, a count of notches for Wheel.
    auto aimed = [](Key k, int y) {
        pm::Input in = pm::Input::pointer(k, NULLHANDLE);
        in.y = y;
        return in;
    };
    // Six rows of 8 units make 48, of which 24 are in sight, so 24 is the furthest the list
    // scrolls. A reported 17 comes to rest on the row edge at 16, and 400 is held at 24. One notch
    // up from 24 gives 16, a single row.
    const Case cases[] = {
        {"at the start", {}, 0, 0},
        {"End: the last in sight", {key(Key::End)}, 24, 5},
        {"scrolled two rows down", {aimed(Key::Scrolled, 17)}, 16, 0},
        {"scrolled past the end: the last rows", {aimed(Key::Scrolled, 400)}, 24, 0},
        {"the wheel a notch up from the end", {key(Key::End), aimed(Key::Wheel, -1)}, 16, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        HWND list = NULLHANDLE;
        script->then([&](HWND dlg) { list = WinWindowFromID(dlg, ID_LIST); });
        for (const pm::Input &in : c.inputs)
            script->then([&list, in](HWND dlg) {
                pm::Input to = in;
                // The scroll report and the wheel are aimed at the list. End keeps no target, as
                // the other keys here do.
                if (in.key != Key::End) to.target = list;
                pm::deliverInput(dlg, to);
            });
        pm::WindowView v = run({});
        EXPECT_EQ(v.scrollY, c.scrollY);
        EXPECT_EQ(selected(v), c.selected);
    }
}

// ---- The container ----

class IconsTest : public WindowSystemTest {
protected:
    // The table tests also call this themselves, so that each case has a fresh frame and
    // container; they call TearDown at the end of each case.
    void SetUp() override {
        WindowSystemTest::SetUp();
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Box", WS_VISIBLE | FS_SIZEBORDER, 0, 0, 200, 120, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
        // Three icons to a row (60 units each), two rows in sight (40 each).
        cnr = WinCreateWindow(frame, WC_CONTAINER, "", WS_VISIBLE | WS_TABSTOP, 0, 0, 180, 80, frame, HWND_TOP,
                              FID_CLIENT, nullptr, nullptr);
        std::vector<pm::Record> records;
        // The ids run from 10 to 100 in tens, so an id cannot pass for an index. Three to a row,
        // they lie as 10 20 30, 40 50 60, 70 80 90 and 100: four rows, 160 units high, with 80 in
        // sight.
        for (ULONG i = 1; i <= 10; ++i) records.push_back({i * 10, "icon " + std::to_string(i), 0});
        ASSERT_TRUE(pm::setRecords(cnr, records));
        pm::refreshFocus(frame);
    }
    void TearDown() override {
        // The container is a child of the frame and goes with it. This comes before the base class
        // takes down what the windows stand on.
        WinDestroyWindow(frame);
        WindowSystemTest::TearDown();
    }
    // Delivers an input at once, without a script or a dialog loop. An input without a target goes
    // to the container; one that already names a window keeps it, which the tests with a second
    // window need.
    void send(const pm::Input &in) {
        pm::Input aimed = in;
        if (aimed.target == NULLHANDLE) aimed.target = cnr;
        pm::deliverInput(frame, aimed);
    }
    // A set, so that the comparison does not depend on the order in which the container lists its
    // records.
    std::set<ULONG> selected() {
        std::vector<ULONG> ids = pm::selectedRecords(cnr, false);
        return {ids.begin(), ids.end()};
    }
    // A pointer input on the record with this id. The test says what was hit, so the icon need not
    // be in sight.
    static pm::Input on(pm::Key k, ULONG id, unsigned mods = 0) {
        pm::Input in = pm::Input::pointer(k, NULLHANDLE, pm::Hit::Item, id);
        in.modifiers = mods;
        return in;
    }
    // A pointer input that hits no record and counts by its position, as drawing a rectangle
    // needs.
    static pm::Input background(pm::Key k, int x, int y, unsigned mods = 0) {
        pm::Input in = pm::Input::pointer(k, NULLHANDLE);
        in.x = x, in.y = y, in.modifiers = mods;
        return in;
    }
    HWND frame = NULLHANDLE, cnr = NULLHANDLE;
};

TEST_F(IconsTest, KeysMoveTheCursorSelectAndKeepItInSight) {
    struct Case {
        const char *what;
        std::vector<pm::Input> keys;
        ULONG cursor;
        std::set<ULONG> selected;
        int scrollY;
    };
    using pm::Key;
    const unsigned S = pm::kShift, C = pm::kCtrl;
    // Down adds a row of three, so 10 becomes 40. PageDown goes two rows to 70, whose row ends at
    // 120, so the view scrolls to 120 - 80 = 40. End reaches the row that ends at 160 and scrolls
    // to 80. With Ctrl the cursor moves away from the selection, and Space then adds the record it
    // stands on without dropping the others.
    const Case cases[] = {
        {"nothing yet: the cursor on the first", {}, 10, {}, 0},
        {"Right", {key(Key::Right)}, 20, {20}, 0},
        {"Down a row", {key(Key::Down)}, 40, {40}, 0},
        {"End: the last, in sight", {key(Key::End)}, 100, {100}, 80},
        {"End, Home", {key(Key::End), key(Key::Home)}, 10, {10}, 0},
        {"PageDown: the rows in sight", {key(Key::PageDown)}, 70, {70}, 40},
        {"Shift+Right twice: a range", {key(Key::Home), key(Key::Right, S), key(Key::Right, S)}, 30, {10, 20, 30}, 0},
        {"Ctrl moves without selecting", {key(Key::Home), key(Key::Right, C), key(Key::Right, C)}, 30, {10}, 0},
        {"Space toggles the cursored", {key(Key::Home), key(Key::Right, C), key(Key::Space)}, 20, {10, 20}, 0},
        {"Ctrl+A all", {ctrl("a")}, 10, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 0},
        {"Ctrl+\\ none", {ctrl("a"), ctrl("\\")}, 10, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own window, so neither the selection nor the scroll position of one
        // case reaches the next.
        SetUp();
        for (const pm::Input &in : c.keys) send(in);
        EXPECT_EQ(pm::cursoredRecord(cnr), c.cursor);
        EXPECT_EQ(selected(), c.selected);
        EXPECT_EQ(pm::viewOf(cnr).scrollY, c.scrollY);
        TearDown();
    }
}

TEST_F(IconsTest, ThePointerSelectsTogglesAndDrawsARectangle) {
    struct Case {
        const char *what;
        std::vector<pm::Input> inputs;
        std::set<ULONG> selected;
    };
    using pm::Key;
    const unsigned S = pm::kShift, C = pm::kCtrl;
    const Case cases[] = {
        {"a click", {on(Key::PointerDown, 50), on(Key::PointerUp, 50)}, {50}},
        {"Ctrl adds", {on(Key::PointerDown, 50), on(Key::PointerUp, 50), on(Key::PointerDown, 70, C)}, {50, 70}},
        {"Ctrl again takes away", {on(Key::PointerDown, 50, C), on(Key::PointerDown, 50, C)}, {}},
        {"Shift: the range from the last", {on(Key::PointerDown, 70), on(Key::PointerDown, 90, S)}, {70, 80, 90}},
        {"the background drops the selection", {ctrl("a"), background(Key::PointerDown, 170, 170)}, {}},
        {"a rectangle", {background(Key::PointerDown, 10, 10), background(Key::PointerMove, 100, 50)}, {10, 20, 40, 50}},
        {"Escape puts the selection back",
         {on(Key::PointerDown, 90), on(Key::PointerUp, 90), background(Key::PointerDown, 10, 10),
          background(Key::PointerMove, 100, 50), key(Key::Escape)},
         {90}},
        {"with Ctrl the rectangle adds",
         {on(Key::PointerDown, 90), on(Key::PointerUp, 90), background(Key::PointerDown, 10, 10, C),
          background(Key::PointerMove, 85, 30, C), background(Key::PointerUp, 85, 30, C)},
         {10, 20, 90}},
        // An icon is its picture and its title, not the margin of its cell.
        {"a cell's margin takes nothing", {background(Key::PointerDown, 45, 5), background(Key::PointerMove, 58, 38)}, {}},
        {"the next cell's margin only", {background(Key::PointerDown, 10, 10), background(Key::PointerMove, 70, 30)}, {10}},
        {"a corner of the title", {background(Key::PointerDown, 15, 20), background(Key::PointerMove, 19, 24)}, {10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const pm::Input &in : c.inputs) send(in);
        EXPECT_EQ(selected(), c.selected);
        TearDown();
    }
    // The rectangle as the view reports it while it is drawn.
    SetUp();
    send(background(Key::PointerDown, 100, 50));
    send(background(Key::PointerMove, 10, 10));
    pm::WindowView v = pm::viewOf(cnr);
    EXPECT_TRUE(v.band);
    EXPECT_EQ((std::vector<int>{v.bandX, v.bandY, v.bandCx, v.bandCy}), (std::vector<int>{10, 10, 90, 40}));
}

// The front end reports the size it shows and how far it scrolled; the
// view carries the icons in sight with a margin, each in its cell.
TEST_F(IconsTest, TheViewFollowsTheSizeAndScrollTheFrontEndReports) {
    pm::Input scrolled = pm::Input::pointer(pm::Key::Scrolled, NULLHANDLE);
    scrolled.y = 1000;
    send(scrolled);
    EXPECT_EQ(pm::viewOf(cnr).scrollY, 80);   // no further than the content goes
    pm::Input sized = pm::Input::pointer(pm::Key::Sized, NULLHANDLE);
    // A width of 300 holds five cells of 60, so ten icons need two rows, 80 units in all. That
    // fits into 200, and the scroll position of 80 has to fall back to 0.
    sized.x = 300, sized.y = 200;
    send(sized);
    pm::WindowView v = pm::viewOf(cnr);
    EXPECT_EQ(v.perRow, 5);
    EXPECT_EQ(v.scrollY, 0);   // all of it in sight now
    EXPECT_EQ(v.contentCy, 80);
    EXPECT_EQ(v.itemCount, 10u);
    ASSERT_EQ(v.items.size(), 10u);
    // With five to a row, the seventh icon is the second one in the second row.
    EXPECT_EQ(v.items[6].x, 60);
    EXPECT_EQ(v.items[6].y, 40);
    EXPECT_TRUE(v.items[0].cursored);

    // A long view carries only the rows near those in sight.
    std::vector<pm::Record> many;
    for (ULONG i = 1; i <= 1000; ++i) many.push_back({i, "icon", 0});
    pm::setRecords(cnr, many);
    pm::Input wheel = pm::Input::pointer(pm::Key::Wheel, NULLHANDLE);
    // Fifty notches move fifty rows of 40 units. At five to a row, the first icon in sight then
    // has index 250, and the five rows that fit into 200 reach to index 274. The checks below want
    // the view to begin no later than 250 and to go beyond 260 with fewer than 60 items.
    wheel.y = 50;
    send(wheel);
    v = pm::viewOf(cnr);
    EXPECT_EQ(v.scrollY, 50 * 40);
    EXPECT_EQ(v.itemCount, 1000u);
    EXPECT_LT(v.items.size(), 60u);
    EXPECT_LE(v.firstItem, 250u);
    EXPECT_GT(v.firstItem + v.items.size(), 260u);

    // A narrower view has more rows: the last icon, in sight before, stays so.
    send(key(pm::Key::End));
    // The height stays at 200 from before. At three to a row, 1000 icons need 334 rows, 13360
    // units, so the last row is in sight at 13160.
    sized.x = 180;
    send(sized);
    v = pm::viewOf(cnr);
    EXPECT_EQ(v.perRow, 3);
    EXPECT_EQ(v.scrollY, v.contentCy - 200);
}

// Records the person placed lie at their place over the flowed ones: the
// content reaches the lowest, a view carries the placed ones near what is
// in sight (found by place, each with its index among all) and leaves
// their flowed cells empty; a drag let go on the view's own background
// tells the owner where, and how far from the press.
CNRDRAGINFO &lastDrop() {
    static CNRDRAGINFO info{};
    return info;
}

MRESULT dropRecorder(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_DROP) lastDrop() = *static_cast<PCNRDRAGINFO>(PVOIDFROMMP(mp2));
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_DRAGOVER) static_cast<PCNRDRAGINFO>(PVOIDFROMMP(mp2))->usAnswer = DOR_DROP;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(IconsTest, PlacedRecordsLieWhereTheyWerePutAndADropSaysWhere) {
    std::vector<pm::Record> many;
    for (ULONG i = 1; i <= 1000; ++i) many.push_back({i, "icon", 0});
    many[4].x = 100, many[4].y = 20000;   // record 5, far below the flowed ones
    many[6].x = 10, many[6].y = 10;      // record 7, among the first
    ASSERT_TRUE(pm::setRecords(cnr, many));
    auto find = [](const pm::WindowView &v, ULONG id) -> const pm::ItemView * {
        for (const pm::ItemView &i : v.items)
            if (i.id == id) return &i;
        return nullptr;
    };
    pm::WindowView v = pm::viewOf(cnr);
    EXPECT_TRUE(v.placed);
    EXPECT_EQ(v.contentCy, 20000 + 40);
    ASSERT_NE(find(v, 7), nullptr);
    EXPECT_EQ(find(v, 7)->x, 10);
    EXPECT_EQ(find(v, 7)->index, 6u);
    EXPECT_EQ(find(v, 5), nullptr);
    EXPECT_LT(v.items.size(), 60u);
    pm::Input scrolled = pm::Input::pointer(pm::Key::Scrolled, NULLHANDLE);
    scrolled.y = 19980;
    send(scrolled);
    v = pm::viewOf(cnr);
    ASSERT_NE(find(v, 5), nullptr);
    EXPECT_EQ(find(v, 5)->y, 20000);
    EXPECT_EQ(find(v, 5)->index, 4u);
    EXPECT_LT(v.items.size(), 60u);
    int x = 0, y = 0;
    EXPECT_TRUE(pm::recordPlace(cnr, 5, x, y));
    EXPECT_EQ(x, 100);
    EXPECT_TRUE(pm::recordPlace(cnr, 6, x, y));   // flowed: the sixth cell, the second row
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 40);

    WinSubclassWindow(frame, dropRecorder);
    lastDrop() = CNRDRAGINFO{};
    pm::Input press = on(pm::Key::PointerDown, 5);
    press.x = 130, press.y = 20020;
    send(press);
    send(background(pm::Key::PointerMove, 150, 20060));
    send(background(pm::Key::PointerUp, 230, 20120));
    EXPECT_EQ(lastDrop().hwndCnr, cnr);
    EXPECT_EQ(lastDrop().hwndSource, cnr);
    EXPECT_EQ(lastDrop().idRecord, 0u);
    EXPECT_EQ(lastDrop().xDrop, 230);
    EXPECT_EQ(lastDrop().yDrop, 20120);
    EXPECT_EQ(lastDrop().dx, 100);
    EXPECT_EQ(lastDrop().dy, 100);
}

// A press captures the pointer: its moves and its release go to the view
// pressed, wherever the pointer is, until the release; a press aimed at a
// view of another window does nothing here.  Reports of what the front end
// shows, and the wheel, neither activate a window nor move the focus.
TEST_F(IconsTest, APressHoldsThePointerUntilItsRelease) {
    HWND other = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Other", WS_VISIBLE | FS_SIZEBORDER, 300, 0, 200, 120,
                                 NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    HWND otherCnr = WinCreateWindow(other, WC_CONTAINER, "", WS_VISIBLE | WS_TABSTOP, 0, 0, 180, 80, other, HWND_TOP,
                                    FID_CLIENT, nullptr, nullptr);
    // The id 7 does not occur in the first container, so a hit on it can only belong to this one.
    ASSERT_TRUE(pm::setRecords(otherCnr, {{7, "seven", 0}}));
    using pm::Key;
    // The rectangle goes on by the pressed view's own coordinates while
    // the pointer is over the other view.
    send(background(Key::PointerDown, 10, 10));
    pm::Input away = background(Key::PointerMove, 100, 50);
    // The move names the other container as the window under the pointer, and send leaves that as
    // it is. The rectangle must nevertheless grow in the container that was pressed.
    away.target = otherCnr;
    send(away);
    EXPECT_EQ(selected(), (std::set<ULONG>{10, 20, 40, 50}));
    // The release is aimed at the other container too, and it has to end the rectangle all the
    // same.
    away.key = Key::PointerUp;
    send(away);
    EXPECT_FALSE(pm::viewOf(cnr).band);
    // A press on an icon that moves over the other view starts a drag.
    send(on(Key::PointerDown, 50));
    pm::Input over = on(Key::PointerMove, 7);
    over.target = otherCnr;
    send(over);
    pm::DragView drag = pm::dragState();
    EXPECT_TRUE(drag.active);
    EXPECT_EQ(drag.source, cnr);
    EXPECT_EQ(drag.target, otherCnr);
    // Escape gives the drag up, so the presses that follow start without one.
    send(key(Key::Escape));
    EXPECT_FALSE(pm::dragState().active);
    // Not within this window: nothing.
    send(on(Key::PointerDown, 7));
    pm::Input elsewhere = on(Key::PointerDown, 7);
    // The press is delivered to the first frame but aimed at a container that is not inside it, so
    // it must not select record 7 there.
    elsewhere.target = otherCnr;
    send(elsewhere);
    EXPECT_TRUE(pm::selectedRecords(otherCnr, false).empty());

    pm::activateWindow(other);
    ASSERT_EQ(pm::activeWindow(), other);
    for (Key k : {Key::Sized, Key::Scrolled, Key::Wheel}) {
        // These reports name the container of the inactive window. Activating the other window
        // gave the focus to its container, and both must stay as they are after each report.
        pm::Input report = pm::Input::pointer(k, cnr);
        report.x = 120, report.y = 1;
        send(report);
        EXPECT_EQ(pm::activeWindow(), other);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), otherCnr);
    }
    // The Sized report was still carried out: the inactive container took over the new width.
    EXPECT_EQ(pm::viewOf(cnr).viewCx, 120);
    WinDestroyWindow(other);
}

// The desktop's own icons (a container on the desktop) keep the focus they
// have: the release of the double click that opened a window leaves that
// window active.
TEST_F(IconsTest, TheReleaseAfterADoubleClickLeavesTheWindowItOpenedActive) {
    // This container lies directly on the desktop without a frame, so pressing it makes no window
    // active.
    HWND icons = WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, "", WS_VISIBLE | WS_TABSTOP, 0, 0, 600, 400, NULLHANDLE,
                                 HWND_TOP, FID_CLIENT, nullptr, nullptr);
    ASSERT_TRUE(pm::setRecords(icons, {{1, "one", 0}}));
    pm::Input press = on(pm::Key::PointerDown, 1);
    press.target = icons;
    pm::deliverInput(HWND_DESKTOP, press);
    EXPECT_EQ(pm::activeWindow(), NULLHANDLE);
    pm::activateWindow(frame);   /* as a view that opens does */
    // The same input is sent again as the release. The frame has become active in between, and the
    // release must not take that away.
    press.key = pm::Key::PointerUp;
    pm::deliverInput(HWND_DESKTOP, press);
    EXPECT_EQ(pm::activeWindow(), frame);
    WinDestroyWindow(icons);
}

// New records keep the selection and the cursor of the ids that stay.
TEST_F(IconsTest, NewRecordsKeepTheSelectionOfTheIdsThatStay) {
    send(on(pm::Key::PointerDown, 30));
    // With Ctrl the second press adds 50 to the selection and moves the cursor there.
    send(on(pm::Key::PointerDown, 50, pm::kCtrl));
    // Of the four records two are taken: the second 60 repeats an id and the last one has id 0, so
    // both are left out. 30 is gone, and its selection with it.
    pm::setRecords(cnr, {{50, "five", 0}, {60, "six", CRA_INUSE | CRA_LINK}, {60, "twice", 0}, {0, "no id", 0}});
    EXPECT_EQ(selected(), (std::set<ULONG>{50}));
    EXPECT_EQ(pm::cursoredRecord(cnr), 50u);
    pm::WindowView v = pm::viewOf(cnr);
    ASSERT_EQ(v.items.size(), 2u);
    EXPECT_TRUE(v.items[1].inUse);
    EXPECT_TRUE(v.items[1].link);
    EXPECT_EQ(v.items[1].text, "six");
}

// ---- The picture ----

// A picture control names its owner's content and type to the front end,
// and says in words what it is; no other static takes a picture.
TEST_F(WindowSystemTest, APictureControlNamesItsContentAndOnlyItTakesOne) {
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Tulips", WS_VISIBLE | FS_SIZEBORDER, 0, 0, 200, 120,
                                 NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    HWND picture = WinCreateWindow(frame, WC_STATIC, "120 bytes, image/png", WS_VISIBLE | SS_PICTURE, 0, 0, 200, 120,
                                   frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
    HWND line = WinCreateWindow(frame, WC_STATIC, "a line", WS_VISIBLE | SS_TEXT, 0, 0, 200, 10, frame, HWND_TOP, 2,
                                nullptr, nullptr);
    EXPECT_TRUE(WinSendMsg(picture, SM_SETPICTURE, MPFROMP("0123abcd"), MPFROMP("image/png")));
    EXPECT_FALSE(WinSendMsg(line, SM_SETPICTURE, MPFROMP("0123abcd"), MPFROMP("image/png")));
    pm::WindowView v = pm::viewOf(frame);
    ASSERT_EQ(v.children.size(), 2u);
    EXPECT_EQ(v.children[0].kind, pm::Kind::Picture);
    EXPECT_EQ(v.children[0].picture, "0123abcd");
    EXPECT_EQ(v.children[0].pictureType, "image/png");
    EXPECT_EQ(v.children[0].text, "120 bytes, image/png");
    EXPECT_EQ(v.children[1].kind, pm::Kind::Static);
    EXPECT_TRUE(v.children[1].picture.empty());
    WinDestroyWindow(frame);
}

}  // namespace
