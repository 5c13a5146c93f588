/*
** ui_kivro_test.cpp: the Kivro class library as the shell loads it from
** its module: its pop-up menu item follows the lock state, "~Lock access"
** locks the folder, and its Settings notebook holds "Access" between the
** shell's "View" and "General", made from the module's own template;
** its prompt, which shows no word of the folder, runs for the folder
** however it is asked for.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <memory>
#include <string>

#include "pm/frontend.h"
#include "pm/front/scripted.h"
#include "pmwin.h"
#include "wps/host/shell.h"
#include "somcall.hpp"

namespace {

constexpr ULONG IDM_LOCK = 25859, IDM_UNLOCK = 25860;
constexpr ULONG ID_NEWPWD = 206;

bool holds(const std::vector<wps::PopupItem> &menu, const std::string &text) {
    return std::any_of(menu.begin(), menu.end(), [&](const auto &item) { return item.text == text; });
}

std::string titleOf(WPObject *obj) {
    return SOM_RESOLVE(WPObject, wpQueryTitle, obj)(obj);
}

class KivroShell : public ::testing::Test {
protected:
    void SetUp() override {
        pm::setFrontEnd(script);
        ASSERT_TRUE(shell.start());
        ASSERT_NE(shell.loadClass("Kivro", "kivro"), nullptr);
    }
    void TearDown() override {
        shell.shutdown();
        pm::setFrontEnd(nullptr);
    }

    std::shared_ptr<pm::ScriptedFrontEnd> script = std::make_shared<pm::ScriptedFrontEnd>();
    wps::Shell shell;
};

TEST_F(KivroShell, LockFromTheMenu) {
    WPObject *folder = shell.create("Kivro", "TITLE=Papers");
    ASSERT_NE(folder, nullptr);
    std::vector<wps::PopupItem> menu = shell.popupMenu(folder);
    EXPECT_TRUE(holds(menu, "~Lock access"));
    EXPECT_FALSE(holds(menu, "~Unlock access"));
    ASSERT_GT(menu.size(), wps::Shell::kClassMenuPosition);
    EXPECT_EQ(menu[wps::Shell::kClassMenuPosition].id, IDM_LOCK);

    HWND view = shell.open(folder);
    ASSERT_NE(view, NULLHANDLE);
    EXPECT_TRUE(shell.selectMenuItem(folder, IDM_LOCK));
    std::string title = titleOf(folder);
    EXPECT_TRUE(title.ends_with("\n<Private>")) << title;
    menu = shell.popupMenu(folder);
    EXPECT_TRUE(holds(menu, "~Unlock access"));
    EXPECT_FALSE(holds(menu, "~Lock access"));
    EXPECT_EQ(menu[wps::Shell::kClassMenuPosition].id, IDM_UNLOCK);
    /* Locking closed its view; the menu offers none of the operations the
    ** locked folder refuses. */
    EXPECT_FALSE(WinIsWindow(0, view));
    for (ULONG refused : {WPMENUID_MOVE, WPMENUID_COPY, WPMENUID_SHADOW, WPMENUID_DELETE})
        for (const wps::PopupItem &item : menu) EXPECT_NE(item.id, refused) << item.text;
    EXPECT_TRUE(script->dialogs().empty());   /* no password asked */
}

TEST_F(KivroShell, AccessPageBetweenViewAndGeneral) {
    WPObject *folder = shell.create("Kivro", "TITLE=Papers");
    ASSERT_NE(folder, nullptr);
    HWND view = shell.open(folder, OPEN_SETTINGS);
    ASSERT_NE(view, NULLHANDLE);
    EXPECT_EQ(shell.settingsTabs(view), (std::vector<std::string>{"View", "Access", "General"}));
    HWND page = shell.turnToPage(view, "Access");
    ASSERT_NE(page, NULLHANDLE);
    EXPECT_NE(WinWindowFromID(page, ID_NEWPWD), NULLHANDLE);
}

TEST_F(KivroShell, TheRightPasswordOpensTheViewWithTheFocus) {
    WPObject *other = shell.create("Kivro", "TITLE=Other");
    WPObject *folder = shell.create("Kivro", "TITLE=Papers");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(folder, nullptr);
    HWND before = shell.open(other);
    ASSERT_NE(before, NULLHANDLE);
    WinSetFocus(HWND_DESKTOP, before);
    ASSERT_TRUE(shell.selectMenuItem(folder, IDM_LOCK));

    /* The prompt gives the focus back to where it was when it ends; the
    ** view opened after it takes it from there. */
    script->type("tulipbed\n");
    HWND view = shell.open(folder);
    ASSERT_NE(view, NULLHANDLE);
    EXPECT_EQ(script->dialogs().size(), 1u);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), view);
}

/* Whoever asks (an open, as a command asks it; Settings; a menu's Open or
** Unlock), the prompt and its wrong-password box run for the folder, and a
** window made after them runs for nobody. */
TEST_F(KivroShell, EveryPromptRunsForItsFolderAndNothingAfterItDoes) {
    WPObject *folder = shell.create("Kivro", "TITLE=Papers");
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(shell.selectMenuItem(folder, IDM_LOCK));
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"open", [&] { shell.open(folder); }},
        {"Settings", [&] { shell.open(folder, OPEN_SETTINGS); }},
        {"the menu's Open", [&] { shell.selectMenuItem(folder, WPMENUID_OPEN); }},
        {"the menu's Unlock", [&] { shell.selectMenuItem(folder, IDM_UNLOCK); }},
    };
    for (const auto &[way, ask] : ways) {
        SCOPED_TRACE(way);
        script->press(pm::Key::Escape);
        ask();
        ASSERT_FALSE(script->dialogs().empty());
        EXPECT_EQ(script->dialogs().back().text, "Folder access");
        EXPECT_EQ(script->dialogs().back().subject, "For the folder Papers");
    }
    script->type("wrong\n").press(pm::Key::Enter);
    EXPECT_EQ(shell.open(folder), NULLHANDLE);
    ASSERT_EQ(script->messageBoxes().size(), 1u);
    EXPECT_EQ(script->messageBoxes().back().window.subject, "For the folder Papers");

    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Later", "Other", 0, MB_OK);
    EXPECT_EQ(script->messageBoxes().back().window.subject, "");
}

} // namespace
