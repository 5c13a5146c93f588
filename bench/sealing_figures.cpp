/*
** sealing_figures.cpp: what the sealing library costs on this machine, the
** figures docs/design/sealing.md rests on.  libsodium alone, no part of the
** shell: one Argon2id derivation with the sealing parameters, a folder key
** wrapped and unwrapped, 100 MB sealed and opened in memory (the AEAD one
** piece at a time, and its stream form), and an unlock of a sealed folder
** of 10,000 rows by the design's path.  Every figure is one thread: the
** shell's own.  Built only where libsodium is found.
*/
#include "bench.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench {
namespace {

/* The sealing parameters of the design: Argon2id, 128 MiB, five passes,
** 64 bytes out (half the verifier's digest, half the key that wraps the
** folder's key). */
constexpr unsigned long long kOpsLimit = 5;
constexpr size_t kMemLimit = size_t{128} << 20;
constexpr size_t kDerived = 64;

constexpr size_t kContentBytes = size_t{100} * 1000 * 1000;   /* 100 MB */
constexpr size_t kPiece = size_t{64} << 10;                   /* the stream's piece */
constexpr int kRows = 10000;
constexpr size_t kRowBlock = 512;                             /* rows padded to this */
constexpr int kRounds = 3;

const char kPassword[] = "TULIPBED";

bool ready() {
    static const bool initialised = sodium_init() >= 0;
    if (!initialised) std::fprintf(stderr, "kivro-bench: libsodium could not be initialised\n");
    return initialised;
}

/* The binding of a sealed value: the folder, the object, its version. */
struct Binding {
    std::uint32_t folder, object;
    std::uint64_t version;
};

bool derive(const unsigned char salt[crypto_pwhash_SALTBYTES], unsigned char out[kDerived]) {
    return crypto_pwhash(out, kDerived, kPassword, sizeof kPassword - 1, salt, kOpsLimit, kMemLimit,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

/* A sealed value: nonce, then the cipher text with its tag. */
std::vector<unsigned char> sealValue(const unsigned char *plain, size_t size, const Binding &ad,
                                     const unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES]) {
    std::vector<unsigned char> out(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + size +
                                   crypto_aead_xchacha20poly1305_ietf_ABYTES);
    randombytes_buf(out.data(), crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &written,
                                               plain, size, reinterpret_cast<const unsigned char *>(&ad), sizeof ad,
                                               nullptr, out.data(), key);
    return out;
}

bool openValue(const std::vector<unsigned char> &sealed, const Binding &ad,
               const unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES], unsigned char *plain) {
    unsigned long long size = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(
               plain, &size, nullptr, sealed.data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
               sealed.size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, reinterpret_cast<const unsigned char *>(&ad),
               sizeof ad, sealed.data(), key) == 0;
}

/* ---- The derivation ------------------------------------------------- */

double kdfMs() {
    static const double ms = [] {
        if (!ready()) return failed();
        unsigned char salt[crypto_pwhash_SALTBYTES], out[kDerived];
        randombytes_buf(salt, sizeof salt);
        bool ok = true;
        double best = bestOfMs(kRounds, [&] { ok = derive(salt, out) && ok; });
        sodium_memzero(out, sizeof out);
        if (!ok) {
            std::fprintf(stderr, "kivro-bench: crypto_pwhash failed (out of memory?)\n");
            return failed();
        }
        return best;
    }();
    return ms;
}

/* ---- 100 MB in memory ----------------------------------------------- */

struct Throughput {
    double aeadMbS, streamMbS, streamOpenMs;
};

Throughput throughput() {
    Throughput t{failed(), failed(), failed()};
    if (!ready()) return t;
    std::vector<unsigned char> plain(kContentBytes), back(kContentBytes);
    randombytes_buf(plain.data(), plain.size());
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    crypto_aead_xchacha20poly1305_ietf_keygen(key);
    const size_t pieces = (kContentBytes + kPiece - 1) / kPiece;
    const double mb = double(kContentBytes) / 1e6;

    /* The AEAD one piece at a time, each with its own nonce and binding:
    ** what a sealed row is, at the size of a stream's piece. */
    std::vector<std::vector<unsigned char>> sealed(pieces);
    bool ok = true;
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        double sealMs = bestOfMs(1, [&] {
            for (size_t i = 0; i < pieces; ++i) {
                size_t size = std::min(kPiece, kContentBytes - i * kPiece);
                sealed[i] = sealValue(plain.data() + i * kPiece, size, Binding{1, std::uint32_t(i), 1}, key);
            }
        });
        double openMs = bestOfMs(1, [&] {
            for (size_t i = 0; i < pieces; ++i)
                ok = openValue(sealed[i], Binding{1, std::uint32_t(i), 1}, key, back.data() + i * kPiece) && ok;
        });
        if (round == 0 || sealMs + openMs < best) best = sealMs + openMs;
    }
    if (!ok || back != plain) {
        std::fprintf(stderr, "kivro-bench: the AEAD did not give back what it sealed\n");
        return t;
    }
    t.aeadMbS = mb / (best / 1000.0);
    sealed.clear();

    /* The stream form: one header, pieces of 64 KiB, the last one tagged
    ** final, the binding as additional data of every piece. */
    std::vector<unsigned char> stream(kContentBytes + pieces * crypto_secretstream_xchacha20poly1305_ABYTES);
    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    const Binding ad{1, 2, 1};
    const auto *adBytes = reinterpret_cast<const unsigned char *>(&ad);
    double bestOpen = 0;
    best = 0;
    for (int round = 0; round < kRounds; ++round) {
        double sealMs = bestOfMs(1, [&] {
            crypto_secretstream_xchacha20poly1305_state st;
            crypto_secretstream_xchacha20poly1305_init_push(&st, header, key);
            unsigned char *out = stream.data();
            for (size_t i = 0; i < pieces; ++i) {
                size_t size = std::min(kPiece, kContentBytes - i * kPiece);
                unsigned char tag = i + 1 == pieces ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0;
                unsigned long long written = 0;
                crypto_secretstream_xchacha20poly1305_push(&st, out, &written, plain.data() + i * kPiece, size, adBytes,
                                                           sizeof ad, tag);
                out += written;
            }
        });
        bool final = false;
        double openMs = bestOfMs(1, [&] {
            crypto_secretstream_xchacha20poly1305_state st;
            if (crypto_secretstream_xchacha20poly1305_init_pull(&st, header, key) != 0) ok = false;
            const unsigned char *in = stream.data();
            for (size_t i = 0; i < pieces && ok; ++i) {
                size_t size = std::min(kPiece, kContentBytes - i * kPiece);
                unsigned long long got = 0;
                unsigned char tag = 0;
                if (crypto_secretstream_xchacha20poly1305_pull(&st, back.data() + i * kPiece, &got, &tag, in,
                                                               size + crypto_secretstream_xchacha20poly1305_ABYTES,
                                                               adBytes, sizeof ad) != 0)
                    ok = false;
                final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
                in += size + crypto_secretstream_xchacha20poly1305_ABYTES;
            }
        });
        ok = ok && final;
        if (round == 0 || sealMs + openMs < best) best = sealMs + openMs;
        if (round == 0 || openMs < bestOpen) bestOpen = openMs;
    }
    sodium_memzero(key, sizeof key);
    if (!ok || back != plain) {
        std::fprintf(stderr, "kivro-bench: the stream did not give back what it sealed\n");
        return t;
    }
    t.streamMbS = mb / (best / 1000.0);
    t.streamOpenMs = bestOpen;
    return t;
}

const Throughput &throughputs() {
    static const Throughput t = throughput();
    return t;
}

/* ---- An unlock by the design's path ---------------------------------- */

/* The derivation from the typed password; the folder's key unwrapped with
** its second half; every row of the folder opened and unpadded.  The rows
** are records of 10,000 objects as a home holds them (class, title, object
** id, style, saved state), padded to 512 bytes.  The content is not read:
** a content file is opened as a stream only when its data file is. */
struct Unlock {
    double wholeMs, rowsMs;
};

Unlock unlock() {
    Unlock u{failed(), failed()};
    if (!ready()) return u;
    unsigned char salt[crypto_pwhash_SALTBYTES];
    randombytes_buf(salt, sizeof salt);
    unsigned char derived[kDerived];
    if (!derive(salt, derived)) return u;
    unsigned char folderKey[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    crypto_aead_xchacha20poly1305_ietf_keygen(folderKey);
    const Binding wrapAd{1, 0, 1};
    std::vector<unsigned char> wrapped = sealValue(folderKey, sizeof folderKey, wrapAd, derived + 32);
    sodium_memzero(derived, sizeof derived);

    std::vector<std::vector<unsigned char>> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        std::string record = "WPDataFile\x1fLetter to the bank, draft " + std::to_string(i) + "\x1f\x1f" +
                             std::string(160, char('a' + i % 26));
        std::vector<unsigned char> padded(kRowBlock * ((record.size() + kRowBlock) / kRowBlock));
        std::memcpy(padded.data(), record.data(), record.size());
        size_t paddedSize = 0;
        if (sodium_pad(&paddedSize, padded.data(), record.size(), kRowBlock, padded.size()) != 0) return u;
        rows[i] = sealValue(padded.data(), paddedSize, Binding{1, std::uint32_t(i + 2), 1}, folderKey);
    }
    sodium_memzero(folderKey, sizeof folderKey);

    bool ok = true;
    std::vector<unsigned char> plain(4 * kRowBlock);
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    auto openRows = [&] {
        for (int i = 0; i < kRows && ok; ++i) {
            size_t unpadded = 0;
            size_t sealedSize = rows[i].size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES -
                                crypto_aead_xchacha20poly1305_ietf_ABYTES;
            ok = openValue(rows[i], Binding{1, std::uint32_t(i + 2), 1}, key, plain.data()) &&
                 sodium_unpad(&unpadded, plain.data(), sealedSize, kRowBlock) == 0;
        }
    };
    u.wholeMs = bestOfMs(kRounds, [&] {
        unsigned char typed[kDerived];
        ok = derive(salt, typed) && openValue(wrapped, wrapAd, typed + 32, key) && ok;
        sodium_memzero(typed, sizeof typed);
        openRows();
    });
    u.rowsMs = bestOfMs(kRounds, openRows);
    sodium_memzero(key, sizeof key);
    if (!ok) {
        std::fprintf(stderr, "kivro-bench: the sealed rows could not be opened\n");
        return Unlock{failed(), failed()};
    }
    return u;
}

const Unlock &unlocks() {
    static const Unlock u = unlock();
    return u;
}

} // namespace

double sealKdfMs() { return kdfMs(); }

double sealKdfMib() { return double(kMemLimit >> 20); }

double sealKdfVerifierRatio() { return sealKdfMs() / verifierMs(); }

double aeadMbS() { return throughputs().aeadMbS; }

double aeadStreamMbS() { return throughputs().streamMbS; }

double unsealEstimateMs() { return unlocks().wholeMs; }

double unsealRowsMs() { return unlocks().rowsMs; }

double unsealContentMs() { return throughputs().streamOpenMs; }

} // namespace bench
