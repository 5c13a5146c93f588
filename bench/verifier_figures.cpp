/*
** verifier_figures.cpp: what one password verifier (PBKDF2-HMAC-SHA-256,
** 16-byte salt, 32-byte digest, 600,000 iterations) costs through the
** crypto library's PBKDF2 and through the class library's own, and what
** the hardware allows: 1.2 million bare SHA-256 compressions, two per
** iteration, which no PBKDF2 of that cost can undercut.
*/
#define OPENSSL_SUPPRESS_DEPRECATED 1 /* SHA256_Transform, before any crypto header */

#include "bench.h"

#include <cstdio>
#include <vector>

#include <openssl/sha.h>

#include "access/pbkdf2.h"

namespace bench {
namespace {

constexpr ULONG kIterations = 600000;
constexpr long kCompressions = 2L * kIterations;

using Derive = BOOL (*)(const BYTE *, size_t, const BYTE *, size_t, ULONG, BYTE *, size_t);

constexpr int kRounds = 5;

const BYTE kPassword[] = {'T', 'U', 'L', 'I', 'P', 'B', 'E', 'D'};
const BYTE kSalt[16] = {0x3a, 0x91, 0x07, 0xc4, 0x5e, 0xd2, 0x68, 0x1f,
                        0xb0, 0x4d, 0x83, 0xe9, 0x26, 0x7c, 0xf5, 0x12};

/* Best times of the three, and whether both verifiers gave the same bytes. */
struct Timings {
    bool ok = true;
    double opensslMs = 0, ownMs = 0, limitMs = 0;
};

double timeVerifier(Derive derive, std::vector<BYTE> &digest, bool &ok) {
    return bestOfMs(1, [&] {
        if (!derive(kPassword, sizeof kPassword, kSalt, sizeof kSalt, kIterations, digest.data(),
                    digest.size())) {
            ok = false;
        }
    });
}

double timeCompressions() {
#ifdef OPENSSL_NO_DEPRECATED_3_0
    return failed();
#else
    BYTE block[64];
    for (int i = 0; i < 64; ++i) block[i] = static_cast<BYTE>(i * 37 + 11);
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    double ms = bestOfMs(1, [&] {
        for (long i = 0; i < kCompressions; ++i) SHA256_Transform(&ctx, block);
    });
    volatile SHA_LONG sink = ctx.h[0];
    (void)sink;
    return ms;
#endif
}

/* The three are timed in turn, round after round, so that each sees the
** machine in the same state; each keeps its best round. */
Timings measure() {
    Timings t;
    std::vector<BYTE> reference(32), own(32);
    for (int round = 0; round < kRounds; ++round) {
        double o = timeVerifier(kivro_Pbkdf2Sha256Reference, reference, t.ok);
        double m = timeVerifier(kivro_Pbkdf2Sha256, own, t.ok);
        double l = timeCompressions();
        if (round == 0 || o < t.opensslMs) t.opensslMs = o;
        if (round == 0 || m < t.ownMs) t.ownMs = m;
        if (round == 0 || l < t.limitMs) t.limitMs = l;
    }
    if (!t.ok) {
        std::fprintf(stderr, "kivro-bench: a verifier could not be derived\n");
    } else if (own != reference) {
        std::fprintf(stderr, "kivro-bench: kivro_Pbkdf2Sha256 differs from PKCS5_PBKDF2_HMAC\n");
        t.ok = false;
    }
    if (!kivro_Pbkdf2Sha256Direct()) {
        std::fprintf(stderr, "kivro-bench: built on the library's PBKDF2 (fallback)\n");
    }
#ifdef OPENSSL_NO_DEPRECATED_3_0
    std::fprintf(stderr, "kivro-bench: the crypto library has no bare SHA-256 compression\n");
#endif
    return t;
}

const Timings &timings() {
    static const Timings t = measure();
    return t;
}

} // namespace

/* Only a correct digest counts: ours must equal the library's. */
double verifierOpensslMs() { return timings().ok ? timings().opensslMs : failed(); }

double verifierMs() { return timings().ok ? timings().ownMs : failed(); }

double sha256LimitMs() { return timings().limitMs; }

double verifierLimitRatio() { return verifierMs() / sha256LimitMs(); }

double verifierSpeedup() { return verifierOpensslMs() / verifierMs(); }

} // namespace bench
