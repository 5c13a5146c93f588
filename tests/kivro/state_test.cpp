// The folder's saved state and its setup keywords: what a save writes under
// "Kivro", what a wake gives back, legacy texts, and the PASSWORD,
// CLOSELOCK and COMMONPWD keywords.
#include "kivro_fixture.h"

#include <cstring>

#include "access/access.h"

namespace {

using pm::Key;

// Drives a folder through a test shell and checks what persists and what setup strings change.
// State goes out through a save into a record and comes back by waking a new object from it,
// either that saved record or one built by hand. Results are read back from KivroInfo, the title,
// the style bits and the saved values, and scripted keystrokes prove which password opens the
// folder. Setup calls leave their saves pending until endOfEvent, so tests call it before reading
// saved values, or before counting to start from zero.
std::string legacyText(std::string password)
{
    // The legacy form: upper case, scrambled with the default key.
    for (char &c : password)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Upper-casing must come first, since scrambled bytes are no longer letters toupper could map.
    // The XOR keeps the length, so "oldsecret" gives nine bytes.
    for (char &c : password)
        c = char(static_cast<unsigned char>(c) ^ DEFAULT_SCRAMBLE_KEY);
    return password;
}

}  // namespace

class StateTest : public KivroTest {
protected:
    ULONG handleOf(WPObject *f) { return SOM_RESOLVE(WPObject, wpQueryHandle, f)(f); }

    // Saves the folder, puts it out of memory and wakes it from its state.
    WPObject *restart(WPObject *f)
    {
        // The save must precede the lookup below, which dereferences the record found for the
        // handle.
        shell.saveNow(f);
        ULONG handle = handleOf(f);
        // Handle and state are copied out while f still exists; after destroy, f must not be used
        // and callers continue with the returned object.
        wps::StateRecord state = home.find(handle)->state;
        EXPECT_TRUE(shell.destroy(f));
        return wakeWith(handle, state);
    }
    WPObject *wakeWith(ULONG handle, const wps::StateRecord &state)
    {
        WPObject *woken = shell.wake("Kivro", handle, state);
        EXPECT_NE(woken, nullptr);
        return woken;
    }
    bool opensWith(WPObject *f, const char *typed)
    {
        // The keys are queued before ask, because ask is the call that consumes them and returns
        // the result.
        person->type(typed).press(Key::Enter).press(Key::Enter);
        return kivro.ask(f);
    }
};

TEST_F(StateTest, SaveAndRestoreGiveBackTheWholeRecord)
{
    // Eight combinations, each on its own folder, so a flag restored into another flag's place
    // shows up as a mismatch.
    for (ULONG locked : {0u, 1u})
        for (ULONG closeLock : {0u, 1u})
            for (ULONG commonPwd : {0u, 1u}) {
                WPObject *f = folder("Letters");
                if (locked)
                    kivro.lock(f);
                // Read, change, write back: setInfo takes the whole record, so the password, lock
                // flag and saved style must come from the current one.
                KivroInfo info = kivro.info(f);
                info.fCloseLock = closeLock;
                info.fCommonPwd = commonPwd;
                kivro.setInfo(f, info);
                // Read again after setInfo, so the comparison is with what the folder really holds
                // and not with the local copy.
                KivroInfo before = kivro.info(f);

                WPObject *woken = restart(f);
                KivroInfo after = kivro.info(woken);
                EXPECT_STREQ(after.szPassword, before.szPassword);
                EXPECT_EQ(after.fLocked, locked);
                EXPECT_EQ(after.ulSavedStyle, before.ulSavedStyle);
                EXPECT_EQ(after.fCloseLock, closeLock);
                EXPECT_EQ(after.fCommonPwd, commonPwd);
                EXPECT_EQ(titleOf(woken), locked ? "Letters\n<Private>" : "Letters");
            }
}

TEST_F(StateTest, StateWithOnlyTheParentsValuesGivesTheInitialRecord)
{
    WPObject *f = folder();
    std::string defaultVerifier = kivro.info(f).szPassword;
    wps::StateRecord parentsOnly;
    // Key 1 is also the password's key under "Kivro"; here it belongs to another class name and
    // must not be taken for a password.
    parentsOnly.setText("WPObject", 1, "Plain");
    WPObject *woken = wakeWith(9001, parentsOnly);
    KivroInfo info = kivro.info(woken);
    // Equality with another folder's text requires the default password text to be the same for
    // both folders.
    EXPECT_EQ(std::string(info.szPassword), defaultVerifier);
    EXPECT_EQ(info.fLocked, 0u);
    EXPECT_EQ(info.fCloseLock, 0u);
    EXPECT_EQ(info.fCommonPwd, 0u);
}

TEST_F(StateTest, LegacyTextIsReadOpensAndIsWrittenBackUnchanged)
{
    std::string legacy = legacyText("oldsecret");
    wps::StateRecord state;
    state.setText("Kivro", 1, legacy);
    // Key 1 holds the password text and key 2 the lock flag, so this folder wakes locked.
    state.setNumber("Kivro", 2, 1);
    WPObject *f = wakeWith(9002, state);
    EXPECT_EQ(std::string(kivro.info(f).szPassword), legacy);
    // The mixed case differs from the text that was scrambled; it matches because case does not
    // count.
    EXPECT_TRUE(opensWith(f, "OldSecret"));
    // Saved after a successful opening, to show that opening alone does not convert the legacy
    // text.
    shell.saveNow(f);
    EXPECT_EQ(saved(f, 1)->text, legacy);

    // A new password replaces it by a verifier.
    EXPECT_TRUE(shell.setup(f, "PASSWORD=fresh;"));
    shell.endOfEvent();
    // The length tells the two forms apart: a verifier has 97 characters, the legacy text here 9.
    EXPECT_EQ(saved(f, 1)->text.size(), 97u);
}

TEST_F(StateTest, LockFlagWithoutAPasswordGivesALockedFolderWithTheDefault)
{
    wps::StateRecord state;
    state.setNumber("Kivro", 2, 1);
    WPObject *f = wakeWith(9003, state);
    EXPECT_EQ(kivro.info(f).fLocked, 1u);
    EXPECT_TRUE(opensWith(f, "tulipbed"));
}

TEST_F(StateTest, SavedPasswordIsNeverTheTypedText)
{
    WPObject *f = folder("Letters", "PASSWORD=plaintext;");
    shell.endOfEvent();
    // Must be an ASSERT: the next line dereferences the result.
    ASSERT_TRUE(saved(f, 1));
    std::string key1 = saved(f, 1)->text;
    EXPECT_EQ(key1.size(), 97u);
    EXPECT_EQ(key1.find("plaintext"), std::string::npos);
    // Passwords match regardless of case, so the upper-case form would give the secret away just
    // as well.
    EXPECT_EQ(key1.find("PLAINTEXT"), std::string::npos);
    for (ULONG key = 2; key <= 5; key++)
        EXPECT_EQ(saved(f, key)->kind, wps::StateValue::Kind::Long) << key;
}

// ---- Setup strings -------------------------------------------------------

TEST_F(StateTest, OptionKeywordsTakeYesInAnyCase)
{
    // Only the word YES sets an option; other affirmative values such as "Y", "TRUE" and "1" leave
    // it at 0.
    struct Case { const char *value; ULONG set; } cases[] = {
        {"YES", 1}, {"yes", 1}, {"Yes", 1}, {"Y", 0}, {"TRUE", 0}, {"1", 0}, {"NO", 0}, {"", 0},
    };
    for (const Case &c : cases) {
        // A new folder for each value is needed because NO does not clear an option: a 1 left by
        // an earlier case would stay.
        WPObject *f = folder();
        EXPECT_TRUE(shell.setup(f, std::string("CLOSELOCK=") + c.value + ";COMMONPWD=" + c.value + ";"));
        EXPECT_EQ(kivro.info(f).fCloseLock, c.set) << c.value;
        EXPECT_EQ(kivro.info(f).fCommonPwd, c.set) << c.value;
    }
}

TEST_F(StateTest, NoKeywordClearsAnOption)
{
    WPObject *f = folder("Letters", "CLOSELOCK=YES;");
    // Flushes what creation left pending, so the count below belongs to the second setup alone.
    shell.endOfEvent();
    EXPECT_TRUE(shell.setup(f, "CLOSELOCK=NO;"));
    EXPECT_EQ(kivro.info(f).fCloseLock, 1u);
    // The keyword asks for a save even though the option keeps its value.
    EXPECT_EQ(shell.pendingSaves(), 1u);
}

TEST_F(StateTest, KeywordsOfOursAskForOneSaveAndOthersNone)
{
    WPObject *f = folder();
    shell.endOfEvent();
    EXPECT_TRUE(shell.setup(f, "UNKNOWNKEY=1;"));
    EXPECT_EQ(shell.pendingSaves(), 0u);
    EXPECT_TRUE(shell.setup(f, "PASSWORD=;"));   // empty: the password stays
    EXPECT_EQ(shell.pendingSaves(), 1u);
    shell.endOfEvent();
    EXPECT_TRUE(opensWith(f, "tulipbed"));
}

TEST_F(StateTest, TheParentGetsTheWholeString)
{
    WPObject *f = folder();
    // The parent's keywords stand between and after the folder's own, so stopping at the first own
    // keyword, or passing on only part of the string, would lose the title or the object id.
    EXPECT_TRUE(shell.setup(f, "PASSWORD=abc;TITLE=Renamed;CLOSELOCK=YES;OBJECTID=<MY_LETTERS>;"));
    EXPECT_EQ(titleOf(f), "Renamed");
    EXPECT_EQ(shell.byObjectId("<MY_LETTERS>"), f);
    EXPECT_EQ(kivro.info(f).fCloseLock, 1u);
}

TEST_F(StateTest, PasswordKeywordSealsWithoutUnlocking)
{
    WPObject *f = folder();
    kivro.lock(f);
    EXPECT_TRUE(shell.setup(f, "PASSWORD=lowercase;COMMONPWD=YES;"));
    KivroInfo info = kivro.info(f);
    EXPECT_EQ(info.fLocked, 1u);
    EXPECT_EQ(info.fCommonPwd, 1u);
    // The own password is stored and applies once the option is off.
    info.fCommonPwd = 0;
    // While fCommonPwd is 1 the folder's own password is not the one that counts, so the option
    // goes off before it is tried.
    kivro.setInfo(f, info);
    EXPECT_TRUE(opensWith(f, "LOWERCASE"));
}

TEST_F(StateTest, PasswordLongerThanNineteenIsRefusedWhole)
{
    WPObject *f = folder();
    std::string before = kivro.info(f).szPassword;
    // Twenty characters are one too many. The call still returns TRUE, and the unchanged text
    // shows that the password was not cut to nineteen and stored.
    EXPECT_TRUE(shell.setup(f, "PASSWORD=" + std::string(20, 'p') + ";"));
    EXPECT_EQ(std::string(kivro.info(f).szPassword), before);
    EXPECT_TRUE(shell.setup(f, "PASSWORD=" + std::string(19, 'p') + ";"));
    EXPECT_NE(std::string(kivro.info(f).szPassword), before);
    kivro.lock(f);
    EXPECT_TRUE(opensWith(f, std::string(19, 'P').c_str()));
}

TEST_F(StateTest, ASetupStringCannotUndoALock)
{
    constexpr ULONG kLockMask = 0x194E;
    // Starting with NODELETE set gives the later NODELETE=NO a bit to clear, which makes the live
    // and the saved style distinguishable.
    WPObject *f = folder("Letters", "NODELETE=YES;");
    ULONG before = styleOf(f);
    kivro.lock(f);
    ULONG lockedStyle = styleOf(f);
    shell.endOfEvent();

    // The parent still gets the string and its answer comes back; the title
    // and the lock bits stay.
    EXPECT_TRUE(shell.setup(f, "TITLE=Renamed;NODELETE=NO;"));
    EXPECT_EQ(titleOf(f), "Letters\n<Private>");
    // A locked folder has two styles: the live one keeps the lock bits, while the keyword changes
    // only ulSavedStyle, which unlock puts back.
    EXPECT_EQ(styleOf(f), lockedStyle);
    EXPECT_FALSE(shell.remove(f));
    EXPECT_EQ(kivro.info(f).ulSavedStyle, before & ~ULONG(OBJSTYLE_NODELETE));
    EXPECT_EQ(shell.pendingSaves(), 1u);   // the saved style changed
    EXPECT_FALSE(shell.setup(f, "NOTVISIBLE=MAYBE;"));
    EXPECT_EQ(styleOf(f), lockedStyle);

    // The style keyword took effect on the style the folder gets back.
    EXPECT_TRUE(kivro.unlock(f));
    // Unlike the style change, the new title is dropped and not deferred: unlocking brings back
    // "Letters", not "Renamed".
    EXPECT_EQ(titleOf(f), "Letters");
    EXPECT_EQ(styleOf(f), before & ~ULONG(OBJSTYLE_NODELETE));
    EXPECT_EQ(styleOf(f) & kLockMask, 0u);

    kivro.lock(f);
    // Tries one keyword that sets a bit and one that clears a bit; the full mask must still be on
    // afterwards.
    EXPECT_TRUE(shell.setup(f, "NODELETE=YES;NORENAME=NO;"));
    EXPECT_EQ(styleOf(f) & kLockMask, kLockMask);
    EXPECT_TRUE(kivro.unlock(f));
    // NODELETE=YES reached the saved style, which undoes the earlier NODELETE=NO, so the style is
    // back where the test began.
    EXPECT_EQ(styleOf(f), before);
}
