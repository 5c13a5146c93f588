/*
** pbkdf2_test.cpp: the verifier's PBKDF2-HMAC-SHA-256 against published
** vectors and against the crypto library's PKCS5_PBKDF2_HMAC, over the
** lengths where HMAC and SHA-256 padding change shape, and its argument
** checks.  Built once per way (bare compressions, library fallback); the
** suite name tells the two apart.
*/
#include <climits>
#include <cstring>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "access/pbkdf2.h"

#if defined(KIVRO_PBKDF2_FALLBACK)
#define PBKDF2_SUITE Pbkdf2Fallback
#else
#define PBKDF2_SUITE Pbkdf2
#endif

namespace {

using Bytes = std::vector<BYTE>;

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

std::string hex(const Bytes &b) {
    std::string s;
    char two[3];
    for (BYTE c : b) {
        std::snprintf(two, sizeof two, "%02x", c);
        s += two;
    }
    return s;
}

Bytes derive(const Bytes &pw, const Bytes &salt, ULONG iterations, size_t cbOut) {
    Bytes out(cbOut);
    EXPECT_EQ(TRUE, kivro_Pbkdf2Sha256(pw.data(), pw.size(), salt.data(), salt.size(),
                                       iterations, out.data(), out.size()));
    return out;
}

/* Straight from the crypto library, not through this code's wrapper. */
Bytes library(const Bytes &pw, const Bytes &salt, ULONG iterations, size_t cbOut) {
    Bytes out(cbOut);
    EXPECT_EQ(1, PKCS5_PBKDF2_HMAC(reinterpret_cast<const char *>(pw.data()),
                                   static_cast<int>(pw.size()), salt.data(),
                                   static_cast<int>(salt.size()), static_cast<int>(iterations),
                                   EVP_sha256(), static_cast<int>(out.size()), out.data()));
    return out;
}

Bytes pattern(size_t n, BYTE seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(seed + 31 * i + (i >> 3));
    return b;
}

struct Vector {
    std::string password, salt;
    ULONG iterations;
    const char *expected;
};

TEST(PBKDF2_SUITE, PublishedVectors) {
    using namespace std::string_literals;
    const Vector vectors[] = {
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096,
         "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {"pass\0word"s, "sa\0lt"s, 4096, "89b69d0516f829893c696226650a8687"},
    };
    for (const Vector &v : vectors) {
        SCOPED_TRACE(v.expected);
        size_t cbOut = std::string(v.expected).size() / 2;
        EXPECT_EQ(v.expected, hex(derive(bytesOf(v.password), bytesOf(v.salt), v.iterations, cbOut)));
        Bytes ref(cbOut);
        Bytes pw = bytesOf(v.password), salt = bytesOf(v.salt);
        ASSERT_EQ(TRUE, kivro_Pbkdf2Sha256Reference(pw.data(), pw.size(), salt.data(), salt.size(),
                                                    v.iterations, ref.data(), ref.size()));
        EXPECT_EQ(v.expected, hex(ref));
    }
}

/* Password lengths around the HMAC block (hashed beyond 64), salt lengths
** where salt || INT(i) crosses the padding boundaries of the first U, and
** outputs of one block, one block and a byte, and several blocks. */
TEST(PBKDF2_SUITE, MatchesLibraryAtPaddingBoundaries) {
    const size_t passwords[] = {0, 1, 31, 32, 55, 56, 63, 64, 65, 119, 127, 128, 129, 200};
    const size_t salts[] = {0, 1, 16, 51, 52, 55, 56, 59, 60, 63, 64, 65, 115, 116, 200};
    const size_t outs[] = {32, 33, 97};
    for (size_t cbPw : passwords) {
        for (size_t cbSalt : salts) {
            for (size_t cbOut : outs) {
                SCOPED_TRACE(testing::Message() << "password " << cbPw << ", salt " << cbSalt
                                                << ", out " << cbOut);
                Bytes pw = pattern(cbPw, 7), salt = pattern(cbSalt, 101);
                ASSERT_EQ(library(pw, salt, 3, cbOut), derive(pw, salt, 3, cbOut));
            }
        }
    }
}

TEST(PBKDF2_SUITE, MatchesLibraryOnRandomInputs) {
    std::mt19937 rng(20240611);
    auto upTo = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
    for (int round = 0; round < 300; ++round) {
        Bytes pw(upTo(200)), salt(upTo(200));
        for (BYTE &b : pw) b = static_cast<BYTE>(rng());
        for (BYTE &b : salt) b = static_cast<BYTE>(rng());
        size_t cbOut = 1 + upTo(99);
        ULONG iterations = static_cast<ULONG>(1 + upTo(19));
        SCOPED_TRACE(testing::Message() << "round " << round << ": password " << pw.size()
                                        << ", salt " << salt.size() << ", out " << cbOut
                                        << ", iterations " << iterations);
        ASSERT_EQ(library(pw, salt, iterations, cbOut), derive(pw, salt, iterations, cbOut));
    }
}

/* The cost the verifier really uses: 16-byte salt, 32-byte digest. */
TEST(PBKDF2_SUITE, MatchesLibraryAtVerifierCost) {
    Bytes pw = bytesOf("TULIPBED"), salt = pattern(16, 0xa5);
    EXPECT_EQ(library(pw, salt, 600000, 32), derive(pw, salt, 600000, 32));
}

TEST(PBKDF2_SUITE, EmptyInputsAndEmptyOutput) {
    BYTE a[32], b[32];
    const BYTE empty[1] = {0};
    ASSERT_EQ(TRUE, kivro_Pbkdf2Sha256(nullptr, 0, nullptr, 0, 2, a, sizeof a));
    ASSERT_EQ(TRUE, kivro_Pbkdf2Sha256(empty, 0, empty, 0, 2, b, sizeof b));
    EXPECT_EQ(Bytes(a, a + 32), Bytes(b, b + 32));
    EXPECT_EQ(library({}, {}, 2, 32), Bytes(a, a + 32));
    EXPECT_EQ(TRUE, kivro_Pbkdf2Sha256(empty, 0, empty, 0, 2, nullptr, 0));
    EXPECT_EQ(TRUE, kivro_Pbkdf2Sha256Reference(empty, 0, empty, 0, 2, nullptr, 0));
}

struct BadCall {
    const char *what;
    bool nullPassword, nullSalt, nullOut;
    size_t cbPassword, cbSalt, cbOut;
    ULONG iterations;
};

/* Refused before anything is read or written: the oversized lengths point
** at small buffers, so a missing check would read out of bounds. */
TEST(PBKDF2_SUITE, RefusesBadArgumentsAndLeavesOutputAlone) {
    const size_t huge = static_cast<size_t>(INT_MAX) + 1;
    const BadCall calls[] = {
        {"no iterations", false, false, false, 4, 4, 16, 0},
        {"too many iterations", false, false, false, 4, 4, 16, static_cast<ULONG>(INT_MAX) + 1},
        {"null password", true, false, false, 4, 4, 16, 1},
        {"null salt", false, true, false, 4, 4, 16, 1},
        {"null output", false, false, true, 4, 4, 16, 1},
        {"huge password", false, false, false, huge, 4, 16, 1},
        {"huge salt", false, false, false, 4, huge, 16, 1},
        {"huge output", false, false, false, 4, 4, huge, 1},
    };
    using Fn = BOOL (*)(const BYTE *, size_t, const BYTE *, size_t, ULONG, BYTE *, size_t);
    const Fn fns[] = {kivro_Pbkdf2Sha256, kivro_Pbkdf2Sha256Reference};
    const BYTE pw[4] = {'p', 'a', 's', 's'}, salt[4] = {'s', 'a', 'l', 't'};
    for (Fn fn : fns) {
        for (const BadCall &c : calls) {
            SCOPED_TRACE(c.what);
            BYTE out[16];
            memset(out, 0xcc, sizeof out);
            EXPECT_EQ(FALSE, fn(c.nullPassword ? nullptr : pw, c.cbPassword,
                                c.nullSalt ? nullptr : salt, c.cbSalt, c.iterations,
                                c.nullOut ? nullptr : out, c.cbOut));
            EXPECT_EQ(Bytes(16, 0xcc), Bytes(out, out + 16));
        }
    }
}

/* The fast way must not fall back quietly where the low-level interface
** exists: the measurements would then be of the library. */
TEST(PBKDF2_SUITE, BuiltTheIntendedWay) {
#if defined(KIVRO_PBKDF2_FALLBACK) || defined(OPENSSL_NO_DEPRECATED_3_0)
    EXPECT_EQ(FALSE, kivro_Pbkdf2Sha256Direct());
#else
    EXPECT_EQ(TRUE, kivro_Pbkdf2Sha256Direct());
#endif
}

} // namespace
