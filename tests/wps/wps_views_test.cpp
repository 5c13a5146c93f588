/*
** wps_views_test.cpp: open views as use items, their closing through
** wpDeleteFromObjUseList, and wpFindUseItem.
*/
#include <vector>

#include "shellfix.h"

namespace {

using ViewsTest = ShellTest;

// Opens and closes views on live objects and reads the outcome back from their use lists.
// openViews starts wpFindUseItem with null and hands each item found back in to get the next; the
// view's data lies directly behind the item's header, hence p + 1. It returns copies, so a result
// can still be read after a close has taken the items off the list. The last test sets a recording
// host in the shell's configuration to see which windows are asked for and closed.
std::vector<VIEWITEM> openViews(WPObject *obj) {
    std::vector<VIEWITEM> found;
    auto find = SOM_RESOLVE(WPObject, wpFindUseItem, obj);
    for (PUSEITEM p = find(obj, USAGE_OPENVIEW, nullptr); p != nullptr; p = find(obj, USAGE_OPENVIEW, p))
        found.push_back(*reinterpret_cast<PVIEWITEM>(p + 1));
    return found;
}

TEST_F(ViewsTest, TwoViewsCloseThroughTheUseList) {
    Vault *v = make("Vault");
    HWND contents = shell.open(v);   /* a folder's default view */
    HWND details = shell.open(v, OPEN_DETAILS);
    ASSERT_NE(contents, NULLHANDLE);
    ASSERT_NE(details, NULLHANDLE);
    EXPECT_NE(contents, details);
    EXPECT_EQ(shell.open(v, OPEN_CONTENTS), contents);   /* already open */

    std::vector<VIEWITEM> open = openViews(v);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].view, static_cast<ULONG>(OPEN_CONTENTS));
    EXPECT_EQ(open[0].handle, contents);
    EXPECT_EQ(open[1].view, static_cast<ULONG>(OPEN_DETAILS));
    EXPECT_EQ(open[1].handle, details);
    EXPECT_EQ(views.openCount(), 2u);

    /* Each removal is judged after its own item has left the list. */
    EXPECT_TRUE(shell.close(v));
    VaultData *d = vaultData(v);
    // Two open views leave 1 and then 0. Counting before the item had left the list would give 2
    // and 1.
    EXPECT_EQ(d->removals, 2u);
    EXPECT_EQ(d->viewsLeft[0], 1u);
    EXPECT_EQ(d->viewsLeft[1], 0u);
    EXPECT_TRUE(openViews(v).empty());
    EXPECT_EQ(views.openCount(), 0u);
}

TEST_F(ViewsTest, OneViewClosesAlone) {
    Vault *v = make("Vault");
    HWND contents = shell.open(v, OPEN_CONTENTS);
    HWND tree = shell.open(v, OPEN_TREE);
    EXPECT_TRUE(shell.closeView(v, contents));
    // The first close took the item off the list, so the same handle now names no open view and
    // the tree view stays untouched.
    EXPECT_FALSE(shell.closeView(v, contents));
    ASSERT_EQ(openViews(v).size(), 1u);
    EXPECT_EQ(openViews(v)[0].handle, tree);
    EXPECT_EQ(vaultData(v)->viewsLeft[0], 1u);
    /* A closed view opens anew. */
    EXPECT_NE(shell.open(v, OPEN_CONTENTS), NULLHANDLE);
    EXPECT_EQ(openViews(v).size(), 2u);
}

TEST_F(ViewsTest, FindUseItemWalksByType) {
    WPObject *obj = make("WPFolder");
    // The list links this very item, as find returning &memory shows. It lives on the stack, so it
    // must be off the list again before the test ends.
    USEITEM memory{USAGE_MEMORY, nullptr};
    auto add = SOM_RESOLVE(WPObject, wpAddToObjUseList, obj);
    auto find = SOM_RESOLVE(WPObject, wpFindUseItem, obj);
    EXPECT_EQ(find(obj, USAGE_OPENVIEW, nullptr), nullptr);
    EXPECT_TRUE(add(obj, &memory));
    // An item already on the list is refused, not linked a second time.
    EXPECT_FALSE(add(obj, &memory));
    shell.open(obj, OPEN_CONTENTS);
    PUSEITEM view = find(obj, USAGE_OPENVIEW, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(find(obj, USAGE_MEMORY, nullptr), &memory);
    EXPECT_EQ(find(obj, USAGE_MEMORY, &memory), nullptr);
    EXPECT_EQ(find(obj, USAGE_OPENVIEW, view), nullptr);
    USEITEM stranger{USAGE_MEMORY, nullptr};
    // The stranger has the right type but is not on the list. The search then finds nothing; it
    // does not start over from the front.
    EXPECT_EQ(find(obj, USAGE_MEMORY, &stranger), nullptr);

    /* Closing the views leaves the other items alone. */
    EXPECT_TRUE(shell.close(obj));
    EXPECT_EQ(find(obj, USAGE_OPENVIEW, nullptr), nullptr);
    EXPECT_EQ(find(obj, USAGE_MEMORY, nullptr), &memory);
    EXPECT_TRUE(SOM_RESOLVE(WPObject, wpDeleteFromObjUseList, obj)(obj, &memory));
    EXPECT_FALSE(SOM_RESOLVE(WPObject, wpDeleteFromObjUseList, obj)(obj, &memory));
}

TEST_F(ViewsTest, ViewsOfAPlainObject) {
    WPObject *obj = make("WPObject");
    // A plain object has no contents to show, so this view is refused and leaves no use item: the
    // one counted below is the Settings view.
    EXPECT_EQ(shell.open(obj, OPEN_CONTENTS), NULLHANDLE);
    EXPECT_NE(shell.open(obj), NULLHANDLE);   /* its Settings view */
    ASSERT_EQ(openViews(obj).size(), 1u);
    EXPECT_EQ(openViews(obj)[0].view, static_cast<ULONG>(OPEN_SETTINGS));
}

/* The window system opens the windows; shutdown closes them all. */
class RecordingHost : public wps::ViewHost {
public:
    // The title is recorded before the answer is chosen, so a refused tree view is recorded too.
    // It uses up no number: last rises from 100 only for windows that open, making the first 101.
    HWND openView(WPObject *, ULONG view, std::string_view title) override {
        titles.emplace_back(title);
        return view == OPEN_TREE ? NULLHANDLE : ++last;
    }
    void closeView(HWND hwnd) override { closed.push_back(hwnd); }
    std::vector<std::string> titles;
    std::vector<HWND> closed;
    HWND last = 100;
};

TEST(ViewHost, OpensAndClosesWindows) {
    // Declared before the shell, and so destroyed after it: the configuration holds only a plain
    // pointer to the host.
    RecordingHost host;
    wps::ShellConfig config;
    config.views = &host;
    wps::Shell shell;
    ASSERT_TRUE(shell.start(config));
    WPObject *obj = shell.create("WPFolder", "TITLE=Letters");
    EXPECT_EQ(shell.open(obj, OPEN_CONTENTS), 101u);
    EXPECT_EQ(shell.open(obj, OPEN_TREE), NULLHANDLE);   /* the host opened nothing */
    EXPECT_EQ(openViews(obj).size(), 1u);
    EXPECT_EQ(host.titles, (std::vector<std::string>{"Letters", "Letters"}));
    shell.shutdown();
    // The refused tree view never became a window, so 101 is the only handle to be closed.
    EXPECT_EQ(host.closed, std::vector<HWND>{101});
}

} // namespace
