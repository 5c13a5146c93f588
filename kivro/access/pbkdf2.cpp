/*
** pbkdf2.cpp: PBKDF2-HMAC-SHA-256 on bare SHA-256 compressions.
**
** A verifier costs 600,000 iterations, and each iteration is two HMAC-SHA-256
** calls.  Done through the crypto library's HMAC, every call sets up and
** tears down digest contexts; that overhead is several times the hashing
** itself.  Here the HMAC key is absorbed once (the key blocks xor ipad and
** xor opad are compressed once per password), and each iteration is then
** exactly two compressions of a 64-byte block whose padding and length are
** written once: the inner block holds the previous U, the outer block the
** inner digest.  That is the least work the construction allows.
**
** The low-level SHA-256 interface is deprecated in the crypto library's
** current series; its warnings are silenced for this file alone.  Where the
** interface is missing, or KIVRO_PBKDF2_FALLBACK is defined, the library's
** PKCS5_PBKDF2_HMAC is used instead and gives the same bytes.
*/
#define OPENSSL_SUPPRESS_DEPRECATED 1 /* before the first crypto header */

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#if defined(__SSSE3__)
#include <tmmintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pbkdf2.h"

#if defined(KIVRO_PBKDF2_FALLBACK) || defined(OPENSSL_NO_DEPRECATED_3_0)
#define KIVRO_PBKDF2_DIRECT 0
#else
#define KIVRO_PBKDF2_DIRECT 1
#endif

/*
** The argument checks shared by both ways.  Every length must fit the int
** of the library's interface, so that both ways accept the same calls.
*/
static BOOL argumentsValid(const BYTE *password, size_t cbPassword, const BYTE *salt,
                           size_t cbSalt, ULONG iterations, const BYTE *out, size_t cbOut) {
    if (iterations == 0 || iterations > (ULONG)INT_MAX) return FALSE;
    if (cbPassword > (size_t)INT_MAX || cbSalt > (size_t)INT_MAX || cbOut > (size_t)INT_MAX) {
        return FALSE;
    }
    if ((password == NULL && cbPassword != 0) || (salt == NULL && cbSalt != 0)) return FALSE;
    if (out == NULL && cbOut != 0) return FALSE;
    return TRUE;
}

/* The library's PBKDF2 on arguments already checked. */
static BOOL libraryPbkdf2(const BYTE *password, size_t cbPassword, const BYTE *salt,
                          size_t cbSalt, ULONG iterations, BYTE *out, size_t cbOut) {
    static const BYTE empty[1] = {0};
    if (password == NULL) password = empty;
    if (salt == NULL) salt = empty;
    if (PKCS5_PBKDF2_HMAC((const char *)password, (int)cbPassword, salt, (int)cbSalt,
                          (int)iterations, EVP_sha256(), (int)cbOut, out) != 1) {
        OPENSSL_cleanse(out, cbOut);
        return FALSE;
    }
    return TRUE;
}

#if KIVRO_PBKDF2_DIRECT

#define SHA_BLOCK  64  /* bytes per compression */
#define SHA_WORDS  8   /* words of the chaining state */
#define SHA_DIGEST 32

/*
** Writes the eight state words as the 32 digest bytes, high byte first.
** The compression reads its block in 16-byte loads straight after this
** store; written a byte or a word at a time, every such load would wait
** for the stores to drain instead of taking the data from them, which costs
** a fifth of the compression.  So the digest is stored in two 16-byte
** halves, byte-swapped in registers.
*/
#if defined(__SSE2__)
static inline __m128i byteSwapWords(__m128i x) {
#if defined(__SSSE3__)
    /* One shuffle where the target has it: the swap is on the critical path. */
    return _mm_shuffle_epi8(x, _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3));
#else
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xb1), 0xb1); /* swap half-words */
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
#endif
}

static inline void storeDigest(BYTE *p, const SHA_LONG *h) {
    __m128i lo = _mm_loadu_si128((const __m128i *)h);
    __m128i hi = _mm_loadu_si128((const __m128i *)(h + 4));
    _mm_storeu_si128((__m128i *)p, byteSwapWords(lo));
    _mm_storeu_si128((__m128i *)(p + 16), byteSwapWords(hi));
}
#elif defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
/* Elsewhere the compiler's generic vectors give the same two wide stores.
** They are swapped in place: a vector passed or returned by value has no
** fixed calling convention on a target without vector registers. */
typedef SHA_LONG ShaWordVector __attribute__((vector_size(16)));

static inline void byteSwapWords(ShaWordVector *x) {
    *x = (*x << 24) | ((*x & 0xff00) << 8) | ((*x >> 8) & 0xff00) | (*x >> 24);
}

static inline void storeDigest(BYTE *p, const SHA_LONG *h) {
    ShaWordVector lo, hi;
    memcpy(&lo, h, sizeof lo);
    memcpy(&hi, h + 4, sizeof hi);
    byteSwapWords(&lo);
    byteSwapWords(&hi);
    memcpy(p, &lo, sizeof lo);
    memcpy(p + 16, &hi, sizeof hi);
}
#else
static inline void storeDigest(BYTE *p, const SHA_LONG *h) {
    for (int i = 0; i < SHA_WORDS; ++i) {
        SHA_LONG w = h[i];
        p[4 * i + 0] = (BYTE)(w >> 24);
        p[4 * i + 1] = (BYTE)(w >> 16);
        p[4 * i + 2] = (BYTE)(w >> 8);
        p[4 * i + 3] = (BYTE)w;
    }
}
#endif

/*
** A message hashed through compressions alone: ctx.h is the chaining state,
** buf the unfinished block, total the bytes taken so far (any prefix that
** ctx.h already holds included).  Used only where the message is not one
** digest long: the first U of each output block and a long password.
*/
typedef struct {
    SHA256_CTX ctx;
    BYTE       buf[SHA_BLOCK];
    size_t     fill;
    uint64_t   total;
} ShaStream;

static void streamAbsorb(ShaStream *s, const BYTE *p, size_t n) {
    while (n > 0) {
        if (s->fill == 0 && n >= SHA_BLOCK) {
            SHA256_Transform(&s->ctx, p);
            p += SHA_BLOCK;
            n -= SHA_BLOCK;
            s->total += SHA_BLOCK;
            continue;
        }
        size_t take = SHA_BLOCK - s->fill;
        if (take > n) take = n;
        memcpy(s->buf + s->fill, p, take);
        s->fill += take;
        s->total += take;
        p += take;
        n -= take;
        if (s->fill == SHA_BLOCK) {
            SHA256_Transform(&s->ctx, s->buf);
            s->fill = 0;
        }
    }
}

/* Pads and compresses the last block(s); the digest is then s->ctx.h. */
static void streamFinish(ShaStream *s) {
    uint64_t bits = s->total * 8;
    s->buf[s->fill++] = 0x80;
    if (s->fill > SHA_BLOCK - 8) {
        memset(s->buf + s->fill, 0, SHA_BLOCK - s->fill);
        SHA256_Transform(&s->ctx, s->buf);
        s->fill = 0;
    }
    memset(s->buf + s->fill, 0, SHA_BLOCK - 8 - s->fill);
    for (int i = 0; i < 8; ++i) s->buf[SHA_BLOCK - 8 + i] = (BYTE)(bits >> (56 - 8 * i));
    SHA256_Transform(&s->ctx, s->buf);
}

/*
** The HMAC key states: inner holds the key block xor ipad, outer the key
** block xor opad, each compressed once from the initial value.  A password
** longer than a block is replaced by its digest first, as HMAC requires.
*/
static BOOL prepareKey(const BYTE *password, size_t cbPassword, SHA256_CTX *inner,
                       SHA256_CTX *outer) {
    BYTE key[SHA_BLOCK];
    BYTE pad[SHA_BLOCK];
    BOOL ok = TRUE;

    memset(key, 0, sizeof key);
    if (cbPassword > SHA_BLOCK) {
        ShaStream s;
        if (SHA256_Init(&s.ctx) != 1) ok = FALSE;
        s.fill = 0;
        s.total = 0;
        if (ok) {
            streamAbsorb(&s, password, cbPassword);
            streamFinish(&s);
            storeDigest(key, s.ctx.h);
        }
        OPENSSL_cleanse(&s, sizeof s);
    } else if (cbPassword > 0) {
        memcpy(key, password, cbPassword);
    }
    if (ok) {
        for (int i = 0; i < SHA_BLOCK; ++i) pad[i] = (BYTE)(key[i] ^ 0x36);
        ok = SHA256_Init(inner) == 1;
        if (ok) SHA256_Transform(inner, pad);
    }
    if (ok) {
        for (int i = 0; i < SHA_BLOCK; ++i) pad[i] = (BYTE)(key[i] ^ 0x5c);
        ok = SHA256_Init(outer) == 1;
        if (ok) SHA256_Transform(outer, pad);
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    return ok;
}

/*
** A block that carries one digest after a key block: 32 digest bytes, the
** 0x80 marker, zeros, and the length 64 + 32 bytes = 768 bits.  Only the
** digest bytes change from one iteration to the next.
*/
static void initDigestBlock(BYTE *block) {
    memset(block, 0, SHA_BLOCK);
    block[SHA_DIGEST] = 0x80;
    block[SHA_BLOCK - 2] = 0x03; /* 768 = 0x0300 */
}

/* One output block T_i: U_1 from salt || INT(i), then iterations - 1 more. */
static void deriveBlock(const SHA256_CTX *inner, const SHA256_CTX *outer, const BYTE *salt,
                        size_t cbSalt, ULONG index, ULONG iterations, BYTE *innerBlock,
                        BYTE *outerBlock, BYTE *t) {
    ShaStream s;
    SHA256_CTX work;
    SHA_LONG acc[SHA_WORDS];
    BYTE counter[4] = {(BYTE)(index >> 24), (BYTE)(index >> 16), (BYTE)(index >> 8),
                       (BYTE)index};

    s.ctx = *inner;
    s.fill = 0;
    s.total = SHA_BLOCK;
    if (cbSalt > 0) streamAbsorb(&s, salt, cbSalt);
    streamAbsorb(&s, counter, sizeof counter);
    streamFinish(&s);
    storeDigest(outerBlock, s.ctx.h);
    work = *outer;
    SHA256_Transform(&work, outerBlock);
    memcpy(acc, work.h, sizeof acc);

    /* The hot loop: two compressions and a fold per iteration. */
    for (ULONG n = 1; n < iterations; ++n) {
        storeDigest(innerBlock, work.h);
        memcpy(work.h, inner->h, sizeof work.h);
        SHA256_Transform(&work, innerBlock);
        storeDigest(outerBlock, work.h);
        memcpy(work.h, outer->h, sizeof work.h);
        SHA256_Transform(&work, outerBlock);
        for (int w = 0; w < SHA_WORDS; ++w) acc[w] ^= work.h[w];
    }
    storeDigest(t, acc);
    OPENSSL_cleanse(&s, sizeof s);
    OPENSSL_cleanse(&work, sizeof work);
    OPENSSL_cleanse(acc, sizeof acc);
}

static BOOL directPbkdf2(const BYTE *password, size_t cbPassword, const BYTE *salt,
                         size_t cbSalt, ULONG iterations, BYTE *out, size_t cbOut) {
    SHA256_CTX inner, outer;
    BYTE innerBlock[SHA_BLOCK], outerBlock[SHA_BLOCK], t[SHA_DIGEST];

    if (!prepareKey(password, cbPassword, &inner, &outer)) {
        OPENSSL_cleanse(&inner, sizeof inner);
        OPENSSL_cleanse(&outer, sizeof outer);
        return FALSE;
    }
    initDigestBlock(innerBlock);
    initDigestBlock(outerBlock);
    /* cbOut <= INT_MAX, so the block index stays far below 2^32. */
    size_t done = 0;
    for (ULONG index = 1; done < cbOut; ++index) {
        deriveBlock(&inner, &outer, salt, cbSalt, index, iterations, innerBlock, outerBlock, t);
        size_t take = cbOut - done < SHA_DIGEST ? cbOut - done : SHA_DIGEST;
        memcpy(out + done, t, take);
        done += take;
    }
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(innerBlock, sizeof innerBlock);
    OPENSSL_cleanse(outerBlock, sizeof outerBlock);
    OPENSSL_cleanse(t, sizeof t);
    return TRUE;
}

#endif /* KIVRO_PBKDF2_DIRECT */

BOOL kivro_Pbkdf2Sha256(const BYTE *password, size_t cbPassword, const BYTE *salt,
                        size_t cbSalt, ULONG iterations, BYTE *out, size_t cbOut) {
    if (!argumentsValid(password, cbPassword, salt, cbSalt, iterations, out, cbOut)) {
        return FALSE;
    }
    if (cbOut == 0) return TRUE;
#if KIVRO_PBKDF2_DIRECT
    return directPbkdf2(password, cbPassword, salt, cbSalt, iterations, out, cbOut);
#else
    return libraryPbkdf2(password, cbPassword, salt, cbSalt, iterations, out, cbOut);
#endif
}

BOOL kivro_Pbkdf2Sha256Reference(const BYTE *password, size_t cbPassword, const BYTE *salt,
                                 size_t cbSalt, ULONG iterations, BYTE *out, size_t cbOut) {
    if (!argumentsValid(password, cbPassword, salt, cbSalt, iterations, out, cbOut)) {
        return FALSE;
    }
    if (cbOut == 0) return TRUE;
    return libraryPbkdf2(password, cbPassword, salt, cbSalt, iterations, out, cbOut);
}

BOOL kivro_Pbkdf2Sha256Direct(void) { return KIVRO_PBKDF2_DIRECT ? TRUE : FALSE; }
