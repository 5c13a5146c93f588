// Password forms: normalising, sealing, candidates, the legacy and desktop
// forms, the lock-up record and the class-wide default verifier.
#include "failing_random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "access/access.h"
#include "prf.h"

namespace {

// The braces zero the rest of the record, and the copy is limited to the size of the password
// field.
KivroInfo recordWith(const std::string &stored, ULONG commonPwd = 0)
{
    KivroInfo info{};
    kivro_CopyText(info.szPassword, stored.c_str(), sizeof(info.szPassword));
    info.fCommonPwd = commonPwd;
    return info;
}

// What the prompt does with a typed text against a folder's stored form.
bool opens(const KivroInfo &folder, const std::string &typed, const std::string &reference)
{
    // SealCandidate reads the stored form to choose how to treat the typed text, then overwrites
    // it with the result. Working on a copy keeps the caller's record usable for another attempt.
    KivroInfo copy = folder;
    SealCandidate(&copy, typed.c_str());
    return MatchPassword(copy.szPassword, reference.c_str());
}

// A failed seal is reported but does not stop the caller, who then gets an empty string because
// the record starts zeroed.
std::string sealed(const std::string &password)
{
    KivroInfo info{};
    EXPECT_TRUE(SealPassword(&info, password.c_str()));
    return info.szPassword;
}

// The parameter is a copy that is changed in place. Returning through c_str() ends the text at its
// first zero byte, which appears wherever a character equals the key.
std::string legacy(std::string password)
{
    NormalizePassword(password.data());
    ScramblePassword(password.data(), DEFAULT_SCRAMBLE_KEY);
    return password.c_str();
}

// Builds the record the way it is read: the seed byte gives the key, and the normalised password
// is scrambled with that key. The password must fit its area, as its length is not checked here.
void writeLockup(const std::string &password, BYTE seed, bool terminated = true)
{
    BYTE record[LOCKUP_RECORD_SIZE] = {};
    record[LOCKUP_SEED_OFFSET] = seed;
    std::string text = password;
    NormalizePassword(text.data());
    ScramblePassword(text.data(), LOCKUP_DERIVE_KEY(seed));
    // Only the characters are copied; the zeroed record supplies the terminator.
    std::memcpy(record + LOCKUP_PASSWORD_OFFSET, text.c_str(), std::strlen(text.c_str()));
    if (!terminated)
        std::memset(record + LOCKUP_PASSWORD_OFFSET, 'Q', LOCKUP_PASSWORD_SIZE);
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, record, sizeof(record)));
}

// The extra byte leaves room for a terminator when the password fills its whole area. The text
// comes from the last record read, so tests call ReadLockupRecord first.
std::string lockupText()
{
    CHAR text[LOCKUP_PASSWORD_SIZE + 1];
    kivro_LockupPassword(text);
    return text;
}

// No default-password setting, and the default verifier made anew at its
// next use.
void withoutDefaultSetting()
{
    // Writing null data deletes the key. The verifier made earlier is kept for the whole class, so
    // without forgetting it a changed setting would go unnoticed.
    PrfWriteProfileData(HINI_USERPROFILE, KIVRO_SETTINGS_APP, KIVRO_SETTING_DEFAULTPWD, nullptr, 0);
    kivro_ForgetDefaultVerifier();
}

}  // namespace

TEST(Seal, VerifierLayout)
{
    std::string v = sealed("Letters");
    // Fatal, because the colon is looked up at index 32: 32 digits, the colon, then 64 digits make
    // 97.
    ASSERT_EQ(v.size(), 97u);
    EXPECT_EQ(v[32], ':');
    for (size_t i = 0; i < v.size(); i++) {
        if (i != 32) {
            EXPECT_TRUE(std::strchr("0123456789abcdef", v[i])) << "at " << i;
        }
    }
}

TEST(Seal, TwoSealsDifferAndBothVerify)
{
    std::string a = sealed("winter"), b = sealed("winter");
    // Sealing takes in random data, so equal passwords cannot be recognised by comparing stored
    // texts; a candidate has to be made against the particular verifier.
    EXPECT_NE(a, b);
    EXPECT_TRUE(opens(recordWith(a), "winter", a));
    EXPECT_TRUE(opens(recordWith(b), "winter", b));
    EXPECT_FALSE(opens(recordWith(a), "summer", a));
}

TEST(Seal, LetterCaseNeverMatters)
{
    struct Case { const char *set, *typed; } cases[] = {
        {"lower", "LOWER"}, {"UPPER", "upper"}, {"MiXeD", "mIxEd"},
        {"caf\x82", "CAF\x90"},   // e-acute against E-acute in code page 850
        {"\xA4o\xA4o", "\xA5O\xA5O"},
    };
    // The last two pairs lie outside ASCII, such as 0xA4 and 0xA5 for the small and capital n with
    // tilde, so changing only a to z would fail them.
    for (const Case &c : cases) {
        std::string v = sealed(c.set);
        EXPECT_TRUE(opens(recordWith(v), c.typed, v)) << c.set;
    }
}

TEST(Seal, EmptyTextIsNeverSealedAndNeverMatches)
{
    KivroInfo info = recordWith("unchanged");
    EXPECT_FALSE(SealPassword(&info, ""));
    EXPECT_STREQ(info.szPassword, "unchanged");
    // Equal strings are not enough: an empty reference stands for "no password known" and must
    // refuse even empty input.
    EXPECT_FALSE(MatchPassword("", ""));
    std::string v = sealed("x");
    EXPECT_FALSE(opens(recordWith(v), "", v));
    EXPECT_FALSE(opens(recordWith(""), "", ""));   // an empty legacy text matches nothing
}

TEST(Seal, TextTooLongForTheRecordIsRefused)
{
    KivroInfo info = recordWith("unchanged");
    // The limit is 99 characters, 100 bytes with the terminator. A longer text is refused whole,
    // not cut, and the record keeps its old content.
    EXPECT_FALSE(SealPassword(&info, std::string(100, 'a').c_str()));
    EXPECT_STREQ(info.szPassword, "unchanged");
    EXPECT_TRUE(SealPassword(&info, std::string(99, 'a').c_str()));
}

TEST(Seal, LegacyTextOfNineteenCharactersVerifiesByTheScramble)
{
    std::string stored = legacy("abcdefghijklmnopqrs");
    ASSERT_EQ(stored.size(), 19u);
    EXPECT_TRUE(opens(recordWith(stored), "ABCDEFGHIJKLMNOPQRS", stored));
    EXPECT_TRUE(opens(recordWith(stored), "abcdefghijklmnopqrs", stored));
    // Eighteen characters, the stored nineteen without the last: a mere prefix must not open.
    EXPECT_FALSE(opens(recordWith(stored), "abcdefghijklmnopqr", stored));
}

TEST(Seal, ScrambleStopsAtTheKeyByte)
{
    std::string text = "ab";
    ScramblePassword(text.data(), 0);
    EXPECT_EQ(text, "ab");
    std::string empty;
    ScramblePassword(empty.data(), 0x55);
    EXPECT_EQ(empty, "");

    // Legacy form: the part before the key byte is all that counts.
    std::string stored = legacy(std::string("AB") + char(DEFAULT_SCRAMBLE_KEY) + "CD");
    // "AB" and the key byte scramble to two characters and a zero, since a byte XORed with itself
    // is 0. "CD" is lost, so the stored size is 2.
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_TRUE(opens(recordWith(stored), "ab", stored));
}

TEST(Seal, DesktopFormAgainstTheLockupRecord)
{
    writeLockup("harbour", 0x37);
    ASSERT_TRUE(ReadLockupRecord());
    // Reading the record also sets the global ScrambleKey from its seed, and later candidates in
    // the desktop form depend on that key.
    EXPECT_EQ(ScrambleKey, LOCKUP_DERIVE_KEY(0x37));
    // The folder has its own sealed password and the desktop flag, so the flag alone decides which
    // of the two opens it.
    KivroInfo folder = recordWith(sealed("own"), 1);
    EXPECT_TRUE(opens(folder, "HARBOUR", lockupText()));
    EXPECT_FALSE(opens(folder, "own", lockupText()));

    // A password holding the desktop key's byte opens with the part before it.
    BYTE seed = 0x10;
    std::string withKey = std::string("PO") + char(LOCKUP_DERIVE_KEY(seed)) + "RT";
    writeLockup(withKey, seed);
    ASSERT_TRUE(ReadLockupRecord());
    EXPECT_TRUE(opens(folder, "po", lockupText()));
}

TEST(Seal, NoLockupRecordMeansNothingMatches)
{
    // As the library is loaded: no record read, none in the profile.
    std::memset(LockupRecord, 0, sizeof(LockupRecord));
    // Both profiles are emptied, so the read cannot find a record in either.
    for (HINI hini : {HINI_USERPROFILE, HINI_SYSTEMPROFILE})
        PrfWriteProfileData(hini, LOCKUP_APP, LOCKUP_KEY, nullptr, 0);
    EXPECT_FALSE(ReadLockupRecord());
    // With nothing read, the key falls back to the default one.
    EXPECT_EQ(ScrambleKey, DEFAULT_SCRAMBLE_KEY);
    for (BYTE b : LockupRecord)
        EXPECT_EQ(b, 0);
    KivroInfo folder = recordWith(sealed("own"), 1);
    EXPECT_FALSE(opens(folder, "own", lockupText()));
    EXPECT_FALSE(opens(folder, "", lockupText()));
}

TEST(Seal, FailedReadKeepsTheLastRecord)
{
    writeLockup("harbour", 0x37);
    ASSERT_TRUE(ReadLockupRecord());
    BYTE before[LOCKUP_RECORD_SIZE];
    std::memcpy(before, LockupRecord, sizeof(before));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, nullptr, 0));
    EXPECT_FALSE(ReadLockupRecord());
    // A failed read resets the key but leaves the record's bytes alone, so the return value is
    // what tells a caller whether the two belong together.
    EXPECT_EQ(ScrambleKey, DEFAULT_SCRAMBLE_KEY);
    EXPECT_EQ(std::memcmp(before, LockupRecord, sizeof(before)), 0);
}

TEST(Seal, UnterminatedLockupPasswordIsReadWithinTheRecord)
{
    writeLockup("x", 0x01, /*terminated=*/false);
    ASSERT_TRUE(ReadLockupRecord());
    // The text has to stop at the end of the password area although no zero byte is there to end
    // it.
    EXPECT_EQ(lockupText(), std::string(LOCKUP_PASSWORD_SIZE, 'Q'));
}

TEST(Seal, DefaultVerifierIsMadeOnceForAllThreads)
{
    // The verifier must be missing when the threads start, or they would merely read one that is
    // already made.
    withoutDefaultSetting();
    // Sized before the threads start and not resized after, so the reference each thread holds
    // stays valid.
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (auto &s : seen)
        threads.emplace_back([&s] {
            CHAR text[KIVRO_PASSWORD_SIZE];
            kivro_DefaultVerifier(text);
            s = text;
        });
    for (auto &t : threads)
        t.join();
    // Two seals of the same password differ, so one distinct text among eight means the verifier
    // was sealed just once.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(seen[0].size(), 97u);
    EXPECT_TRUE(opens(recordWith(seen[0]), "TULIPBED", seen[0]));
}

// ---- The default-password setting ----------------------------------------

namespace {

// The default verifier made anew with the setting (absent when null).
std::string defaultVerifierWith(const char *setting)
{
    // The old verifier can be forgotten before the setting is written, because a new one is made
    // only at the call below.
    withoutDefaultSetting();
    if (setting != nullptr) {
        EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, KIVRO_SETTINGS_APP, KIVRO_SETTING_DEFAULTPWD, setting));
    }
    CHAR text[KIVRO_PASSWORD_SIZE];
    EXPECT_TRUE(kivro_DefaultVerifier(text));
    return text;
}

}  // namespace

TEST(DefaultPassword, TakenOnlyWhenItCanBeTypedAtThePrompt)
{
    // 32 characters are the longest setting accepted and 33 the first refused. The last column
    // holds what a shortened setting would open with, such as the first 32 of the 33, to show that
    // it is dropped whole.
    const std::string max(32, 'm'), over(33, 'o'), long100(100, 'l');
    struct Case { const char *setting; std::string opensWith; std::string never; } cases[] = {
        {nullptr, "tulipbed", ""},
        {"", "tulipbed", ""},
        {"x", "x", "tulipbed"},
        {"caf\x82", "CAF\x90", "tulipbed"},   // a code-page letter, in either case
        {max.c_str(), max, "tulipbed"},
        {over.c_str(), "tulipbed", over.substr(0, 32)},
        {long100.c_str(), "tulipbed", long100.substr(0, 99)},
        {"tab\there", "tulipbed", "tab"},
        {"del\x7f", "tulipbed", "del"},
    };
    for (const Case &c : cases) {
        const char *name = c.setting != nullptr ? c.setting : "(absent)";
        std::string v = defaultVerifierWith(c.setting);
        ASSERT_EQ(v.size(), 97u) << name;
        EXPECT_TRUE(opens(recordWith(v), c.opensWith, v)) << name;
        if (!c.never.empty()) {
            EXPECT_FALSE(opens(recordWith(v), c.never, v)) << name;
        }
        // A refused setting must not open the folder in its full form either.
        if (c.setting != nullptr && c.setting[0] != '\0' && c.opensWith == "tulipbed") {
            EXPECT_FALSE(opens(recordWith(v), c.setting, v)) << name;
        }
    }
    // The setting and the verifier outlive this test, so both go back to the built-in default for
    // the tests that follow.
    defaultVerifierWith(nullptr);
}

TEST(DefaultPassword, NoVerifierWithoutARandomSource)
{
    withoutDefaultSetting();
    {
        FailingRandom broken;
        CHAR text[KIVRO_PASSWORD_SIZE];
        // Filled with 'x' so that the empty string expected below can only have been written by
        // the call.
        std::memset(text, 'x', sizeof(text));
        EXPECT_FALSE(kivro_DefaultVerifier(text));
        EXPECT_STREQ(text, "");
        KivroInfo info = recordWith("unchanged");
        // Sealing needs random data too, and refuses without touching the record.
        EXPECT_FALSE(SealPassword(&info, "winter"));
        EXPECT_STREQ(info.szPassword, "unchanged");
    }
    // Tried again at the next use, once the source works.
    CHAR text[KIVRO_PASSWORD_SIZE];
    // The failure must not be remembered: the same call now makes a verifier.
    EXPECT_TRUE(kivro_DefaultVerifier(text));
    EXPECT_TRUE(opens(recordWith(text), "tulipbed", text));
}
