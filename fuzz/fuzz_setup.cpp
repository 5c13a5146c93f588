// fuzz_setup.cpp: setup strings of fuzzed bytes through a running shell.
// The scanner answers every keyword with a value that fits the buffer it
// was given, or not at all; WPObject's and the Kivro class's own keywords
// take whatever the string holds without harm.
//
// A Kivro folder's PASSWORD value is scanned into the class's own 20-byte
// buffer, but only strings without a PASSWORD that the class would seal
// reach the folder's wpSetup: each seal costs a slow digest, and sealing is
// fuzzed on its own (fuzz_verifier).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wps/host/shell.h"
#include "somcall.hpp"

namespace {

const char *const kKeywords[] = {
    "TITLE", "OBJECTID", "PASSWORD", "CLOSELOCK", "COMMONPWD", "NOMOVE", "NODELETE", "NORENAME",
};

// Saves are carried out and dropped: the objects made here never end.
class DroppingSink : public wps::StateSink {
public:
    void objectSaved(const wps::SavedObject &) override {}
};

struct Host {
    DroppingSink home;
    wps::FakeViewHost views;
    wps::Shell shell;
    WPObject *folder = nullptr;
    WPObject *kivro = nullptr;

    Host() {
        wps::ShellConfig config;
        config.sink = &home;
        config.views = &views;
        config.dialogActive = [] { return false; };
        if (!shell.start(config)) std::abort();
        if (shell.loadClass("Kivro", "kivro") == nullptr) std::abort();
        folder = shell.create("WPFolder", "TITLE=Fuzzed");
        kivro = shell.create("Kivro", "TITLE=Fuzzed Kivro");
        if (folder == nullptr || kivro == nullptr) std::abort();
        shell.endOfEvent();
    }
};

Host &host() {
    static Host h;
    return h;
}

// Asks for the size, then scans into a buffer of exactly that size and one
// byte less; the heap buffers let the address checker see any write past
// the end.
void scanChecked(WPObject *obj, const std::string &setup, const std::string &key) {
    auto scan = SOM_RESOLVE(WPObject, wpScanSetupString, obj);
    ULONG cb = 0;
    if (!scan(obj, setup.c_str(), key.c_str(), nullptr, &cb)) return;
    if (cb == 0) std::abort();
    std::vector<char> exact(cb);
    ULONG cbExact = cb;
    if (!scan(obj, setup.c_str(), key.c_str(), exact.data(), &cbExact)) std::abort();
    if (cbExact != cb || std::strlen(exact.data()) + 1 != cb) std::abort();
    if (cb > 1) {
        std::vector<char> small(cb - 1, '#');
        ULONG cbSmall = cb - 1;
        if (scan(obj, setup.c_str(), key.c_str(), small.data(), &cbSmall)) std::abort();
        if (cbSmall != cb - 1 || small[0] != '#') std::abort();
    }
}

// The class library's own scan: a 20-byte buffer.
bool kivroWouldSeal(WPObject *obj, const std::string &setup) {
    char value[20];
    ULONG cb = sizeof value;
    bool found = SOM_RESOLVE(WPObject, wpScanSetupString, obj)(obj, setup.c_str(), "PASSWORD", value, &cb);
    return found && value[0] != '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Host &h = host();
    FuzzedDataProvider in(data, size);
    std::string key = in.ConsumeBool() ? kKeywords[in.ConsumeIntegralInRange<size_t>(0, 7)]
                                       : in.ConsumeRandomLengthString(16);
    std::string setup = in.ConsumeRemainingBytesAsString();
    setup.resize(std::strlen(setup.c_str()));   // a setup string ends at its first zero

    scanChecked(h.folder, setup, key);
    for (const char *k : kKeywords) scanChecked(h.folder, setup, k);

    h.shell.setup(h.folder, setup);
    if (!kivroWouldSeal(h.kivro, setup)) h.shell.setup(h.kivro, setup);

    // A new object made with the string, then put out of memory again.
    if (WPObject *made = h.shell.create("WPFolder", setup)) h.shell.destroy(made);
    h.shell.endOfEvent();
    return 0;
}
