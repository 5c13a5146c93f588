/*
** ui_icons_test.cpp: what the person does with the icons of a view (a
** folder's window, the desktop's own view) through the inputs a front end
** sends: what the view shows (in-use emphasis, a shadow's title as a
** link's), open, the pop-up menus, rename in place, Delete on the
** selection, dragging the selection, and a folder window that reopens
** where it was left.
*/
#include "uifix.h"

#include <set>

#include "pm/container.h"
#include "wps/classes/procs.h"

namespace {

class IconsTest : public UiTest {
protected:
    HWND client(HWND view) { return WinWindowFromID(view, FID_CLIENT); }
    /* An input aimed at the view's icons. */
    void send(HWND view, pm::Input in) {
        HWND cnr = client(view) != NULLHANDLE ? client(view) : view;
        if (in.target == NULLHANDLE) in.target = cnr;
        pm::deliverInput(view == shell.desktopView() ? HWND_DESKTOP : view, in);
        shell.endOfEvent();
    }
    void press(HWND view, pm::Key k, unsigned mods = 0) {
        pm::Input in = pm::Input::of(k);
        in.modifiers = mods;
        send(view, in);
    }
    void type(HWND view, std::string_view text) {
        for (char c : text) send(view, c == '\n' ? pm::Input::of(pm::Key::Enter) : pm::Input::character(std::string(1, c)));
    }
    void click(HWND view, WPObject *obj, unsigned mods = 0, pm::Hit hit = pm::Hit::Item) {
        for (pm::Key k : {pm::Key::PointerDown, pm::Key::PointerUp}) {
            pm::Input in = pm::Input::pointer(k, NULLHANDLE, hit, handleOf(obj));
            in.modifiers = mods;
            send(view, in);
        }
    }
    const pm::ItemView *itemOf(HWND view, WPObject *obj) {
        shown = pm::viewOf(client(view) != NULLHANDLE ? client(view) : view);
        for (const pm::ItemView &i : shown.items)
            if (i.id == handleOf(obj)) return &i;
        return nullptr;
    }
    /* The edit field over an icon, when a title is being edited. */
    const pm::WindowView *editField(HWND view) {
        shown = pm::viewOf(client(view));
        for (const pm::WindowView &c : shown.children)
            if (c.kind == pm::Kind::EntryField) return &c;
        return nullptr;
    }
    pm::WindowView shown;
};

TEST_F(IconsTest, AViewShowsItsContentsWithInUseAndLinkEmphasis) {
    WPObject *box = make("WPFolder", "TITLE=Box");
    WPObject *note = make("WPObject", "TITLE=Note", box);
    WPObject *sub = make("WPFolder", "TITLE=Sub", box);
    WPObject *link = shell.shadow(note, box);
    HWND view = shell.open(box);
    ASSERT_NE(client(view), NULLHANDLE);
    shell.open(sub);
    shell.endOfEvent();
    ASSERT_NE(itemOf(view, sub), nullptr);
    EXPECT_TRUE(itemOf(view, sub)->inUse);
    EXPECT_FALSE(itemOf(view, note)->inUse);
    EXPECT_TRUE(itemOf(view, link)->link);
    EXPECT_FALSE(itemOf(view, note)->link);
    EXPECT_EQ(itemOf(view, note)->text, "Note");

    /* The desktop's own view shows the open folder so too. */
    HWND desktop = shell.desktopView();
    ASSERT_NE(desktop, NULLHANDLE);
    EXPECT_EQ(pm::desktopClient(), desktop);
    EXPECT_TRUE(itemOf(desktop, box)->inUse);
    shell.close(sub);
    SOM_RESOLVE(WPObject, wpSetTitle, note)(note, "Memo");
    shell.endOfEvent();
    EXPECT_FALSE(itemOf(view, sub)->inUse);
    EXPECT_EQ(itemOf(view, note)->text, "Memo");
    /* A view's frame takes its object's new title. */
    SOM_RESOLVE(WPObject, wpSetTitle, box)(box, "Crate");
    shell.endOfEvent();
    EXPECT_EQ(pm::viewOf(view).text, "Crate");
}

TEST_F(IconsTest, EnterOpensAndEachMenuIsWhatIsUnderThePointer) {
    WPObject *box = make("WPFolder", "TITLE=Box");
    make("WPObject", "TITLE=Note", box);
    WPObject *sub = make("WPFolder", "TITLE=Sub", box);
    HWND view = shell.open(box);
    press(view, pm::Key::Right);
    press(view, pm::Key::Enter);
    EXPECT_EQ(openViews(sub).size(), 1u);

    /* The menu of an icon, of the view's background (the folder's own),
    ** of the title bar (the same). */
    std::vector<std::string> menus;
    auto record = [&](HWND menu) {
        pm::WindowView m = pm::viewOf(menu);
        menus.push_back(m.children.empty() ? "" : m.children[2].text);
    };
    for (pm::Hit hit : {pm::Hit::Item, pm::Hit::None}) {
        script->then(record).press(pm::Key::Escape);
        pm::Input in = pm::Input::pointer(pm::Key::ContextMenu, NULLHANDLE, hit, handleOf(sub));
        send(view, in);
    }
    script->then(record).press(pm::Key::Escape);
    send(view, pm::Input::pointer(pm::Key::ContextMenu, view, pm::Hit::TitleBar));
    EXPECT_EQ(menus, (std::vector<std::string>{"~New folder...", "~New folder...", "~New folder..."}));
    EXPECT_EQ(pm::selectedRecords(client(view), false), std::vector<ULONG>{handleOf(sub)});

    /* Chosen from the background's menu, New folder makes one in the box. */
    script->press(pm::Key::Down).press(pm::Key::Down).press(pm::Key::Enter).type("Inbox\n");
    send(view, pm::Input::pointer(pm::Key::ContextMenu, NULLHANDLE));
    EXPECT_NE(shell.byTitle("Inbox", box), nullptr);
}

/* F2, or a second click on the title of the one icon selected, edits the
** title in place; Enter applies it as a rename does, Escape cancels; a
** title that may not change is not edited. */
TEST_F(IconsTest, RenameInPlace) {
    WPObject *box = make("WPFolder", "TITLE=Box");
    WPObject *note = make("WPObject", "TITLE=Note", box);
    WPObject *fixed = make("WPObject", "TITLE=Fixed", box);
    setStyle(fixed, OBJSTYLE_NORENAME);
    HWND view = shell.open(box);

    press(view, pm::Key::F2);
    const pm::WindowView *field = editField(view);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, "Note");
    EXPECT_TRUE(field->focused);
    EXPECT_EQ(field->selEnd - field->selStart, 4u);
    type(view, "Memo\n");
    EXPECT_EQ(titleOf(note), "Memo");
    EXPECT_EQ(editField(view), nullptr);

    press(view, pm::Key::F2);
    type(view, "Lost");
    press(view, pm::Key::Escape);
    EXPECT_EQ(titleOf(note), "Memo");
    EXPECT_EQ(editField(view), nullptr);

    click(view, note, 0, pm::Hit::ItemText);   /* selects */
    EXPECT_EQ(editField(view), nullptr);
    click(view, note, 0, pm::Hit::ItemText);   /* the second click edits */
    ASSERT_NE(editField(view), nullptr);
    press(view, pm::Key::End);
    type(view, "s\n");
    EXPECT_EQ(titleOf(note), "Memos");

    /* Refused: NORENAME; an empty title. */
    click(view, fixed);
    press(view, pm::Key::F2);
    EXPECT_EQ(editField(view), nullptr);
    EXPECT_EQ(script->alarms().size(), 1u);
    click(view, note);
    press(view, pm::Key::F2);
    press(view, pm::Key::Backspace);
    press(view, pm::Key::Enter);
    EXPECT_EQ(titleOf(note), "Memos");
    EXPECT_EQ(script->alarms().size(), 2u);
}

/* Delete on one icon asks as its menu's Delete does; on a selection of
** several it asks once, naming the count. */
TEST_F(IconsTest, DeleteAsksOnceForTheSelection) {
    WPObject *box = make("WPFolder", "TITLE=Box");
    WPObject *a = make("WPObject", "TITLE=A", box);
    WPObject *b = make("WPFolder", "TITLE=B", box);
    make("WPObject", "TITLE=Inner", b);
    HWND view = shell.open(box);
    click(view, a);
    script->type("n");
    press(view, pm::Key::Delete);
    ASSERT_EQ(script->messageBoxes().size(), 1u);
    EXPECT_EQ(script->messageBoxes()[0].text, "Delete A?");
    EXPECT_EQ(shell.contents(box).size(), 2u);

    pm::Input all = pm::Input::character("a");
    all.modifiers = pm::kCtrl;
    send(view, all);
    script->type("y");
    press(view, pm::Key::Delete);
    ASSERT_EQ(script->messageBoxes().size(), 2u);
    EXPECT_EQ(script->messageBoxes()[1].text,
              "Delete the 2 objects selected? With what the folders among them hold, 3 objects in all.");
    EXPECT_TRUE(shell.contents(box).empty());
}

/* A drag of the selection drops each object the target takes, as a drag
** of it alone; the others stay, and the alarm sounds once.  While it goes
** on, the target that takes it shows so; Escape ends it with nothing
** dropped. */
TEST_F(IconsTest, DraggingTheSelection) {
    WPObject *tray = make("WPFolder", "TITLE=Tray");
    WPObject *shut = make("WPFolder", "TITLE=Shut");
    setStyle(shut, OBJSTYLE_NODROP);
    WPObject *one = make("WPObject", "TITLE=One");
    WPObject *two = make("WPObject", "TITLE=Two");
    setStyle(two, OBJSTYLE_NOMOVE);
    HWND desktop = shell.desktopView();
    auto at = [&](pm::Key k, WPObject *over, unsigned mods = 0) {
        pm::Input in = pm::Input::pointer(k, NULLHANDLE, over ? pm::Hit::Item : pm::Hit::None, over ? handleOf(over) : 0);
        in.modifiers = mods;
        send(desktop, in);
    };
    click(desktop, one);
    click(desktop, two, pm::kCtrl);
    at(pm::Key::PointerDown, one);
    at(pm::Key::PointerMove, shut);
    pm::DragView drag = pm::dragState();
    EXPECT_TRUE(drag.active);
    EXPECT_EQ(drag.count, 2u);
    EXPECT_EQ(drag.targetItem, handleOf(shut));
    EXPECT_EQ(drag.answer, DOR_NEVERDROP);
    EXPECT_EQ(drag.why, "Shut takes nothing dropped on it");
    at(pm::Key::PointerMove, tray, pm::kCtrl);
    drag = pm::dragState();
    EXPECT_EQ(drag.operation, DO_COPY);
    at(pm::Key::PointerMove, tray);
    drag = pm::dragState();
    EXPECT_EQ(drag.operation, DO_MOVE);
    EXPECT_EQ(drag.answer, DOR_DROP);
    EXPECT_TRUE(itemOf(desktop, tray)->target);
    EXPECT_TRUE(itemOf(desktop, one)->source);
    at(pm::Key::PointerUp, tray);
    EXPECT_FALSE(pm::dragState().active);
    EXPECT_EQ(folderOf(one), tray);
    EXPECT_EQ(folderOf(two), shell.desktop());
    EXPECT_EQ(script->alarms().size(), 1u);
    EXPECT_FALSE(itemOf(desktop, tray)->target);

    at(pm::Key::PointerDown, two);
    at(pm::Key::PointerMove, tray);
    EXPECT_TRUE(pm::dragState().active);
    press(desktop, pm::Key::Escape);
    EXPECT_FALSE(pm::dragState().active);
    at(pm::Key::PointerUp, tray);
    EXPECT_EQ(folderOf(two), shell.desktop());
    EXPECT_EQ(script->alarms().size(), 1u);
}

/* A folder's window reopens where the person left it, from its saved
** state too, fitted to a smaller desktop; one never moved saves nothing
** of it. */
TEST_F(IconsTest, AFolderWindowReopensWhereItWasLeft) {
    WPObject *box = make("WPFolder", "TITLE=Box");
    HWND view = shell.open(box);
    shell.endOfEvent();
    auto saved = [&]() -> std::optional<std::string> {
        std::optional<wps::MemoryStateSink::Entry> entry = home.find(handleOf(box));
        std::optional<store::StateView> value = entry ? entry->state.lookup("WPFolder", 1) : std::nullopt;
        if (!value) return std::nullopt;
        return std::string(value->text);
    };
    EXPECT_FALSE(saved().has_value());
    SWP before{};
    WinQueryWindowPos(view, &before);
    for (pm::Key k : {pm::Key::PointerDown, pm::Key::PointerMove, pm::Key::PointerUp}) {
        pm::Input in = pm::Input::pointer(k, view, pm::Hit::TitleBar);
        in.x = k == pm::Key::PointerDown ? 100 : 130;
        in.y = k == pm::Key::PointerDown ? 300 : 280;
        pm::deliverInput(view, in);
    }
    shell.endOfEvent();
    ASSERT_TRUE(saved().has_value());
    std::string expected = std::to_string(before.x + 30) + " " + std::to_string(before.y - 20) + " " +
                           std::to_string(before.cx) + " " + std::to_string(before.cy);
    EXPECT_EQ(*saved(), expected);

    shell.close(box);
    view = shell.open(box);
    SWP again{};
    WinQueryWindowPos(view, &again);
    EXPECT_EQ((std::vector<LONG>{again.x, again.y}), (std::vector<LONG>{before.x + 30, before.y - 20}));

    /* From its saved state, on a smaller desktop: fitted to it. */
    shell.close(box);
    pm::setDesktopSize(200, 150);
    WPObject *woken = shell.wake("WPFolder", 0x00AB0001, home.find(handleOf(box))->state);
    ASSERT_NE(woken, nullptr);
    view = shell.open(woken);
    WinQueryWindowPos(view, &again);
    EXPECT_EQ(again.cx, 200);
    EXPECT_EQ(again.cy + pm::kTitleBarHeight, 150);   /* the title bar above it */
    pm::setDesktopSize(640, 400);
}

} // namespace

namespace {

/* A data file's class names an icon of the shell's own module, which
** loads as a picture; the plain object's class names none. */
TEST_F(IconsTest, ADataFileHasAnIconOfItsOwn) {
    auto iconOf = [](SOMClass *cls) -> std::optional<pm::PointerPixels> {
        if (cls == nullptr) return std::nullopt;
        ICONINFO info{};
        info.cb = sizeof info;
        SOM_RESOLVE(M_WPObject, wpclsQueryIconData, cls)(cls, &info);
        if (info.fFormat != ICON_RESOURCE) return std::nullopt;
        HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, info.hmod, info.resid);
        if (pointer == NULLHANDLE) return std::nullopt;
        std::optional<pm::PointerPixels> pixels = pm::pointerPixels(pointer);
        WinDestroyPointer(pointer);
        return pixels;
    };
    std::optional<pm::PointerPixels> icon = iconOf(WPDataFileClassData.classObject);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32u);
    EXPECT_FALSE(iconOf(WPObjectClassData.classObject));
}

} // namespace
