/*
** secret.cpp: making and comparing the desktop's token.
*/
#include "secret.h"

#include <array>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace workplace::web {

std::optional<std::string> makeToken() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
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
