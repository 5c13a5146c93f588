/*
** ui_menu_test.cpp: the pop-up menu: the shell's items, a class's items
** from its menu template at the position it is given, and the shell's
** commands as WPObject's wpMenuItemSelected carries them out: through the
** target dialog (Move, Copy, Create shadow), asking first (Delete), and
** through the title dialog (New folder, Create another).
*/
#include "uifix.h"

namespace {

using wps::PopupItem;
using MenuTest = UiTest;

const std::vector<std::string> kFolderMenu = {"~Open", "~Settings", "~New folder...", "Sort by ~name", "Sort by c~lass",
                                              "~Arrange", "Open as ~tree view", "Open as ~details view",
                                              "Create ~another...", "~Move...", "~Copy...",
                                              "Create ~shadow...", "~Delete..."};

/* Whether the object's menu has an item of that text. */
bool offers(wps::Shell &shell, WPObject *obj, const char *text) {
    for (const PopupItem &item : shell.popupMenu(obj))
        if (item.text == text) return true;
    return false;
}

TEST_F(MenuTest, PlainFolderHasTheShellsItems) {
    WPObject *folder = make("WPFolder");
    std::vector<PopupItem> menu = shell.popupMenu(folder);
    EXPECT_EQ(texts(menu), kFolderMenu);
    std::vector<ULONG> ids;
    for (const PopupItem &item : menu) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<ULONG>{WPMENUID_OPEN, WPMENUID_PROPERTIES, WPMENUID_NEWFOLDER, WPMENUID_SORTNAME,
                                       WPMENUID_SORTCLASS, WPMENUID_ARRANGE, WPMENUID_OPENTREE, WPMENUID_OPENDETAILS,
                                       WPMENUID_CREATEANOTHER, WPMENUID_MOVE,
                                       WPMENUID_COPY, WPMENUID_SHADOW, WPMENUID_DELETE}));
    for (const PopupItem &item : menu) EXPECT_TRUE(item.enabled) << item.text;
}

/* New folder is a folder's (not one that takes no drop, as a locked one
** does not); Create another is every object's but the desktop's and a
** shadow's. */
TEST_F(MenuTest, WhatEachKindOfObjectIsOffered) {
    WPObject *plain = make("WPObject", "TITLE=Note");
    WPObject *closed = make("WPFolder", "TITLE=Shut");
    setStyle(closed, OBJSTYLE_NODROP);
    WPObject *link = shell.shadow(plain, shell.desktop());
    ASSERT_NE(link, nullptr);
    struct Case {
        WPObject *obj;
        bool newFolder, another, desktop;
    };
    const Case cases[] = {{plain, false, true, false}, {closed, false, true, false}, {link, false, false, false},
                          {shell.desktop(), true, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(titleOf(c.obj));
        EXPECT_EQ(offers(shell, c.obj, "~New folder..."), c.newFolder);
        EXPECT_EQ(offers(shell, c.obj, "Create ~another..."), c.another);
        /* The desktop's menu alone opens the window list and the help. */
        EXPECT_EQ(offers(shell, c.obj, "~Window list"), c.desktop);
        EXPECT_EQ(offers(shell, c.obj, "~Help"), c.desktop);
    }
}

/* Where the front end reaches the person's computer, a folder that takes
** drops (the desktop too) offers "~Add files..." and a data file "Save to
** ~computer"; each hands its object to the front end.  The terminal's
** offers neither (the plain folder's menu above). */
class ComputerFilesMenuTest : public UiTest {
protected:
    void configure(wps::ShellConfig &config) override {
        config.pickFiles = [this](WPFolder *folder) { picked.push_back(folder); };
        config.saveToComputer = [this](WPObject *obj) { saved.push_back(obj); };
    }
    std::vector<WPObject *> picked, saved;
};

TEST_F(ComputerFilesMenuTest, FoldersTakeFilesAndDataFilesGoOut) {
    WPObject *open = make("WPFolder", "TITLE=Open");
    WPObject *closed = make("WPFolder", "TITLE=Shut");
    setStyle(closed, OBJSTYLE_NODROP);
    WPObject *data = make("WPDataFile", "TITLE=Ledger");
    WPObject *plain = make("WPObject", "TITLE=Note");
    struct Case {
        WPObject *obj;
        bool addFiles, save;
    };
    const Case cases[] = {{open, true, false}, {shell.desktop(), true, false}, {closed, false, false},
                          {data, false, true}, {plain, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(titleOf(c.obj));
        EXPECT_EQ(offers(shell, c.obj, "~Add files..."), c.addFiles);
        EXPECT_EQ(offers(shell, c.obj, "Save to ~computer"), c.save);
    }
    EXPECT_TRUE(shell.selectMenuItem(open, WPMENUID_ADDFILES));
    EXPECT_TRUE(shell.selectMenuItem(data, WPMENUID_SAVEFILE));
    // A folder that takes no drop takes no files, whoever asks.
    EXPECT_FALSE(shell.selectMenuItem(closed, WPMENUID_ADDFILES));
    EXPECT_FALSE(shell.selectMenuItem(plain, WPMENUID_SAVEFILE));
    EXPECT_EQ(picked, std::vector<WPObject *>{open});
    EXPECT_EQ(saved, std::vector<WPObject *>{data});
}

/* An operation the style forbids is not offered; the Settings stay,
** disabled. */
TEST_F(MenuTest, WhatTheStyleForbidsIsLeftOut) {
    struct Case {
        ULONG style;
        std::vector<std::string> items;
    };
    const std::string t = "Open as ~tree view", d = "Open as ~details view", n = "~New folder...";
    const std::string sn = "Sort by ~name", sc = "Sort by c~lass", ar = "~Arrange", a = "Create ~another...";
    const Case cases[] = {
        {OBJSTYLE_NODELETE, {"~Open", "~Settings", n, sn, sc, ar, t, d, a, "~Move...", "~Copy...", "Create ~shadow..."}},
        {OBJSTYLE_NOCOPY, {"~Open", "~Settings", n, sn, sc, ar, t, d, a, "~Move...", "Create ~shadow...", "~Delete..."}},
        {OBJSTYLE_NOMOVE, {"~Open", "~Settings", n, sn, sc, ar, t, d, a, "~Copy...", "Create ~shadow...", "~Delete..."}},
        {OBJSTYLE_NOLINK, {"~Open", "~Settings", n, sn, sc, ar, t, d, a, "~Move...", "~Copy...", "~Delete..."}},
        /* A folder that takes no drop (a locked one) shows nothing to sort. */
        {OBJSTYLE_NODROP, {"~Open", "~Settings", t, d, a, "~Move...", "~Copy...", "Create ~shadow...", "~Delete..."}},
        {OBJSTYLE_NOMOVE | OBJSTYLE_NOCOPY | OBJSTYLE_NOLINK | OBJSTYLE_NODELETE,
         {"~Open", "~Settings", n, sn, sc, ar, t, d, a}},
        {OBJSTYLE_NOSETTINGS, kFolderMenu},
    };
    for (const Case &c : cases) {
        WPObject *folder = make("WPFolder");
        setStyle(folder, c.style);
        std::vector<PopupItem> menu = shell.popupMenu(folder);
        EXPECT_EQ(texts(menu), c.items) << std::hex << c.style;
        for (const PopupItem &item : menu)
            EXPECT_EQ(item.enabled, !(item.id == WPMENUID_PROPERTIES && (c.style & OBJSTYLE_NOSETTINGS)))
                << item.text;
    }
}

TEST_F(MenuTest, ClassItemsGoWhereTheShellSays) {
    WPObject *latch = make("Latch");
    std::vector<PopupItem> menu = shell.popupMenu(latch);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"~Open", "~Settings", "~Latch", "Latch ~info", "~New folder...",
                                                       "Sort by ~name", "Sort by c~lass", "~Arrange",
                                                       "Open as ~tree view", "Open as ~details view",
                                                       "Create ~another...", "~Move...", "~Copy...",
                                                       "Create ~shadow...", "~Delete..."}));
    ASSERT_EQ(menu.size(), 15u);
    EXPECT_EQ(menu[wps::Shell::kClassMenuPosition].id, IDM_LATCH);
    EXPECT_EQ(menu[3].id, IDM_LATCHINFO);
}

TEST_F(MenuTest, InsertingTemplatesAndSubmenus) {
    WPObject *folder = make("WPFolder");
    HWND menu = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0,
                                nullptr, nullptr);
    auto insert = SOM_RESOLVE(WPObject, wpInsertPopupMenuItems, folder);
    EXPECT_TRUE(insert(folder, menu, 0, kLatchModule, IDM_LATCHMENU, 0));
    /* A submenu item of the template goes in as one pull-right item. */
    EXPECT_TRUE(insert(folder, menu, 1, kLatchModule, IDM_TOOLSMENU, IDM_TOOLS));
    /* Past the end: appended. */
    EXPECT_TRUE(insert(folder, menu, 999, kLatchModule, IDM_TOOLSMENU, 0));
    EXPECT_FALSE(insert(folder, menu, 0, kLatchModule, 999, 0));               /* no template */
    EXPECT_FALSE(insert(folder, menu, 0, kLatchModule, IDM_TOOLSMENU, 0x6599)); /* no such submenu */
    EXPECT_FALSE(insert(folder, menu, 0, 0x7A02, IDM_LATCHMENU, 0));            /* other module */

    std::vector<USHORT> ids;
    USHORT count = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (USHORT i = 0; i < count; ++i)
        ids.push_back(SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), MPVOID)));
    EXPECT_EQ(ids, (std::vector<USHORT>{IDM_LATCH, IDM_TOOLS, IDM_LATCHINFO, 0x6520, IDM_TOOLS}));
    MENUITEM mi{};
    ASSERT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(IDM_POLISH, TRUE), MPFROMP(&mi)));
    EXPECT_EQ(mi.id, IDM_POLISH);
    WinDestroyWindow(menu);
}

TEST_F(MenuTest, SelectingTheShellsCommands) {
    WPObject *latch = make("Latch", "TITLE=Gate");
    /* The class's own command, then the shell's through the parent. */
    EXPECT_TRUE(shell.selectMenuItem(latch, IDM_LATCH));
    EXPECT_EQ(latchData(latch)->latched, 1u);
    EXPECT_FALSE(shell.selectMenuItem(latch, IDM_LATCHINFO));   /* nobody knows it */

    EXPECT_TRUE(shell.selectMenuItem(latch, WPMENUID_OPEN));
    ASSERT_EQ(openViews(latch).size(), 1u);
    EXPECT_EQ(openViews(latch)[0].view, ULONG(OPEN_CONTENTS));
    EXPECT_TRUE(shell.selectMenuItem(latch, WPMENUID_PROPERTIES));
    ASSERT_EQ(openViews(latch).size(), 2u);
    EXPECT_EQ(openViews(latch)[1].view, ULONG(OPEN_SETTINGS));
    EXPECT_EQ(latchData(latch)->opens, 2u);   /* both through the class's wpOpen */

    latchData(latch)->refuseOpen = 1;
    EXPECT_TRUE(shell.close(latch));
    EXPECT_FALSE(shell.selectMenuItem(latch, WPMENUID_OPEN));

    /* Copy and shadow ask for the target first: a dialog that ends at
    ** once (no input) does nothing. */
    size_t before = shell.contents(shell.desktop()).size();
    EXPECT_FALSE(shell.selectMenuItem(latch, WPMENUID_COPY));
    EXPECT_FALSE(shell.selectMenuItem(latch, WPMENUID_SHADOW));
    EXPECT_EQ(shell.contents(shell.desktop()).size(), before);

    /* Delete asks; the end of input answers No. */
    ULONG handle = handleOf(latch);
    EXPECT_FALSE(shell.selectMenuItem(latch, WPMENUID_DELETE));
    EXPECT_EQ(shell.byHandle(handle), latch);
    script->type("y");
    EXPECT_TRUE(shell.selectMenuItem(latch, WPMENUID_DELETE));
    EXPECT_EQ(shell.byHandle(handle), nullptr);
}

/* ---- The target dialog ---- */

class TargetTest : public UiTest {
protected:
    /* The list of the target dialog as it opened. */
    std::vector<std::pair<std::string, int>> listed() {
        std::vector<std::pair<std::string, int>> items;
        for (const pm::WindowView &d : script->dialogs())
            for (const pm::WindowView &c : d.children)
                if (c.kind == pm::Kind::ListBox)
                    for (const pm::ItemView &i : c.items) items.emplace_back(i.text, i.level);
        return items;
    }
    std::string selectedInList() {
        for (const pm::WindowView &d : script->dialogs())
            for (const pm::WindowView &c : d.children)
                for (const pm::ItemView &i : c.items)
                    if (c.kind == pm::Kind::ListBox && i.selected) return i.text;
        return {};
    }
};

/* The desktop and its folders as a tree; a folder that takes no drop (as a
** locked one) is a leaf; the object's own folder is picked to begin with,
** and OK there copies beside the original. */
TEST_F(TargetTest, CopyListsTheTreeAndCopiesBesideTheOriginal) {
    WPObject *a = make("WPFolder", "TITLE=Alpha");
    make("WPFolder", "TITLE=Beta", a);
    WPObject *shut = make("WPFolder", "TITLE=Shut");
    make("WPFolder", "TITLE=Hidden", shut);
    setStyle(shut, OBJSTYLE_NODROP);
    WPObject *note = make("WPObject", "TITLE=Note");
    script->press(pm::Key::Enter);
    size_t before = shell.contents(shell.desktop()).size();
    EXPECT_TRUE(shell.selectMenuItem(note, WPMENUID_COPY));
    EXPECT_EQ(listed(), (std::vector<std::pair<std::string, int>>{{"Desktop", 0}, {"Alpha", 1}, {"Beta", 2}, {"Shut", 1}}));
    ASSERT_EQ(script->dialogs().size(), 1u);
    EXPECT_EQ(script->dialogs()[0].text, "Copy Note");
    EXPECT_EQ(selectedInList(), "Desktop");
    EXPECT_EQ(shell.contents(shell.desktop()).size(), before + 1);
}

/* A move leaves the object and its own folders out; a folder that refuses
** sounds the alarm and the dialog stays; a letter jumps to a folder. */
TEST_F(TargetTest, MoveAsksEachPickOfTheTarget) {
    WPObject *a = make("WPFolder", "TITLE=Alpha");
    make("WPFolder", "TITLE=Beta", a);
    WPObject *shut = make("WPFolder", "TITLE=Shut");
    setStyle(shut, OBJSTYLE_NODROP);
    WPObject *target = make("WPFolder", "TITLE=Tray");
    script->type("s").press(pm::Key::Enter);   /* Shut: refused */
    script->then([&](HWND) { EXPECT_EQ(script->alarms().size(), 1u); });
    script->type("t").press(pm::Key::Enter);   /* Tray */
    EXPECT_TRUE(shell.selectMenuItem(a, WPMENUID_MOVE));
    EXPECT_EQ(listed(), (std::vector<std::pair<std::string, int>>{{"Desktop", 0}, {"Shut", 1}, {"Tray", 1}}));
    EXPECT_EQ(folderOf(a), target);
    EXPECT_EQ(script->alarms().size(), 1u);
}

TEST_F(TargetTest, ShadowGoesIntoTheFolderPickedAndCancelChangesNothing) {
    WPObject *note = make("WPObject", "TITLE=Note");
    WPObject *tray = make("WPFolder", "TITLE=Tray");
    script->press(pm::Key::Escape);
    EXPECT_FALSE(shell.selectMenuItem(note, WPMENUID_SHADOW));
    EXPECT_TRUE(shell.contents(tray).empty());
    script->press(pm::Key::End).press(pm::Key::Enter);
    EXPECT_TRUE(shell.selectMenuItem(note, WPMENUID_SHADOW));
    ASSERT_EQ(shell.contents(tray).size(), 1u);
    EXPECT_EQ(shell.linkOf(shell.contents(tray)[0]), note);
}

/* ---- Delete asks first ---- */

TEST_F(MenuTest, DeleteAsksNamingHowManyObjectsGoAndNoIsTheDefault) {
    struct Case {
        const char *name;
        std::vector<pm::Input> keys;
        bool deleted;
    };
    auto key = [](pm::Key k) { return pm::Input::of(k); };
    const Case cases[] = {
        {"Enter on the default", {key(pm::Key::Enter)}, false},
        {"Escape", {key(pm::Key::Escape)}, false},
        {"closed", {key(pm::Key::Close)}, false},
        {"end of input", {}, false},
        {"n", {pm::Input::character("n")}, false},
        {"y", {pm::Input::character("y")}, true},
        {"Tab, then Enter", {key(pm::Key::Tab), key(pm::Key::Enter)}, true},
        {"Left, then Space", {key(pm::Key::Left), key(pm::Key::Space)}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WPObject *box = make("WPFolder", "TITLE=Box");
        make("WPObject", "TITLE=One", box);
        WPObject *inner = make("WPFolder", "TITLE=Inner", box);
        make("WPObject", "TITLE=Two", inner);
        ULONG handle = handleOf(box);
        size_t boxes = script->messageBoxes().size();
        for (const pm::Input &in : c.keys) script->input(in);
        shell.selectMenuItem(box, WPMENUID_DELETE);
        ASSERT_EQ(script->messageBoxes().size(), boxes + 1);
        const pm::MessageBoxView asked = script->messageBoxes().back();
        EXPECT_EQ(asked.text, "Delete the folder Box? It holds 3 objects.");
        EXPECT_EQ(asked.style & 0xFu, ULONG(MB_YESNO));
        EXPECT_EQ(shell.byHandle(handle) == nullptr, c.deleted);
        EXPECT_EQ(script->pending(), 0u);
        if (!c.deleted) shell.remove(box);
    }
}

/* A tree that would be refused is named without a question; a script's
** delete (no confirmation) asks nothing. */
TEST_F(MenuTest, ARefusedDeleteIsNamedAndAScriptsDeleteAsksNothing) {
    WPObject *box = make("WPFolder", "TITLE=Box");
    WPObject *kept = make("WPObject", "TITLE=Kept", box);
    setStyle(kept, OBJSTYLE_NODELETE);
    script->press(pm::Key::Enter);
    EXPECT_FALSE(shell.selectMenuItem(box, WPMENUID_DELETE));
    ASSERT_EQ(script->messageBoxes().size(), 1u);
    EXPECT_EQ(script->messageBoxes()[0].text, "Box cannot be deleted: Kept in it cannot be deleted: its style forbids it");
    EXPECT_EQ(script->messageBoxes()[0].style & 0xFu, ULONG(MB_OK));
    EXPECT_NE(shell.byHandle(handleOf(box)), nullptr);

    WPObject *note = make("WPObject", "TITLE=Note");
    ULONG handle = handleOf(note);
    EXPECT_TRUE(shell.remove(note));
    EXPECT_EQ(shell.byHandle(handle), nullptr);
    EXPECT_EQ(script->messageBoxes().size(), 1u);
}

/* ---- New folder, Create another ---- */

TEST_F(MenuTest, NewFolderAsksForATitleAndMakesTheFolderInside) {
    WPObject *box = make("WPFolder", "TITLE=Box");
    script->then([](HWND dlg) {
        pm::WindowView v = pm::viewOf(dlg);
        EXPECT_EQ(v.text, "New folder");
        const pm::WindowView *field = pm::findById(v, 61);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text, "New folder");
        EXPECT_TRUE(field->focused);
        EXPECT_EQ(field->selStart, 0u);   /* all of it selected: typing replaces it */
        EXPECT_EQ(field->selEnd, 10u);
        /* In the middle of the desktop (640 x 400 here), its title bar above it. */
        EXPECT_EQ(v.x, (640 - v.cx) / 2);
        EXPECT_EQ(v.y, (400 - v.cy - pm::kTitleBarHeight) / 2);
    });
    script->type("Inbox\n");
    EXPECT_TRUE(shell.selectMenuItem(box, WPMENUID_NEWFOLDER));
    ASSERT_EQ(shell.contents(box).size(), 1u);
    WPObject *made = shell.contents(box)[0];
    EXPECT_EQ(titleOf(made), "Inbox");
    EXPECT_TRUE(SOM_RESOLVE(SOMObject, somIsA, made)(made, WPFolderClassData.classObject));

    /* Cancelled, or with an empty title (refused with the alarm), nothing. */
    script->press(pm::Key::Escape);
    EXPECT_FALSE(shell.selectMenuItem(box, WPMENUID_NEWFOLDER));
    script->input(pm::Input::character("a")).press(pm::Key::Backspace).press(pm::Key::Enter).press(pm::Key::Escape);
    EXPECT_FALSE(shell.selectMenuItem(box, WPMENUID_NEWFOLDER));
    EXPECT_EQ(shell.contents(box).size(), 1u);
    EXPECT_EQ(script->alarms().size(), 1u);
}

TEST_F(MenuTest, CreateAnotherMakesTheSameClassBesideItProposingTheTitle) {
    WPObject *box = make("WPFolder", "TITLE=Box");
    WPObject *latch = make("Latch", "TITLE=Gate", box);
    script->then([](HWND dlg) { EXPECT_EQ(pm::findById(pm::viewOf(dlg), 61)->text, "Gate"); });
    script->press(pm::Key::End).type(" 2\n");
    EXPECT_TRUE(shell.selectMenuItem(latch, WPMENUID_CREATEANOTHER));
    ASSERT_EQ(shell.contents(box).size(), 2u);
    WPObject *made = shell.contents(box)[1];
    EXPECT_EQ(titleOf(made), "Gate 2");
    EXPECT_TRUE(SOM_RESOLVE(SOMObject, somIsA, made)(made, LatchClassData.classObject));
}

} // namespace
