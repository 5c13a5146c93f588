// fuzz_verifier.cpp: the stored password texts of fuzzed bytes, as a saved
// state or an older shell may hand them over.  The text is told apart as a
// verifier or a legacy text, its salt read, and a typed text (also fuzzed)
// is sealed into a candidate against it and compared.  Every result stays
// inside the 100-byte field.
//
// Inputs: one byte of flags, the stored text (a length byte, then that many
// bytes, at most the whole field), the typed text (the rest).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "access/access.h"
#include "access/verifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    bool commonPwd = in.ConsumeBool();
    std::string stored = in.ConsumeBytesAsString(in.ConsumeIntegral<uint8_t>() % (KIVRO_PASSWORD_SIZE + 1));
    std::string typed = in.ConsumeRemainingBytesAsString();

    // The raw field, terminated or not, as the readers may meet it.
    KivroInfo info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.szPassword, stored.data(), stored.size());
    BYTE salt[KIVRO_SALT_SIZE] = {};
    BOOL isVerifier = kivro_IsVerifier(info.szPassword);
    if (kivro_ParseSalt(info.szPassword, salt) != isVerifier) std::abort();
    if (isVerifier) {
        // The salt it reads is the salt the text shows.
        char again[KIVRO_VERIFIER_SIZE];
        BYTE digest[KIVRO_DIGEST_SIZE] = {};
        kivro_FormatVerifier(salt, digest, again);
        if (std::memcmp(again, info.szPassword, KIVRO_VERIFIER_COLON + 1) != 0) std::abort();
    }

    // From here on the field holds a terminated text, as the class keeps it.
    info.szPassword[KIVRO_PASSWORD_SIZE - 1] = '\0';
    std::string reference = info.szPassword;
    info.fCommonPwd = commonPwd ? 1 : 0;
    SealCandidate(&info, typed.c_str());
    if (std::memchr(info.szPassword, '\0', sizeof info.szPassword) == nullptr) std::abort();
    size_t cch = std::strlen(info.szPassword);
    if (kivro_IsVerifier(reference.c_str()) && !commonPwd) {
        if (cch != 0 && cch != KIVRO_VERIFIER_LENGTH) std::abort();
    } else if (cch > std::strlen(typed.c_str())) {
        std::abort();   // a scrambled candidate is never longer than the typed text
    }
    BOOL match = MatchPassword(info.szPassword, reference.c_str());
    if (match && (cch == 0 || reference != info.szPassword)) std::abort();
    return 0;
}
