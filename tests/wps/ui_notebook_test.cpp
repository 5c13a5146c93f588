/*
** ui_notebook_test.cpp: the Settings notebook: tab order from
** BKA_FIRST and BKA_LAST, pages made only when turned to and then once,
** keys reaching a page's controls, the shell's General page, a page that
** cannot be made, and deferred saves held back while the page runs.
*/
#include "uifix.h"

namespace {

using NotebookTest = UiTest;
using Tabs = std::vector<std::string>;

TEST_F(NotebookTest, TabOrder) {
    /* Latch: its first page before its parent's, "View" put in front
    ** after, its last page after the parent's. */
    HWND latch = shell.open(make("Latch"), OPEN_SETTINGS);
    ASSERT_NE(latch, NULLHANDLE);
    EXPECT_EQ(shell.settingsTabs(latch), (Tabs{"View", "Latch", "General", "Notes"}));
    EXPECT_EQ(shell.viewShows(latch), "View\nLatch\nGeneral\nNotes\n");
    EXPECT_EQ(shell.settingsTabs(shell.open(make("WPFolder"), OPEN_SETTINGS)), (Tabs{"View", "General"}));
    EXPECT_EQ(shell.settingsTabs(shell.open(make("WPObject"))), (Tabs{"General"}));
}

TEST_F(NotebookTest, APageIsMadeWhenFirstTurnedTo) {
    WPObject *obj = make("Latch");
    HWND view = shell.open(obj, OPEN_SETTINGS);
    EXPECT_EQ(shell.open(obj, OPEN_SETTINGS), view);   /* already open: no pages again */
    EXPECT_EQ(shell.settingsTabs(view).size(), 4u);
    EXPECT_EQ(latchData(obj)->pageInits, 0u);

    HWND page = shell.turnToPage(view, "Latch");
    ASSERT_NE(page, NULLHANDLE);
    EXPECT_EQ(latchData(obj)->pageInits, 1u);
    EXPECT_EQ(latchData(obj)->createParam, obj);
    EXPECT_NE(WinWindowFromID(page, ID_STICKY), NULLHANDLE);
    EXPECT_NE(shell.turnToPage(view, "General"), NULLHANDLE);
    EXPECT_EQ(shell.turnToPage(view, "Latch"), page);
    EXPECT_EQ(latchData(obj)->pageInits, 1u);
    EXPECT_EQ(shell.turnToPage(view, "Nowhere"), NULLHANDLE);

    /* Closing the view takes the pages with it. */
    EXPECT_TRUE(shell.close(obj));
    EXPECT_FALSE(WinIsWindow(0, page));
}

TEST_F(NotebookTest, KeysReachThePagesControls) {
    WPObject *obj = make("Latch");
    HWND view = shell.open(obj, OPEN_SETTINGS);
    script->type("oak").press(pm::Key::Tab).press(pm::Key::Space).press(pm::Key::Enter);
    script->press(pm::Key::Enter);   /* the page's message box */
    ASSERT_TRUE(shell.runPage(view, "Latch"));
    LatchData *d = latchData(obj);
    EXPECT_STREQ(d->word, "oak");
    EXPECT_EQ(d->sticky, 1u);
    EXPECT_EQ(d->applies, 1u);
    ASSERT_EQ(script->messageBoxes().size(), 1u);
    EXPECT_EQ(script->messageBoxes()[0].title, "Latch");
    EXPECT_EQ(script->pending(), 0u);
    EXPECT_TRUE(WinIsWindow(0, view));   /* the end of input leaves the view open */

    /* The notebook the front end saw: the tabs, the page on top. */
    ASSERT_EQ(script->dialogs().size(), 1u);
    const pm::WindowView frame = script->dialogs()[0];
    ASSERT_EQ(frame.children.size(), 1u);
    const auto &pages = frame.children[0].children;
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[1].tab, "Latch");
    EXPECT_TRUE(pages[1].topPage);
    EXPECT_EQ(pages[0].hwnd, NULLHANDLE);   /* "View" was never turned to */
}

TEST_F(NotebookTest, TheGeneralPageRenames) {
    WPObject *obj = make("WPFolder", "TITLE=Box");
    HWND view = shell.open(obj, OPEN_SETTINGS);
    for (int i = 0; i < 3; ++i) script->press(pm::Key::Backspace);
    script->type("Crate\n");
    ASSERT_TRUE(shell.runPage(view, "General"));
    EXPECT_EQ(titleOf(obj), "Crate");

    /* Refused by the style: told so, and the field shows the title again.
    ** Closing the window ends the input as its end does. */
    setStyle(obj, OBJSTYLE_NORENAME);
    script->type("s\n").press(pm::Key::Enter).close();
    ASSERT_TRUE(shell.runPage(view, "General"));
    EXPECT_EQ(titleOf(obj), "Crate");
    EXPECT_EQ(script->pending(), 0u);
    ASSERT_EQ(script->messageBoxes().size(), 1u);
    EXPECT_EQ(script->messageBoxes()[0].title, "Title not changed");
    char text[64];
    WinQueryDlgItemText(shell.turnToPage(view, "General"), 11, sizeof text, text);
    EXPECT_STREQ(text, "Crate");
}

TEST_F(NotebookTest, APageThatCannotBeMadeIsReported) {
    WPObject *obj = make("Latch");
    HWND view = shell.open(obj, OPEN_SETTINGS);
    EXPECT_EQ(shell.turnToPage(view, "Notes"), NULLHANDLE);
    EXPECT_FALSE(shell.runPage(view, "Notes"));
    EXPECT_EQ(script->dialogs().size(), 0u);

    /* The notebook shows why, on the page itself. */
    pm::WindowView seen = pm::viewOf(view);
    ASSERT_EQ(seen.children.size(), 1u);
    const pm::WindowView &notes = seen.children[0].children.at(3);
    EXPECT_TRUE(notes.topPage);
    EXPECT_EQ(notes.text, "This page cannot be shown.");
    /* The other pages still work. */
    EXPECT_NE(shell.turnToPage(view, "Latch"), NULLHANDLE);
}

TEST_F(NotebookTest, ADeferredSaveWaitsForTheDialogsEnd) {
    WPObject *obj = make("Latch");
    HWND view = shell.open(obj, OPEN_SETTINGS);
    size_t saves = home.saveCount();
    size_t duringDialog = 99, pendingDuring = 0;
    script->activate(DID_OK).press(pm::Key::Enter);
    script->then([&](HWND) {
        pendingDuring = shell.pendingSaves();
        duringDialog = shell.endOfEvent();
    });
    ASSERT_TRUE(shell.runPage(view, "Latch"));
    EXPECT_EQ(latchData(obj)->applies, 1u);
    EXPECT_EQ(pendingDuring, 1u);
    EXPECT_EQ(duringDialog, 0u);
    EXPECT_EQ(home.saveCount(), saves);
    EXPECT_EQ(shell.endOfEvent(), 1u);
    EXPECT_EQ(home.saveCount(), saves + 1);
}

} // namespace
