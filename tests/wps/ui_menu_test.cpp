/*
** ui_menu_test.cpp: the pop-up menu: the shell's items, a class's items
** from its menu template at the position it is given, and the shell's
** commands as WPObject's wpMenuItemSelected carries them out.
*/
#include "uifix.h"

namespace {

using wps::PopupItem;
using MenuTest = UiTest;

const std::vector<std::string> kFolderMenu = {"~Open", "~Settings", "~Move...", "~Copy...",
                                              "Create ~shadow...", "~Delete..."};

TEST_F(MenuTest, PlainFolderHasTheShellsItems) {
    WPObject *folder = make("WPFolder");
    std::vector<PopupItem> menu = shell.popupMenu(folder);
    EXPECT_EQ(texts(menu), kFolderMenu);
    ASSERT_EQ(menu.size(), 6u);
    EXPECT_EQ(menu[0].id, ULONG(WPMENUID_OPEN));
    EXPECT_EQ(menu[1].id, ULONG(WPMENUID_PROPERTIES));
    EXPECT_EQ(menu[2].id, ULONG(WPMENUID_MOVE));
    EXPECT_EQ(menu[3].id, ULONG(WPMENUID_COPY));
    EXPECT_EQ(menu[5].id, ULONG(WPMENUID_DELETE));
    for (const PopupItem &item : menu) EXPECT_TRUE(item.enabled) << item.text;
}

/* An operation the style forbids is not offered; the Settings stay,
** disabled. */
TEST_F(MenuTest, WhatTheStyleForbidsIsLeftOut) {
    struct Case {
        ULONG style;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {OBJSTYLE_NODELETE, {"~Open", "~Settings", "~Move...", "~Copy...", "Create ~shadow..."}},
        {OBJSTYLE_NOCOPY, {"~Open", "~Settings", "~Move...", "Create ~shadow...", "~Delete..."}},
        {OBJSTYLE_NOMOVE, {"~Open", "~Settings", "~Copy...", "Create ~shadow...", "~Delete..."}},
        {OBJSTYLE_NOLINK, {"~Open", "~Settings", "~Move...", "~Copy...", "~Delete..."}},
        {OBJSTYLE_NOMOVE | OBJSTYLE_NOCOPY | OBJSTYLE_NOLINK | OBJSTYLE_NODELETE, {"~Open", "~Settings"}},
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
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"~Open", "~Settings", "~Latch", "Latch ~info", "~Move...",
                                                       "~Copy...", "Create ~shadow...", "~Delete..."}));
    ASSERT_EQ(menu.size(), 8u);
    EXPECT_EQ(menu[wps::Shell::kClassMenuPosition].id, IDM_LATCH);
    EXPECT_EQ(menu[3].id, IDM_LATCHINFO);
}

TEST_F(MenuTest, InsertingTemplatesAndSubmenus) {
    WPObject *folder = make("WPFolder");
    HWND menu = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0,
                                nullptr, nullptr);
    auto insert = WP_CALL(WPObject, wpInsertPopupMenuItems, folder);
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

    size_t before = shell.contents(shell.desktop()).size();
    EXPECT_TRUE(shell.selectMenuItem(latch, WPMENUID_COPY));
    EXPECT_TRUE(shell.selectMenuItem(latch, WPMENUID_SHADOW));
    EXPECT_EQ(shell.contents(shell.desktop()).size(), before + 2);

    ULONG handle = handleOf(latch);
    setStyle(latch, OBJSTYLE_NODELETE);
    EXPECT_FALSE(shell.selectMenuItem(latch, WPMENUID_DELETE));
    EXPECT_EQ(shell.byHandle(handle), latch);
    WP_CALL(WPObject, wpSetStyle, latch)(latch, 0);
    EXPECT_TRUE(shell.selectMenuItem(latch, WPMENUID_DELETE));
    EXPECT_EQ(shell.byHandle(handle), nullptr);
}

} // namespace
