// fuzz_rc.cpp: resource scripts of fuzzed bytes through the resource
// compiler, held in memory.  A script either fails with a located message
// or compiles; what it compiles to reads back, and writes again to the very
// same bytes.
//
// The script's #include and POINTER files are looked for beside it, in an
// empty directory made for the run, so no input reaches the machine's files
// by a relative name.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "basedos.h"
#include "pmwin.h"
#include "rc_compiler.h"
#include "res/directory.h"
#include "res/templates.h"
#include "writers.h"

namespace {

std::string scriptName() {
    static std::string name = [] {
        char dir[] = "/tmp/fuzz_rc.XXXXXX";
        if (mkdtemp(dir) == nullptr) std::abort();
        return (std::filesystem::path(dir) / "fuzz.rc").string();
    }();
    return name;
}

void readsBack(const tools::Resource &r) {
    if (r.type == RT_DIALOG) {
        auto tmpl = res::readDialog(r.bytes);
        if (!tmpl) std::abort();
        auto again = tools::writeDialog(*tmpl);
        if (!again || *again != r.bytes) std::abort();
    } else if (r.type == RT_MENU) {
        auto menu = res::readMenu(r.bytes);
        if (!menu) std::abort();
        auto again = tools::writeMenu(*menu);
        if (!again || *again != r.bytes) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string name = scriptName();
    rc::Outcome outcome = rc::compileText(text, name, {});
    if (!outcome.compiled) {
        if (outcome.error.empty()) std::abort();   // a failure always says why
        return 0;
    }
    for (const tools::Resource &r : outcome.compiled->resources) readsBack(r);
    std::vector<uint8_t> section = tools::writeDirectory(outcome.compiled->resources);
    auto entries = res::readDirectory(section);
    if (!entries || entries->size() != outcome.compiled->resources.size()) std::abort();
    return 0;
}
