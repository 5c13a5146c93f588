// The password prompt and the shell behaviour around it, as a person uses
// the folder: opening a locked folder, the unlock and lock commands, the
// pop-up menu, drags, and "Always locked" when views close.
#include "kivro_fixture.h"

#include <cstring>

#include "lockup.h"
#include "pm/resources.h"
#include "prf.h"
#include "prf/lockup_writer.h"
#include "res/kivrores.h"

namespace {

using pm::Key;

// Says only that such a box appeared, not how often; tests that care about the number also check
// the size of the list.
bool boxShown(const pm::ScriptedFrontEnd &p, const char *title, const char *text)
{
    for (const auto &b : p.messageBoxes())
        if (b.title == title && b.text == text)
            return true;
    return false;
}

}  // namespace

class PromptTest : public KivroTest {
protected:
    // Ending the event writes out the saves that creating and locking have queued, so a test can
    // expect none pending afterwards. The stored text is noted for expectStoredTextBack, and a
    // second call replaces it with that of the newer folder.
    WPObject *locked(const char *setup = "")
    {
        WPObject *f = folder("Letters", setup);
        kivro.lock(f);
        shell.endOfEvent();
        stored = kivro.info(f).szPassword;
        return f;
    }
    // During a prompt the form made from the typed text occupies the record's own password field.
    // Whatever the outcome, the stored text has to be back there when ask returns.
    void expectStoredTextBack(WPObject *f) { EXPECT_EQ(std::string(kivro.info(f).szPassword), stored); }

    std::string stored;
};

TEST_F(PromptTest, RightPasswordInAnyCaseUnlocks)
{
    for (const char *typed : {"tulipbed\n", "TULIPBED\n", "TulipBed\n"}) {
        WPObject *f = locked();
        person->type(typed);
        EXPECT_TRUE(kivro.ask(f)) << typed;
        EXPECT_EQ(kivro.info(f).fLocked, 0u);
        // A locked folder's title carries a second line, "\n<Private>"; unlocking must take it off
        // again.
        EXPECT_EQ(titleOf(f), "Letters");
        expectStoredTextBack(f);
    }
    EXPECT_TRUE(person->messageBoxes().empty());
    ASSERT_FALSE(person->dialogs().empty());
    EXPECT_EQ(person->dialogs()[0].text, "Folder access");
}

TEST_F(PromptTest, WrongPasswordShowsTheMessageOnceThenTheRightOneOpens)
{
    WPObject *f = locked();
    // "tulip" is the beginning of the right password, so a comparison that stopped at the shorter
    // text would wrongly open. The extra Enter closes the message box.
    person->type("tulip\n").press(Key::Enter);
    EXPECT_FALSE(kivro.ask(f));
    // Fatal, because the first box is indexed below.
    ASSERT_EQ(person->messageBoxes().size(), 1u);
    EXPECT_TRUE(boxShown(*person, "Wrong password !", "Folder locked"));
    EXPECT_EQ(person->messageBoxes()[0].style, ULONG(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(kivro.info(f).fLocked, 1u);
    expectStoredTextBack(f);

    person->type("tulipbed\n");
    EXPECT_TRUE(kivro.ask(f));
    EXPECT_EQ(person->messageBoxes().size(), 1u);
}

TEST_F(PromptTest, EmptyTextIsAWrongPassword)
{
    WPObject *f = locked();
    // One Enter submits the empty field, the other closes the message. Empty input counts as an
    // attempt and gets the message, unlike a cancelled prompt.
    person->press(Key::Enter).press(Key::Enter);
    EXPECT_FALSE(kivro.ask(f));
    EXPECT_EQ(person->messageBoxes().size(), 1u);
    expectStoredTextBack(f);
}

TEST_F(PromptTest, CancelEscapeAndClosingSayNothingAndTouchNothing)
{
    WPObject *f = locked();
    for (int way = 0; way < 4; way++) {
        // The right password is typed in all four ways, so only the lack of an OK can keep the
        // folder locked.
        person->type("tulipbed");
        if (way == 0)
            person->press(Key::Escape);
        else if (way == 1)
            person->close();
        else if (way == 2)
            person->activate(DID_CANCEL);
        // way 3: the input simply ends
        size_t saves = home.saveCount();
        EXPECT_FALSE(kivro.ask(f)) << way;
        EXPECT_EQ(kivro.info(f).fLocked, 1u);
        expectStoredTextBack(f);
        // locked() has already flushed its own saves; anything pending here would come from the
        // prompt.
        EXPECT_EQ(shell.pendingSaves(), 0u);
        EXPECT_EQ(home.saveCount(), saves);
    }
    EXPECT_TRUE(person->messageBoxes().empty());
}

TEST_F(PromptTest, ADialogThatCannotBeCreatedRefuses)
{
    WPObject *f = locked();
    // An empty table leaves the prompt without a template, so creating the dialog fails. The
    // previous source is put back before the checks because it is shared with whatever runs next.
    auto before = pm::setTemplateSource(std::make_shared<pm::TemplateTable>());
    EXPECT_FALSE(kivro.ask(f));
    pm::setTemplateSource(before);
    EXPECT_EQ(kivro.info(f).fLocked, 1u);
    EXPECT_TRUE(person->dialogs().empty());
    EXPECT_TRUE(person->messageBoxes().empty());
}

TEST_F(PromptTest, TheCandidateNeverReachesTheSavedState)
{
    WPObject *f = locked();
    person->type("wrong\n").press(Key::Enter);
    EXPECT_FALSE(kivro.ask(f));
    shell.endOfEvent();
    // Item 1 of the saved state is the password text. Should a save be taken while the typed form
    // is still in the field, the folder would wake up with the wrong password.
    EXPECT_EQ(saved(f, 1)->text, stored);
}

TEST_F(PromptTest, DesktopPasswordInsteadOfTheOwnAndBack)
{
    ASSERT_EQ(prf::writeLockupPassword("harbour"), prf::LockupResult::Written);
    WPObject *f = locked();
    // setInfo takes a whole record, so the change starts from the current one and leaves the other
    // fields as they were.
    KivroInfo info = kivro.info(f);
    info.fCommonPwd = 1;
    kivro.setInfo(f, info);

    // With the option on, the own password is refused although its sealed text is still stored.
    person->type("tulipbed\n").press(Key::Enter);
    EXPECT_FALSE(kivro.ask(f));
    person->type("HARBOUR\n");
    EXPECT_TRUE(kivro.ask(f));
    expectStoredTextBack(f);

    // The successful prompt above unlocked the folder, so it is locked again before the option is
    // taken back.
    kivro.lock(f);
    info = kivro.info(f);
    info.fCommonPwd = 0;
    kivro.setInfo(f, info);
    person->type("harbour\n").press(Key::Enter);
    EXPECT_FALSE(kivro.ask(f));
    person->type("tulipbed\n");
    EXPECT_TRUE(kivro.ask(f));
}

TEST_F(PromptTest, DesktopModeWithoutARecordRefusesEverything)
{
    WPObject *f = locked("COMMONPWD=YES;");
    // The bare newline submits an empty text. With no record the reference is empty as well, and
    // two empty texts must not count as equal.
    for (const char *typed : {"tulipbed\n", "\n"}) {
        person->type(typed).press(Key::Enter);
        EXPECT_FALSE(kivro.ask(f)) << typed;
    }
}

// ---- Opening, the menu commands, drags and closing views --------------

TEST_F(PromptTest, OpeningALockedFolderAsksFirst)
{
    WPObject *f = locked();
    size_t open = views.openCount();
    person->press(Key::Escape);
    // A cancelled prompt has to stop the open before a view is made; the caller gets NULLHANDLE
    // and the folder stays locked.
    EXPECT_EQ(shell.open(f), NULLHANDLE);
    EXPECT_EQ(views.openCount(), open);
    EXPECT_EQ(kivro.info(f).fLocked, 1u);

    person->type("tulipbed\n");
    EXPECT_NE(shell.open(f), NULLHANDLE);
    EXPECT_EQ(views.openCount(), open + 1);
    EXPECT_EQ(kivro.info(f).fLocked, 0u);

    // Unlocked now: no prompt for the next view.
    size_t prompts = person->dialogs().size();
    EXPECT_NE(shell.open(f, OPEN_DETAILS), NULLHANDLE);
    EXPECT_EQ(person->dialogs().size(), prompts);
}

TEST_F(PromptTest, PopupMenuOffersTheCommandOfTheState)
{
    WPObject *f = folder();
    SOM_RESOLVE(WPObject, wpModifyPopupMenu, f)(f, 1234, NULLHANDLE, 7);
    kivro.lock(f);
    SOM_RESOLVE(WPObject, wpModifyPopupMenu, f)(f, 1234, NULLHANDLE, 7);
    ASSERT_EQ(views.menus.size(), 2u);
    // The menu follows the state at the moment it is built: unlocked offers lock, and after
    // kivro.lock the same call offers unlock.
    EXPECT_EQ(views.menus[0].menuId, ULONG(IDM_LOCKMENU));
    EXPECT_EQ(views.menus[1].menuId, ULONG(IDM_UNLOCKMENU));
    for (const auto &m : views.menus) {
        EXPECT_EQ(m.position, 7u);
        // The position is the one handed in, and submenu 0 puts the items in the pop-up menu
        // itself.
        EXPECT_EQ(m.subMenuId, 0u);
        EXPECT_EQ(m.hmod, exports.hmod);
    }
}

TEST_F(PromptTest, LockCommandClosesEveryView)
{
    WPObject *f = folder();
    ASSERT_NE(shell.open(f), NULLHANDLE);
    // With two views open, closing only the first one found would leave a way into the locked
    // folder.
    ASSERT_NE(shell.open(f, OPEN_DETAILS), NULLHANDLE);
    EXPECT_TRUE(SOM_RESOLVE(WPObject, wpMenuItemSelected, f)(f, NULLHANDLE, IDM_LOCK));
    EXPECT_EQ(kivro.info(f).fLocked, 1u);
    // The use list is asked as well as the view count, since it is what the shell consults to find
    // an open view.
    EXPECT_EQ(SOM_RESOLVE(WPObject, wpFindUseItem, f)(f, USAGE_OPENVIEW, nullptr), nullptr);
    EXPECT_EQ(views.openCount(), 0u);
}

TEST_F(PromptTest, UnlockCommandAsksAndPassesTheCommandOn)
{
    WPObject *f = locked();
    person->press(Key::Escape);
    // The answer is the same for a cancelled and a successful unlock, so fLocked is the only thing
    // that tells them apart.
    BOOL cancelled = SOM_RESOLVE(WPObject, wpMenuItemSelected, f)(f, NULLHANDLE, IDM_UNLOCK);
    EXPECT_EQ(kivro.info(f).fLocked, 1u);
    person->type("tulipbed\n");
    BOOL unlocked = SOM_RESOLVE(WPObject, wpMenuItemSelected, f)(f, NULLHANDLE, IDM_UNLOCK);
    EXPECT_EQ(kivro.info(f).fLocked, 0u);
    // The shell does not know the command: its answer is what comes back.
    EXPECT_EQ(cancelled, FALSE);
    EXPECT_EQ(unlocked, FALSE);
}

TEST_F(PromptTest, LockedFolderRefusesEveryDrag)
{
    WPObject *target = folder("Target");
    WPObject *item = folder("Item");
    WPObject *items[] = {item};
    wps::DragResult open = shell.drag(items, target, DO_MOVE);
    EXPECT_EQ(open.answer, DOR_DROP);
    EXPECT_EQ(open.operation, DO_MOVE);

    // The first item was accepted by the target, so a second object is used for the refusals.
    WPObject *other = folder("Other");
    WPObject *others[] = {other};
    kivro.lock(target);
    for (USHORT op : {USHORT(DO_MOVE), USHORT(DO_COPY), USHORT(DO_LINK), USHORT(DO_DEFAULT)}) {
        wps::DragResult r = shell.drag(others, target, op);
        // DOR_NEVERDROP also tells the drag source to stop asking until the pointer leaves the
        // target, which a plain DOR_NODROP would not do.
        EXPECT_EQ(r.answer, DOR_NEVERDROP) << op;
        EXPECT_EQ(r.operation, 0);
        EXPECT_FALSE(r.dropped);
    }
}

TEST_F(PromptTest, AlwaysLockedLocksWhenTheLastViewCloses)
{
    WPObject *f = folder("Letters", "CLOSELOCK=YES;");
    HWND first = shell.open(f);
    HWND second = shell.open(f, OPEN_DETAILS);
    ASSERT_NE(first, NULLHANDLE);
    ASSERT_NE(second, NULLHANDLE);
    shell.closeView(f, first);
    // One view is still open, so closing the first must not lock the folder under it.
    EXPECT_EQ(kivro.info(f).fLocked, 0u);
    shell.closeView(f, second);
    EXPECT_EQ(kivro.info(f).fLocked, 1u);
    EXPECT_EQ(titleOf(f), "Letters\n<Private>");

    // Unlocked with no view open, it stays unlocked until a view closes again.
    person->type("tulipbed\n");
    SOM_RESOLVE(WPObject, wpMenuItemSelected, f)(f, NULLHANDLE, IDM_UNLOCK);
    EXPECT_EQ(kivro.info(f).fLocked, 0u);
}

TEST_F(PromptTest, OnlyOpenViewsCountForAlwaysLocked)
{
    // Without CLOSELOCK the last view may close and the folder stays unlocked.
    WPObject *plain = folder("Plain");
    HWND h = shell.open(plain);
    shell.closeView(plain, h);
    EXPECT_EQ(kivro.info(plain).fLocked, 0u);

    WPObject *f = folder("Letters", "CLOSELOCK=YES;");
    // The use list holds more than views. Removing a memory item from a folder with no open view
    // looks like "last one gone" unless the item's type is checked.
    USEITEM other{USAGE_MEMORY, nullptr};
    SOM_RESOLVE(WPObject, wpDeleteFromObjUseList, f)(f, &other);
    EXPECT_EQ(kivro.info(f).fLocked, 0u);
}

TEST_F(PromptTest, ADialogDestroyedWhileItRunsFreesItsBlockOnce)
{
    WPObject *f = locked();
    // The prompt took its block as it opened; the dialog then goes away
    // while it runs and the window system answers DID_ERROR.
    person->type("tulip").then([](HWND dlg) { WinDestroyWindow(dlg); });
    EXPECT_FALSE(kivro.ask(f));
    EXPECT_EQ(kivro.info(f).fLocked, 1u);
    expectStoredTextBack(f);
    // A destroyed dialog is treated like a cancelled one, not like a wrong password.
    EXPECT_TRUE(person->messageBoxes().empty());

    // A second prompt on the same folder has to work normally, which it would not if the broken
    // one had left its state behind.
    person->type("tulipbed\n");
    EXPECT_TRUE(kivro.ask(f));
}

TEST_F(PromptTest, TheWholeFieldIsClearedBeforeTheStoredTextComesBack)
{
    // A short legacy text, and a long typed one whose candidate fills more
    // of the field than the stored text does.
    wps::StateRecord state;
    // Each character is XORed with 0x11, so "OLD" becomes "^]U": still three characters and no
    // zero byte to cut it short.
    std::string legacy = "OLD";
    for (char &c : legacy)
        c = char(c ^ 0x11);
    state.setText("Kivro", 1, legacy);
    state.setNumber("Kivro", 2, 1);
    // A legacy text gets into a record by waking a folder from its saved state, since sealing
    // would write the newer form.
    WPObject *f = shell.wake("Kivro", 9100, state);
    ASSERT_NE(f, nullptr);
    // Clears what follows the text and its terminator, from byte 4 on, so any other byte found
    // there at the end was left by the prompt.
    std::memset(record(f)->szPassword + legacy.size() + 1, 0, KIVRO_PASSWORD_SIZE - legacy.size() - 1);

    person->type("a much longer password typed\n").press(Key::Enter);
    EXPECT_FALSE(kivro.ask(f));
    // This points at the live record, whose bytes behind the terminator are what the test is
    // about.
    const KivroInfo *r = record(f);
    EXPECT_EQ(std::string(r->szPassword), legacy);
    // Starts at byte 3, the terminator. Copying "^]U" back as a string would pass the comparison
    // above and still leave the tail of the 28-character attempt behind it.
    for (size_t i = legacy.size(); i < KIVRO_PASSWORD_SIZE; i++)
        ASSERT_EQ(r->szPassword[i], '\0') << "byte " << i << " of the field";
}

// ---- What Kivro leaves to its parent class ------------------------------

namespace {

struct ParentCalls {
    int menu = 0, open = 0, drag = 0;
    ULONG lastMenuId = 0;
    USHORT lastOperation = 0;
};
// Global because the replacement methods are plain functions called through the class, with no
// object of the test to write to.
ParentCalls parentCalls;

// For the unlock command the ordinary parent answers FALSE, so a TRUE coming back can be told
// apart from it.
BOOL answersTrue(WPObject *, HWND, ULONG ulMenuId)
{
    parentCalls.menu++;
    parentCalls.lastMenuId = ulMenuId;
    return TRUE;
}

HWND opensNothing(WPObject *, HWND, ULONG, ULONG)
{
    parentCalls.open++;
    return NULLHANDLE;
}

// An answer no plain folder gives, carrying the operation it was asked for.
MRESULT answersByOperation(WPObject *, HWND, PDRAGINFO pdrgInfo)
{
    parentCalls.drag++;
    parentCalls.lastOperation = pdrgInfo != nullptr ? pdrgInfo->usOperation : 0;
    // The answer sits in the low half and the marked operation in the high half. A result that
    // Kivro made itself, or whose operation it altered, would not compare equal.
    return MRFROM2SHORT(DOR_NODROPOP, 0x4000 | parentCalls.lastOperation);
}

}  // namespace

class ParentTest : public PromptTest {
protected:
    void SetUp() override
    {
        PromptTest::SetUp();
        // The counters outlive a test, so they start from zero for each one.
        parentCalls = {};
    }
};

TEST_F(ParentTest, UnlockCommandReturnsTheParentsAnswerAndLockLeavesTheParentOut)
{
    ParentStandIn menu(exports.cclassData, WPObjectClassData.wpMenuItemSelected,
                       reinterpret_cast<somMethodPtr>(answersTrue));
    WPObject *f = locked();
    person->type("tulipbed\n");
    EXPECT_TRUE(SOM_RESOLVE(WPObject, wpMenuItemSelected, f)(f, NULLHANDLE, IDM_UNLOCK));
    EXPECT_EQ(parentCalls.menu, 1);
    EXPECT_EQ(parentCalls.lastMenuId, ULONG(IDM_UNLOCK));
    EXPECT_EQ(kivro.info(f).fLocked, 0u);

    // Here the TRUE is Kivro's own: the parent's counter stays at 1.
    EXPECT_TRUE(SOM_RESOLVE(WPObject, wpMenuItemSelected, f)(f, NULLHANDLE, IDM_LOCK));
    EXPECT_EQ(parentCalls.menu, 1);
    EXPECT_EQ(kivro.info(f).fLocked, 1u);
}

TEST_F(ParentTest, AParentThatOpensNothingAfterTheRightPasswordLeavesTheFolderUnlocked)
{
    ParentStandIn open(exports.cclassData, WPObjectClassData.wpOpen, reinterpret_cast<somMethodPtr>(opensNothing));
    WPObject *f = locked();
    person->type("tulipbed\n");
    // The unlock is done before the parent is called and is not undone when the parent returns no
    // window.
    EXPECT_EQ(SOM_RESOLVE(WPObject, wpOpen, f)(f, NULLHANDLE, OPEN_DEFAULT, 0), NULLHANDLE);
    EXPECT_EQ(parentCalls.open, 1);
    EXPECT_EQ(kivro.info(f).fLocked, 0u);
}

TEST_F(ParentTest, DragAnswersAreTheParentsWhileUnlockedAndNeverDropWhileLocked)
{
    ParentStandIn drag(exports.cclassData, WPObjectClassData.wpDragOver,
                       reinterpret_cast<somMethodPtr>(answersByOperation));
    WPObject *f = folder();
    // Builds a new DRAGINFO for each call, so nothing written into one drag carries over to the
    // next.
    auto dragOver = [f](USHORT op) {
        DRAGINFO info{};
        info.cbDraginfo = sizeof(info);
        info.usOperation = op;
        return SOM_RESOLVE(WPObject, wpDragOver, f)(f, NULLHANDLE, &info);
    };
    const USHORT operations[] = {DO_MOVE, DO_COPY, DO_LINK, DO_DEFAULT};
    for (USHORT op : operations) {
        EXPECT_EQ(dragOver(op), MRFROM2SHORT(DOR_NODROPOP, 0x4000 | op)) << op;
        EXPECT_EQ(parentCalls.lastOperation, op);
    }
    EXPECT_EQ(parentCalls.drag, 4);

    kivro.lock(f);
    for (USHORT op : operations)
        EXPECT_EQ(dragOver(op), MRFROM2SHORT(DOR_NEVERDROP, 0)) << op;
    // Still 4 after four more drags: a locked folder refuses without asking its parent.
    EXPECT_EQ(parentCalls.drag, 4);
}
