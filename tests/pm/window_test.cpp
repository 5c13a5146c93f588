// window_test.cpp: windows outside dialogs: the table, texts, words,
// relations, menus, notebooks and pointers.
#include "fixtures.h"
#include "pm/pointer.h"

#include <cstring>
#include <thread>

using namespace pmtest;

namespace {

// Makes the parent the owner as well, which the QW_OWNER check below relies on. Position and size
// are the same for every field, since these tests look only at the window table and not at layout.
HWND entry(HWND parent, ULONG id, ULONG style = WS_VISIBLE | WS_TABSTOP) {
    return WinCreateWindow(parent, WC_ENTRYFIELD, "", style, 0, 0, 10, 8, parent, HWND_TOP, id, nullptr, nullptr);
}

}  // namespace

TEST(Windows, HandlesAreThirtyTwoBitAndTheDesktopIsOne) {
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "F", 0, 0, 0, 100, 100, NULLHANDLE, HWND_TOP, 9, nullptr, nullptr);
    ASSERT_NE(frame, NULLHANDLE);
    // Real windows get handles above the reserved constants, so a created window cannot be
    // mistaken for HWND_DESKTOP or HWND_OBJECT.
    EXPECT_GT(frame, HWND_OBJECT);
    EXPECT_TRUE(WinIsWindow(0, HWND_DESKTOP));
    EXPECT_EQ(WinQueryWindow(frame, QW_PARENT), HWND_DESKTOP);
    EXPECT_EQ(WinWindowFromID(HWND_DESKTOP, 9), frame);
    EXPECT_TRUE(WinDestroyWindow(frame));
    EXPECT_FALSE(WinIsWindow(0, frame));
    // A handle is good for one destruction: the second call reports failure instead of acting on a
    // dead window. The desktop refuses to be destroyed at all.
    EXPECT_FALSE(WinDestroyWindow(frame));
    EXPECT_FALSE(WinDestroyWindow(HWND_DESKTOP));
}

TEST(Windows, ChildrenKeepCreationOrderAndGoWithTheirParent) {
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
    HWND a = entry(frame, 10), b = entry(frame, 11), c = entry(frame, 12);
    // Every field was created with HWND_TOP, yet the first one made stays at the top and the last
    // at the bottom. The order of creation is also the order in which siblings are walked.
    EXPECT_EQ(WinQueryWindow(frame, QW_TOP), a);
    EXPECT_EQ(WinQueryWindow(a, QW_NEXT), b);
    EXPECT_EQ(WinQueryWindow(c, QW_PREV), b);
    EXPECT_EQ(WinQueryWindow(frame, QW_BOTTOM), c);
    EXPECT_EQ(WinQueryWindow(b, QW_OWNER), frame);
    EXPECT_EQ(WinWindowFromID(frame, 11), b);
    EXPECT_EQ(WinWindowFromID(frame, 99), NULLHANDLE);
    // The focus is put on a child first, to show that destroying the parent also clears a focus
    // that lay inside it, leaving no stale handle behind.
    WinSetFocus(HWND_DESKTOP, b);
    WinDestroyWindow(frame);
    for (HWND h : {a, b, c}) EXPECT_FALSE(WinIsWindow(0, h));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);
}

TEST(Windows, WindowWordsKeepAFullPointerApartFromTheLong) {
    HWND w = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
    // The value has bits set above the low 32, so storing it in a 32-bit word would change it. It
    // is only compared, never dereferenced.
    void *high = reinterpret_cast<void *>(uintptr_t{0x7FEDCBA987654320});
    EXPECT_TRUE(WinSetWindowPtr(w, QWL_USER, high));
    // The same index names two separate slots, one for a pointer and one for a ULONG. Writing the
    // ULONG second shows that it does not overwrite half of the pointer.
    EXPECT_TRUE(WinSetWindowULong(w, QWL_USER, 0xDEADBEEF));
    EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), high);
    EXPECT_EQ(WinQueryWindowULong(w, QWL_USER), 0xDEADBEEFu);
    // Failures are reported by return value: an index that holds no pointer word is refused, a
    // null window reads as a null pointer, and a handle with no window cannot be written.
    EXPECT_FALSE(WinSetWindowPtr(w, 8, high));
    EXPECT_EQ(WinQueryWindowPtr(NULLHANDLE, QWL_USER), nullptr);
    EXPECT_FALSE(WinSetWindowULong(0x7FFFFFF0, QWL_USER, 1));
    WinDestroyWindow(w);
}

TEST(Windows, TextCopiesAreBoundedByTheBuffer) {
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
    HWND s = WinCreateWindow(frame, WC_STATIC, "abcdef", WS_VISIBLE | SS_TEXT, 0, 0, 1, 1, frame, HWND_TOP, 5,
                             nullptr, nullptr);
    char buf[8];
    // The filler makes a write past the given length visible. With length 4 the copy is abc and
    // its terminator in bytes 0 to 3, so byte 4 must still be X.
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(WinQueryDlgItemText(frame, 5, 4, buf), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'X');   // nothing written past the buffer
    // The length counts the terminator and the result does not: length 1 leaves room only for the
    // terminator, giving an empty string and 0. Length 0 also returns 0, and the full buffer gives
    // all 6 characters.
    EXPECT_EQ(WinQueryDlgItemText(frame, 5, 1, buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(WinQueryDlgItemText(frame, 5, 0, buf), 0u);
    EXPECT_EQ(WinQueryDlgItemText(frame, 5, sizeof buf, buf), 6u);
    EXPECT_TRUE(WinSetDlgItemText(frame, 5, "xy"));
    EXPECT_EQ(WinQueryWindowText(s, sizeof buf, buf), 2u);
    EXPECT_FALSE(WinSetDlgItemText(frame, 77, "z"));
    EXPECT_EQ(WinQueryDlgItemText(frame, 77, sizeof buf, buf), 0u);

    // An entry field holds at most its limit, however the text arrives.
    HWND e = entry(frame, 6);
    // Forty characters are set directly, without typing, and 32 are kept, the limit of a field
    // made without any special setup.
    WinSetWindowText(e, std::string(40, 'q').c_str());
    char big[64];
    EXPECT_EQ(WinQueryWindowText(e, sizeof big, big), 32u);
    WinDestroyWindow(frame);
}

TEST(Windows, StyleEnabledAndVisibleState) {
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
    HWND e = entry(frame, 6);
    EXPECT_TRUE(WinIsWindowEnabled(e));
    EXPECT_TRUE(WinEnableWindow(e, FALSE));
    EXPECT_FALSE(WinIsWindowEnabled(e));
    // The enabled state and the WS_DISABLED style bit must agree, because code may read either
    // one.
    EXPECT_TRUE(WinQueryWindowULong(e, QWL_STYLE) & WS_DISABLED);
    WinEnableWindow(e, TRUE);
    EXPECT_TRUE(WinIsWindowEnabled(e));
    // The field has WS_VISIBLE itself, but visibility depends on the parents too. Showing the
    // frame is enough to make the field visible without touching it.
    EXPECT_FALSE(WinIsWindowVisible(e));   // the frame is not visible
    WinShowWindow(frame, TRUE);
    EXPECT_TRUE(WinIsWindowVisible(e));
    EXPECT_FALSE(WinEnableWindow(NULLHANDLE, TRUE));
    WinDestroyWindow(frame);
}

TEST(Windows, RegisteredClassesGetTheirMessages) {
    // Static because the procedure may not capture; it records every message in the order of
    // arrival.
    static std::vector<ULONG> msgs;
    auto proc = [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
        msgs.push_back(m);
        if (m == WM_USER) return MRFROMLONG(LONGFROMMP(a) + LONGFROMMP(b));
        return WinDefWindowProc(h, m, a, b);
    };
    ASSERT_TRUE(WinRegisterClass(0, "Counter", proc, 0, 0));
    HWND h = WinCreateWindow(HWND_DESKTOP, "Counter", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 3, nullptr, nullptr);
    ASSERT_NE(h, NULLHANDLE);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(h, WM_USER, MPFROMLONG(2), MPFROMLONG(3))), 5u);
    WinDestroyWindow(h);
    // The exact list matters: creation, one sent message and destruction bring one message each,
    // with nothing extra between them. WM_CREATE reaches the procedure before WinCreateWindow
    // returns.
    EXPECT_EQ(msgs, (std::vector<ULONG>{WM_CREATE, WM_USER, WM_DESTROY}));
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 3, nullptr, nullptr),
              NULLHANDLE);
    // Sending to a handle that has no window returns a null result instead of failing.
    EXPECT_EQ(WinSendMsg(0x7FFFFFF0, WM_USER, MPVOID, MPVOID), nullptr);
}

// Eight threads each create, fill, read back and destroy 200 fields under one shared frame, 1600
// in all, so they compete for the handle table and for the frame's list of children. Each thread
// touches only its own fields, so every value read must be the one it just wrote.
TEST(Windows, TheTableTakesManyThreadsAtOnce) {
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([frame, t] {
            for (int i = 0; i < 200; ++i) {
                HWND e = entry(frame, static_cast<ULONG>(1000 + t));
                std::string text = std::to_string(t) + ":" + std::to_string(i);
                WinSetWindowText(e, text.c_str());
                // Shifting by 40 keeps the value above 32 bits, and t + 1 makes it different for
                // each thread and never null, so a mix-up between windows would show.
                WinSetWindowPtr(e, QWL_USER, reinterpret_cast<void *>(uintptr_t(t + 1) << 40));
                EXPECT_EQ(WinQueryWindowPtr(e, QWL_USER), reinterpret_cast<void *>(uintptr_t(t + 1) << 40));
                char buf[32];
                WinQueryWindowText(e, sizeof buf, buf);
                EXPECT_EQ(text, buf);
                EXPECT_TRUE(WinDestroyWindow(e));
            }
        });
    for (auto &th : threads) th.join();
    // Checked only after all threads are joined: every field was destroyed by its maker, so the
    // frame has no child left.
    EXPECT_EQ(WinQueryWindow(frame, QW_TOP), NULLHANDLE);
    WinDestroyWindow(frame);
}

TEST(Menus, LoadedFromATemplateAndEditedByItem) {
    auto table = std::make_shared<pm::TemplateTable>();
    res::MenuTemplate lock;
    lock.items.push_back(res::MenuItem{MIS_TEXT, 0, 25859, "~Lock access", {}});
    table->add(kModule, 25857, lock);
    pm::setTemplateSource(table);

    HWND loaded = WinLoadMenu(HWND_DESKTOP, kModule, 25857);
    ASSERT_NE(loaded, NULLHANDLE);
    EXPECT_EQ(WinLoadMenu(HWND_DESKTOP, kModule, 25858), NULLHANDLE);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(loaded, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 1);
    MENUITEM mi{};
    ASSERT_TRUE(WinSendMsg(loaded, MM_QUERYITEM, MPFROM2SHORT(25859, FALSE), MPFROMP(&mi)));
    char text[64];
    // The length returned is 12, which counts the tilde but not the terminator.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(loaded, MM_QUERYITEMTEXT, MPFROM2SHORT(25859, sizeof text), MPFROMP(text))), 12);
    EXPECT_STREQ(text, "~Lock access");

    // Into a pop-up menu at a position, as the shell inserts a class's items.
    HWND popup = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    MENUITEM open{MIT_END, MIS_TEXT, 0, 1, 0, 0};
    MENUITEM del{MIT_END, MIS_TEXT, 0, 8, 0, 0};
    WinSendMsg(popup, MM_INSERTITEM, MPFROMP(&open), MPFROMP("~Open"));
    WinSendMsg(popup, MM_INSERTITEM, MPFROMP(&del), MPFROMP("~Delete"));
    // The item queried from the loaded menu is reused as it is, with only its position changed.
    // Inserting at 1 puts it between Open and Delete, so positions 0 to 2 hold ids 1, 25859 and 8,
    // and position 3 is past the end.
    mi.iPosition = 1;
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(popup, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text))), 1);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(popup, MM_ITEMIDFROMPOSITION, MPFROMSHORT(1), MPVOID)), 25859);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(popup, MM_ITEMIDFROMPOSITION, MPFROMSHORT(2), MPVOID)), 8);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(popup, MM_ITEMIDFROMPOSITION, MPFROMSHORT(3), MPVOID)), USHORT(MIT_ERROR));
    // The first MIA_DISABLED is the mask of bits to change and the second their new value; the
    // query then reads back through the same mask.
    WinSendMsg(popup, MM_SETITEMATTR, MPFROM2SHORT(8, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(popup, MM_QUERYITEMATTR, MPFROM2SHORT(8, TRUE), MPFROMSHORT(MIA_DISABLED))),
              MIA_DISABLED);
    // Deleting returns how many items remain, here 2 of 3.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(popup, MM_DELETEITEM, MPFROM2SHORT(1, TRUE), MPVOID)), 2);
    WinDestroyWindow(popup);
    WinDestroyWindow(loaded);
    pm::setTemplateSource(nullptr);
}

class NotebookTest : public WindowSystemTest {};

TEST_F(NotebookTest, PagesTurnAndOnlyTheTopPageTakesKeys) {
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Settings", 0, 0, 0, 300, 200, 0, HWND_TOP, 1, nullptr,
                                 nullptr);
    HWND nb = WinCreateWindow(frame, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 300, 200, frame, HWND_TOP, 2, nullptr,
                              nullptr);
    HWND access = WinLoadDlg(nb, nb, pageProc, kModule, IDD_ACCESSPAGE, nullptr);
    HWND prompt = WinLoadDlg(nb, nb, promptProc, kModule, IDD_PASSWORD, nullptr);
    ASSERT_TRUE(access && prompt);
    ULONG p1 = LONGFROMMR(WinSendMsg(nb, BKM_INSERTPAGE, MPVOID, MPFROM2SHORT(BKA_MAJOR, BKA_LAST)));
    // Inserted with BKA_FIRST, so the second page made comes first in the book: the order is p2,
    // then p1. The page ids stay tied to their pages, not to positions.
    ULONG p2 = LONGFROMMR(WinSendMsg(nb, BKM_INSERTPAGE, MPVOID, MPFROM2SHORT(BKA_MAJOR, BKA_FIRST)));
    WinSendMsg(nb, BKM_SETPAGEWINDOWHWND, MPFROMLONG(p1), MPFROMHWND(access));
    WinSendMsg(nb, BKM_SETPAGEWINDOWHWND, MPFROMLONG(p2), MPFROMHWND(prompt));
    WinSendMsg(nb, BKM_SETTABTEXT, MPFROMLONG(p1), MPFROMP("Access"));
    WinSendMsg(nb, BKM_SETTABTEXT, MPFROMLONG(p2), MPFROMP("General"));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGECOUNT, MPVOID, MPVOID)), 2u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, MPVOID, MPFROM2SHORT(BKA_FIRST, 0))), p2);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, MPFROMLONG(p2), MPFROM2SHORT(BKA_NEXT, 0))), p1);
    EXPECT_EQ(HWNDFROMMP(WinSendMsg(nb, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(p1), MPVOID)), access);
    WinSendMsg(nb, BKM_TURNTOPAGE, MPFROMLONG(p1), MPVOID);

    // On the Access page: Tab stays among its controls; Escape leaves it
    // open; pointing at the other page's window turns to it.
    expectFocus(ID_NEWPWD, "first tab stop of the top page");
    // BackTab from the first tab stop wraps to the last one on the same page, although the other
    // page's controls exist under the same notebook.
    script->type("pw").press(pm::Key::Escape).press(pm::Key::BackTab);
    expectFocus(DID_OK, "wraps within the visible page");
    script->then([&](HWND) { WinSendMsg(nb, BKM_TURNTOPAGE, MPFROMLONG(p2), MPVOID); });
    expectFocus(ID_PASSWORD, "the new page's focus");
    script->close();
    EXPECT_EQ(WinProcessDlg(frame), 0u);   // a plain frame ends its loop when closed

    char buf[40];
    EXPECT_EQ(WinQueryDlgItemText(access, ID_NEWPWD, sizeof buf, buf), 2u);
    // The one command comes from Escape, as DID_CANCEL. It did not close the page, since the
    // script went on to use it.
    ASSERT_EQ(seenOf(WM_COMMAND).size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(seenOf(WM_COMMAND)[0].mp1), DID_CANCEL);
    auto view = script->dialogs().at(0);
    // The frame shows one child, the notebook, and the pages lie below it in book order. Access is
    // therefore at index 1, and it is the top page in this first recorded view.
    ASSERT_EQ(view.children.size(), 1u);
    const auto &pages = view.children[0].children;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].tab, "General");
    EXPECT_TRUE(pages[1].topPage);
    EXPECT_TRUE(WinDestroyWindow(frame));
    EXPECT_FALSE(WinIsWindow(0, access));
}

TEST(Pointers, EachLoadIsANewHandleUntilDestroyed) {
    auto table = std::make_shared<pm::TemplateTable>();
    res::Pointer icon;
    icon.images.resize(2);
    icon.images[0].cx = icon.images[0].cy = 32;
    table->add(kModule, 300, icon);
    pm::setTemplateSource(table);

    HPOINTER a = WinLoadPointer(HWND_DESKTOP, kModule, 300);
    // Loading the same resource twice gives two handles with separate lives. Destroying a leaves b
    // alive, so every load needs a destroy of its own.
    HPOINTER b = WinLoadPointer(HWND_DESKTOP, kModule, 300);
    ASSERT_NE(a, NULLHANDLE);
    ASSERT_NE(b, NULLHANDLE);
    EXPECT_NE(a, b);
    EXPECT_TRUE(pm::pointerAlive(a));
    EXPECT_EQ(pm::pointerImages(b)->images.size(), 2u);
    EXPECT_TRUE(WinDestroyPointer(a));
    EXPECT_FALSE(pm::pointerAlive(a));
    EXPECT_TRUE(pm::pointerAlive(b));
    // A dead handle and a null one are both refused, so a repeated destroy reports failure and
    // does not affect b.
    EXPECT_FALSE(WinDestroyPointer(a));
    EXPECT_FALSE(WinDestroyPointer(NULLHANDLE));
    EXPECT_TRUE(WinDestroyPointer(b));

    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, kModule, 301), NULLHANDLE);
    // The table is keyed by module as well as id: 300 exists only under kModule, so asking with no
    // module finds nothing.
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 300), NULLHANDLE);
    pm::setTemplateSource(nullptr);
}
