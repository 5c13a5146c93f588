// failing_random.h: the crypto library's random source made to fail for as
// long as a FailingRandom lives, in this process and in every module it
// loaded (they share the one crypto library).
#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED 1   // the method interface is the way in
#include <openssl/rand.h>

class FailingRandom {
public:
    FailingRandom() { RAND_set_rand_method(&failing_); }
    ~FailingRandom() { RAND_set_rand_method(RAND_OpenSSL()); }
    FailingRandom(const FailingRandom &) = delete;
    FailingRandom &operator=(const FailingRandom &) = delete;

private:
    static int noBytes(unsigned char *, int) { return 0; }
    static int noStatus() { return 0; }
    static inline RAND_METHOD failing_ = {nullptr, noBytes, nullptr, nullptr, noBytes, noStatus};
};
