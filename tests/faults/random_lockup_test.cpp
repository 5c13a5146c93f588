/*
** random_lockup_test.cpp: desktop lock-up records of random bytes and
** length, read as the password prompt reads them.  Whatever the profile
** holds, the record takes at most its 32 bytes, the password text at most
** its 22 characters and a terminator, and only the text itself matches.
** A short run from a fixed seed; the fuzz target searches far wider.
*/
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "access/access.h"
#include "prf.h"

namespace {

TEST(RandomLockup, RecordsOfAnyBytesAndLengthAreReadWithinTheirBounds) {
    std::mt19937 random(3);
    for (int run = 0; run < 5000; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::vector<unsigned char> record(random() % 70);
        for (unsigned char &b : record) b = static_cast<unsigned char>(random() % 4 == 0 ? 0 : random());
        std::memset(LockupRecord, 0, sizeof LockupRecord);
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY,
                                        record.empty() ? static_cast<const void *>("") : record.data(),
                                        ULONG(record.size())));
        ASSERT_TRUE(ReadLockupRecord());
        ASSERT_EQ(ScrambleKey, LOCKUP_DERIVE_KEY(LockupRecord[LOCKUP_SEED_OFFSET]));
        size_t got = std::min(record.size(), sizeof LockupRecord);
        if (got != 0) {
            ASSERT_EQ(std::memcmp(LockupRecord, record.data(), got), 0);
        }
        for (size_t i = got; i < sizeof LockupRecord; ++i) ASSERT_EQ(LockupRecord[i], 0);

        char password[LOCKUP_PASSWORD_SIZE + 2];
        std::memset(password, '#', sizeof password);
        kivro_LockupPassword(password);
        ASSERT_EQ(password[LOCKUP_PASSWORD_SIZE + 1], '#');
        size_t cch = std::strlen(password);
        ASSERT_LE(cch, size_t(LOCKUP_PASSWORD_SIZE));

        /* Typed: the text itself scrambled back, or noise. */
        std::string typed;
        for (size_t i = 0; i < cch; ++i) typed += char(password[i] ^ ScrambleKey);
        if (random() % 2) typed.resize(random() % (typed.size() + 1));
        KivroInfo info{};
        info.fCommonPwd = 1;
        SealCandidate(&info, typed.c_str());
        ASSERT_NE(std::memchr(info.szPassword, 0, sizeof info.szPassword), nullptr);
        if (MatchPassword(info.szPassword, password)) {
            ASSERT_STREQ(info.szPassword, password);
        }
    }
    /* No record at all: the default key, and nothing matches. */
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, nullptr, 0));
    std::memset(LockupRecord, 0, sizeof LockupRecord);
    EXPECT_FALSE(ReadLockupRecord());
    EXPECT_EQ(ScrambleKey, DEFAULT_SCRAMBLE_KEY);
    char password[LOCKUP_PASSWORD_SIZE + 1];
    kivro_LockupPassword(password);
    EXPECT_STREQ(password, "");
}

} // namespace
