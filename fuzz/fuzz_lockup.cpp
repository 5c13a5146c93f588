// fuzz_lockup.cpp: desktop lock-up records of fuzzed bytes and length in
// the user profile, read as a folder's prompt reads them: the record, its
// key, the password text it holds, and a typed text (also fuzzed) sealed in
// the desktop form and compared with it.
//
// Inputs: a length byte, that many bytes of record (longer than the 32 that
// are read, shorter, or none at all), then the typed text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "access/access.h"
#include "prf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    size_t length = in.ConsumeIntegralInRange<size_t>(0, 2 * LOCKUP_RECORD_SIZE);
    bool present = in.ConsumeBool();
    std::vector<uint8_t> record = in.ConsumeBytes<uint8_t>(length);
    std::string typed = in.ConsumeRemainingBytesAsString();

    // Each run starts as the class library does when it is loaded.
    std::memset(LockupRecord, 0, sizeof LockupRecord);
    const void *value = present ? (record.empty() ? static_cast<const void *>("") : record.data()) : nullptr;
    if (!PrfWriteProfileData(HINI_USERPROFILE, LOCKUP_APP, LOCKUP_KEY, value, static_cast<ULONG>(record.size())))
        std::abort();

    BOOL read = ReadLockupRecord();
    if (read != (present ? TRUE : FALSE)) std::abort();
    if (read && ScrambleKey != LOCKUP_DERIVE_KEY(LockupRecord[LOCKUP_SEED_OFFSET])) std::abort();
    if (!read && ScrambleKey != DEFAULT_SCRAMBLE_KEY) std::abort();
    // What was read is the start of the value; the rest is still zero.
    size_t got = read ? std::min(record.size(), sizeof LockupRecord) : 0;
    if (got != 0 && std::memcmp(LockupRecord, record.data(), got) != 0) std::abort();
    for (size_t i = got; i < sizeof LockupRecord; i++)
        if (LockupRecord[i] != 0) std::abort();

    // One byte more than the text can have, to see it never goes there.
    char password[LOCKUP_PASSWORD_SIZE + 2];
    std::memset(password, '#', sizeof password);
    kivro_LockupPassword(password);
    if (password[LOCKUP_PASSWORD_SIZE + 1] != '#' || std::strlen(password) > LOCKUP_PASSWORD_SIZE) std::abort();

    KivroInfo info;
    std::memset(&info, 0, sizeof info);
    info.fCommonPwd = 1;
    SealCandidate(&info, typed.c_str());
    BOOL match = MatchPassword(info.szPassword, password);
    if (match && (password[0] == '\0' || std::strcmp(info.szPassword, password) != 0)) std::abort();
    return 0;
}
