// crypto.h: the crypto library's random bytes and constant-time comparison,
// for the desktop lock-up record.  The library is loaded at the first call,
// not with the platform: most runs never need it, and the time of a command
// handed to a running shell is mostly its process starting.
#ifndef PRF_CRYPTO_H
#define PRF_CRYPTO_H

#include <cstddef>
#include <span>

namespace prf {

// Fills out from the crypto library's random source; false when it fails
// or the library cannot be loaded.
bool randomBytes(std::span<unsigned char> out);

// True when the n bytes at a and b are the same, compared in a time that
// does not tell where they differ; false too when the library cannot be
// loaded.
bool sameBytes(const void *a, const void *b, std::size_t n);

}  // namespace prf

#endif /* PRF_CRYPTO_H */
