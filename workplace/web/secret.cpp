/*
** secret.cpp: making and comparing the desktop's token.
*/
#include "secret.h"

#include <array>
#include <cerrno>
#include <sys/random.h>

#include <openssl/crypto.h>

namespace workplace::web {

std::optional<std::string> makeToken() {
    std::array<unsigned char, 16> bytes{};
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token.push_back(kHex[b >> 4]);
        token.push_back(kHex[b & 0xF]);
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return token;
}

bool sameToken(std::string_view presented, std::string_view token) {
    /* The length is no secret: every token has 32 digits. */
    if (presented.size() != token.size() || token.empty()) return false;
    return CRYPTO_memcmp(presented.data(), token.data(), token.size()) == 0;
}

} // namespace workplace::web
