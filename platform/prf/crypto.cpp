// crypto.cpp: the crypto library's calls, found once at first use.  The
// library stays loaded for the life of the process; a module that links it
// already shares the same one.
#include "prf/crypto.h"

#include <dlfcn.h>

#include <openssl/crypto.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

namespace prf {
namespace {

#define PRF_TEXT_OF(x) #x
#define PRF_TEXT(x) PRF_TEXT_OF(x)
#ifdef OPENSSL_SHLIB_VERSION
constexpr const char *kLibrary = "libcrypto.so." PRF_TEXT(OPENSSL_SHLIB_VERSION);
#else
constexpr const char *kLibrary = "libcrypto.so." SHLIB_VERSION_NUMBER;
#endif

struct Calls {
    decltype(&RAND_bytes) randBytes = nullptr;
    decltype(&CRYPTO_memcmp) memcmp = nullptr;
};

const Calls &calls()
{
    static const Calls found = [] {
        Calls c;
        void *library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return c;
        c.randBytes = reinterpret_cast<decltype(&RAND_bytes)>(::dlsym(library, "RAND_bytes"));
        c.memcmp = reinterpret_cast<decltype(&CRYPTO_memcmp)>(::dlsym(library, "CRYPTO_memcmp"));
        return c;
    }();
    return found;
}

}  // namespace

bool randomBytes(std::span<unsigned char> out)
{
    auto randBytes = calls().randBytes;
    return randBytes != nullptr && randBytes(out.data(), static_cast<int>(out.size())) == 1;
}

bool sameBytes(const void *a, const void *b, std::size_t n)
{
    auto memcmp = calls().memcmp;
    return memcmp != nullptr && memcmp(a, b, n) == 0;
}

}  // namespace prf
