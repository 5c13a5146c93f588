/*
** ui_views_test.cpp: views as windows of the window system: a frame
** titled with the object's title, a folder view that lists its contents,
** and closing that removes each view's use item through the class.
*/
#include "uifix.h"

namespace {

using ViewsTest = UiTest;

std::string line(WPObject *obj, const char *title) {
    char handle[16];
    std::snprintf(handle, sizeof handle, "%08X", static_cast<unsigned>(handleOf(obj)));
    return std::string(handle) + " " + title + "\n";
}

TEST_F(ViewsTest, AFolderViewIsAFrameListingTheContents) {
    WPFolder *box = make("WPFolder", "TITLE=Letters");
    WPObject *a = make("WPObject", "TITLE=Anna", box);
    WPObject *b = make("WPFolder", "TITLE=Ben", box);
    HWND view = shell.open(box);
    ASSERT_NE(view, NULLHANDLE);
    EXPECT_TRUE(WinIsWindow(0, view));
    EXPECT_EQ(windowText(view), "Letters");
    EXPECT_EQ(shell.viewShows(view), line(a, "Anna") + line(b, "Ben"));

    /* Another view of it; what it shows follows the folder. */
    HWND details = shell.open(box, OPEN_DETAILS);
    ASSERT_NE(details, NULLHANDLE);
    EXPECT_NE(details, view);
    SOM_RESOLVE(WPObject, wpSetTitle, b)(b, "Ben\nand more");
    WPObject *c = make("WPObject", "TITLE=Cleo", box);
    EXPECT_EQ(shell.viewShows(details), line(a, "Anna") + line(b, "Ben and more") + line(c, "Cleo"));
    EXPECT_EQ(shell.viewShows(NULLHANDLE), "");   /* not a view */
}

TEST_F(ViewsTest, EachClosingRemovesItsUseItemThroughTheClass) {
    WPObject *latch = make("Latch");
    HWND contents = shell.open(latch);
    HWND details = shell.open(latch, OPEN_DETAILS);
    ASSERT_EQ(openViews(latch).size(), 2u);

    EXPECT_TRUE(shell.closeView(latch, contents));
    EXPECT_FALSE(WinIsWindow(0, contents));
    EXPECT_TRUE(WinIsWindow(0, details));
    EXPECT_EQ(latchData(latch)->removals, 1u);
    EXPECT_EQ(latchData(latch)->viewsLeft[0], 1u);

    EXPECT_TRUE(shell.closeView(latch, details));
    EXPECT_FALSE(WinIsWindow(0, details));
    EXPECT_EQ(latchData(latch)->viewsLeft[1], 0u);
    EXPECT_TRUE(openViews(latch).empty());
    EXPECT_FALSE(shell.closeView(latch, details));
}

} // namespace
