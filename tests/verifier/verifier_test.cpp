// Verifier texts: the digest against published PBKDF2-HMAC-SHA-256 values
// and at its real round count, the text layout, reading the salt back, the
// texts that only look like verifiers, and the comparison.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <string>

#include "access/verifier.h"

namespace {

// Each byte becomes two lower-case digits, high half first, so 0xde gives "de". Comparing these
// strings instead of raw memory lets a failed check print both digests readably.
std::string hex(const BYTE *pb, size_t cb)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < cb; ++i) {
        out += digits[pb[i] >> 4];
        out += digits[pb[i] & 0x0F];
    }
    return out;
}

// The pointer is borrowed from the string, so the string must outlive the call that uses it.
// bytes("x") inside a call is fine, since the temporary lives to the end of that full expression.
const BYTE *bytes(const std::string &s)
{
    return reinterpret_cast<const BYTE *>(s.data());
}

// std::string and not a char pointer, because one password and salt hold a zero byte and their
// lengths must survive.
struct Vector {
    std::string password;
    std::string salt;
    ULONG rounds;
    std::string digest;   // hexadecimal; its length gives the output size
};

TEST(VerifierDigest, PublishedValues)
{
    using namespace std::string_literals;
    // The s suffix keeps the embedded zero: "pass\0word"s has 9 bytes, where a plain literal would
    // end after 4. The digests are 16, 32, 40 and 64 bytes long, so they cover a cut-off SHA-256
    // block, exactly one block, and outputs that need a second one.
    const Vector vectors[] = {
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {"pass\0word"s, "sa\0lt"s, 4096, "89b69d0516f829893c696226650a8687"},
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const Vector &v : vectors) {
        SCOPED_TRACE(v.password + " / " + std::to_string(v.rounds));
        std::array<BYTE, 64> out{};
        // Two digits stand for one byte: the 80-digit entry asks for 40 bytes. A new vector may
        // have at most 128 digits, or it would overrun out.
        size_t cb = v.digest.size() / 2;
        ASSERT_TRUE(kivro_DigestRounds(bytes(v.password), v.password.size(), bytes(v.salt), v.salt.size(),
                                       v.rounds, out.data(), cb));
        EXPECT_EQ(hex(out.data(), cb), v.digest);
    }
}

TEST(VerifierDigest, UsesTheStoredRoundCount)
{
    const std::string password = "TULIPBED";
    const BYTE salt[KIVRO_SALT_SIZE] = {0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    BYTE mine[KIVRO_DIGEST_SIZE], reference[KIVRO_DIGEST_SIZE];

    ASSERT_TRUE(kivro_Digest(bytes(password), password.size(), salt, mine));
    // OpenSSL computes the same digest independently and returns 1 on success. The count is
    // spelled out here, so a change of the rounds inside kivro_Digest makes the two digests
    // differ.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), (int)password.size(), salt, sizeof(salt), 600000,
                                EVP_sha256(), sizeof(reference), reference),
              1);
    EXPECT_EQ(hex(mine, sizeof(mine)), hex(reference, sizeof(reference)));
}

TEST(VerifierDigest, RefusesImpossibleRequests)
{
    BYTE out[KIVRO_DIGEST_SIZE];
    const BYTE salt[KIVRO_SALT_SIZE] = {};
    // Refused are zero rounds, a null password with a length of 3, and a null output. A null
    // password of length 0 is simply the empty password and must be accepted.
    EXPECT_FALSE(kivro_DigestRounds(bytes("x"), 1, salt, sizeof(salt), 0, out, sizeof(out)));
    EXPECT_FALSE(kivro_DigestRounds(nullptr, 3, salt, sizeof(salt), 1, out, sizeof(out)));
    EXPECT_FALSE(kivro_DigestRounds(bytes("x"), 1, salt, sizeof(salt), 1, nullptr, sizeof(out)));
    EXPECT_TRUE(kivro_DigestRounds(nullptr, 0, salt, sizeof(salt), 1, out, sizeof(out)));
}

TEST(VerifierSalt, EachSaltIsNew)
{
    BYTE a[KIVRO_SALT_SIZE], b[KIVRO_SALT_SIZE];
    ASSERT_TRUE(kivro_MakeSalt(a));
    ASSERT_TRUE(kivro_MakeSalt(b));
    EXPECT_NE(hex(a, sizeof(a)), hex(b, sizeof(b)));
}

// A verifier text of salt 00 01 .. 0f and digest a0 a1 .. bf, and its text.
struct Known {
    BYTE salt[KIVRO_SALT_SIZE];
    BYTE digest[KIVRO_DIGEST_SIZE];
    Known()
    {
        for (int i = 0; i < KIVRO_SALT_SIZE; ++i)
            salt[i] = (BYTE)i;
        // The last value is 0xa0 + 31 = 0xbf, so nothing wraps, and it matches the end of text().
        for (int i = 0; i < KIVRO_DIGEST_SIZE; ++i)
            digest[i] = (BYTE)(0xa0 + i);
    }
    static std::string text()
    {
        return "000102030405060708090a0b0c0d0e0f:"
               "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf";
    }
};

TEST(VerifierText, LayoutAndSaltRoundTrip)
{
    Known known;
    // The spare bytes hold 'X' to show where writing stops. KIVRO_VERIFIER_SIZE has to count the
    // terminating zero besides the 97 characters, or that zero would land on the first byte
    // checked.
    char out[KIVRO_VERIFIER_SIZE + 2];
    std::memset(out, 'X', sizeof(out));
    kivro_FormatVerifier(known.salt, known.digest, out);
    EXPECT_EQ(std::string(out), Known::text());
    EXPECT_EQ(out[KIVRO_VERIFIER_SIZE], 'X') << "writes past the text";
    EXPECT_TRUE(kivro_IsVerifier(out));

    BYTE salt[KIVRO_SALT_SIZE] = {};
    ASSERT_TRUE(kivro_ParseSalt(out, salt));
    EXPECT_EQ(0, std::memcmp(salt, known.salt, sizeof(salt)));
}

TEST(VerifierText, NearMissesAreNotVerifiers)
{
    const std::string good = Known::text();
    ASSERT_EQ(good.size(), 97u);
    auto with = [&](size_t at, char ch) {
        std::string s = good;
        s[at] = ch;
        return s;
    };
    // In a good text the salt digits take indexes 0 to 31, the colon 32 and the digest digits 33
    // to 96. The two shifted-colon entries swap the colon with a neighbouring digit, so the length
    // stays 97 and only the position is wrong.
    const struct {
        const char *what;
        std::string text;
    } misses[] = {
        {"96 characters", good.substr(0, 96)},
        {"98 characters", good + "0"},
        {"empty", ""},
        {"upper-case digit in the salt", with(10, 'A')},
        {"upper-case digit in the digest", with(96, 'F')},
        {"not a digit", with(40, 'g')},
        {"colon after the 31st", good.substr(0, 31) + ":" + good.substr(31, 1) + good.substr(33)},
        {"colon after the 33rd", good.substr(0, 32) + good.substr(33, 1) + ":" + good.substr(34)},
        {"no colon", with(32, '0')},
        {"second colon", with(60, ':')},
        {"blank", with(0, ' ')},
        {"a legacy text", "\x41\x42\x43"},
    };
    for (const auto &m : misses) {
        SCOPED_TRACE(m.what);
        EXPECT_FALSE(kivro_IsVerifier(m.text.c_str()));
        BYTE salt[KIVRO_SALT_SIZE];
        // A known fill shows whether a refused text still wrote to the caller's salt.
        std::memset(salt, 0x5a, sizeof(salt));
        EXPECT_FALSE(kivro_ParseSalt(m.text.c_str(), salt));
        EXPECT_EQ(salt[0], 0x5a) << "salt touched";
    }
    EXPECT_FALSE(kivro_IsVerifier(nullptr));
}

TEST(VerifierText, TextsEqual)
{
    // The unequal pairs differ in the last character, in the first, or by one being a prefix of
    // the other, in both orders. A null text equals no real text.
    const struct {
        const char *a;
        const char *b;
        BOOL equal;
    } cases[] = {
        {"abc:123", "abc:123", TRUE},
        {"", "", TRUE},
        {"abc:123", "abc:124", FALSE},
        {"bbc:123", "abc:123", FALSE},
        {"abc", "abc:123", FALSE},
        {"abc:123", "abc", FALSE},
        {nullptr, "abc", FALSE},
        {"abc", nullptr, FALSE},
    };
    for (const auto &c : cases) {
        // Building a std::string from a null pointer is undefined, so null is replaced before it
        // gets into the trace.
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(kivro_TextsEqual(c.a, c.b), c.equal);
    }
}

} // namespace
