/*
** viewjson_test.cpp: the page's inputs as the window system takes them
** (fields of the wrong type or out of range count as absent, a character
** is one, a paste holds text, modifiers and edges keep only their own
** bits) and views as the page receives them (only what differs from a
** field's default, the frame without its children, no drag when none goes
** on).
*/
#include <gtest/gtest.h>

#include <optional>

#include "viewjson.h"
#include "wpobject.h"

namespace {

using nlohmann::json;
using workplace::web::inputOf;

// Runs a table of messages through inputOf and compares each field of the result. A message that
// is refused gives an empty optional; a field that is refused only falls back to its default, and
// the rest of the input still counts.
TEST(ViewJson, InputsOfThePage) {
    // Rows fill these members by position, so a new member belongs at the end. The defaults are
    // also expectations: a row that stops early asserts that the remaining fields come out as
    // absent ones do.
    struct Case {
        const char *what;
        const char *message;
        // When false, inputOf must give nothing and the members after this one go unused.
        bool taken;
        pm::Key key = pm::Key::EndOfInput;
        pm::Hit hit = pm::Hit::None;
        ULONG item = 0;
        int x = 0, y = 0;
        unsigned mods = 0, edges = 0;
        const char *text = "";
        pm::PointerKind device = pm::PointerKind::Mouse;
        int travel = 0;
    };
    using pm::Hit;
    using pm::Key;
    // Bits beyond the known ones are masked off, not refused: edges 255 keeps its low four bits
    // and gives 15, mods 255 keeps three and gives 7. In the Wheel row "3", 2.5 and -1 each become
    // 0, yet the input is still taken.
    const Case cases[] = {
        {"a press on an icon's title", R"({"key":"PointerDown","target":7,"hit":"ItemText","item":196610,"x":12,"y":30})",
         true, Key::PointerDown, Hit::ItemText, 196610, 12, 30},
        {"a corner of a frame", R"({"key":"PointerDown","hit":"SizeBorder","edges":6,"x":-5,"y":400})", true,
         Key::PointerDown, Hit::SizeBorder, 0, -5, 400, 0, 6},
        {"edges beyond the four", R"({"key":"PointerMove","hit":"SizeBorder","edges":255})", true, Key::PointerMove,
         Hit::SizeBorder, 0, 0, 0, 0, 15},
        {"modifiers beyond the three", R"({"key":"Delete","mods":255})", true, Key::Delete, Hit::None, 0, 0, 0, 7},
        {"a part the window system does not know", R"({"key":"ContextMenu","hit":"Menu","item":3})", true,
         Key::ContextMenu, Hit::None, 3},
        {"places of the wrong type", R"({"key":"Wheel","x":"3","y":2.5,"item":-1})", true, Key::Wheel},
        {"a place too far for the window system", R"({"key":"Scrolled","y":99999999999})", true, Key::Scrolled},
        {"Ctrl+A", R"({"key":"Char","text":"a","mods":2})", true, Key::Char, Hit::None, 0, 0, 0, 2, 0, "a"},
        {"a paste", R"({"key":"Paste","text":"tulip bed"})", true, Key::Paste, Hit::None, 0, 0, 0, 0, 0, "tulip bed"},
        {"a finger's move", R"({"key":"PointerMove","pointer":"touch","travel":12})", true, Key::PointerMove, Hit::None,
         0, 0, 0, 0, 0, "", pm::PointerKind::Touch, 12},
        {"a pen's press", R"({"key":"PointerDown","pointer":"pen"})", true, Key::PointerDown, Hit::None, 0, 0, 0, 0, 0,
         "", pm::PointerKind::Pen},
        {"a kind the window system does not know: a mouse", R"({"key":"PointerCancel","pointer":"eye"})", true,
         Key::PointerCancel},
        {"an empty paste", R"({"key":"Paste","text":""})", false},
        {"no character", R"({"key":"Char"})", false},
        {"more than one character", R"({"key":"Char","text":"abcde"})", false},
        {"an unknown key", R"({"key":"F13"})", false},
        {"no key", R"({"x":1})", false},
    };
    for (const Case &c : cases) {
        // The rows share the same checks, so this names the failing one.
        SCOPED_TRACE(c.what);
        std::optional<pm::Input> in = inputOf(json::parse(c.message));
        // Ends the whole test on a mismatch, so a later row is not tried.
        ASSERT_EQ(in.has_value(), c.taken);
        // A refused row has no input to look into.
        if (!in) continue;
        EXPECT_EQ(in->key, c.key);
        EXPECT_EQ(in->hit, c.hit);
        EXPECT_EQ(in->item, c.item);
        EXPECT_EQ(in->x, c.x);
        EXPECT_EQ(in->y, c.y);
        EXPECT_EQ(in->modifiers, c.mods);
        EXPECT_EQ(in->edges, c.edges);
        EXPECT_EQ(in->text, c.text);
        EXPECT_EQ(in->device, c.device);
        EXPECT_EQ(in->travel, c.travel);
    }
    // Valid JSON that is not an object is refused by an empty result, not by an exception.
    EXPECT_FALSE(inputOf(json::array({1, 2})).has_value());
}

TEST(ViewJson, ViewsCarryWhatDiffersFromTheDefaults) {
    pm::WindowView frame;
    frame.hwnd = 300;
    frame.kind = pm::Kind::Frame;
    frame.text = "Drafts";
    frame.titleBar = true;
    frame.active = true;
    frame.zOrder = 2;
    frame.x = 8, frame.y = 100, frame.cx = 300, frame.cy = 200;
    pm::WindowView icons;
    icons.hwnd = 301;
    icons.kind = pm::Kind::Container;
    // The numbers agree with each other: 40 items at 5 a row make 8 rows of 40, so contentCy is
    // 320; scrolled by 80, two rows are passed and firstItem is 10.
    icons.itemCount = 40, icons.firstItem = 10;
    icons.cellCx = 60, icons.cellCy = 40, icons.perRow = 5, icons.contentCy = 320, icons.scrollY = 80;
    pm::ItemView item;
    item.id = 196611;
    item.text = "Note";
    item.x = 60, item.y = 80;
    item.selected = true;
    // push_back copies, so the item must be complete here, and icons before it joins the frame
    // below.
    icons.items.push_back(item);
    frame.children.push_back(icons);

    json shallow = workplace::web::frameJson(frame);
    EXPECT_FALSE(shallow.contains("children"));
    EXPECT_EQ(shallow["zOrder"], 2);
    EXPECT_TRUE(shallow["active"].get<bool>());
    // Asked with contains, because [] on a json that is not const would add the missing key as
    // null.
    EXPECT_FALSE(shallow.contains("maximized"));

    json whole = workplace::web::toJson(frame);
    // Must stop the test on failure, since the next line indexes the first child.
    ASSERT_EQ(whole["children"].size(), 1u);
    // Through a const reference [] cannot add a key, so the keys read below must exist.
    const json &view = whole["children"][0];
    EXPECT_EQ(view["scrollY"], 80);
    EXPECT_EQ(view["firstItem"], 10);
    EXPECT_FALSE(view.contains("band"));
    ASSERT_EQ(view["items"].size(), 1u);
    // Compares the whole object, so an extra key holding a mere default would fail too; the order
    // of keys does not matter.
    EXPECT_EQ(view["items"][0], (json{{"id", 196611}, {"text", "Note"}, {"x", 60}, {"y", 80}, {"selected", true}}));

    pm::DragView drag;
    // A drag that is not active becomes null, not an empty object.
    EXPECT_TRUE(workplace::web::toJson(drag).is_null());
    drag.active = true;
    drag.operation = DO_LINK;
    drag.answer = DOR_NEVERDROP;
    drag.why = "Letters is locked";
    json d = workplace::web::toJson(drag);
    EXPECT_EQ(d["operation"], "link");
    EXPECT_EQ(d["answer"], "neverdrop");
    EXPECT_EQ(d["why"], "Letters is locked");
}

} // namespace
