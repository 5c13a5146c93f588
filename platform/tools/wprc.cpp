// wprc.cpp: the resource compiler.  Compiles a resource script into the
// resource directory of a module, written as a C++ source that places it
// in the module's resource section and, if asked, as the bare section bytes.
//
//   wprc [-I dir]... [-o source.cpp] [-b section.bin] [-d depfile] script.rc
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filewrite.h"
#include "rc_compiler.h"
#include "res/format.h"
#include "writers.h"

namespace {

// Exit status 2 means a bad command line; a script that fails to compile or an output that cannot
// be written gives 1.
int usage() {
    std::fprintf(stderr, "usage: wprc [-I dir]... [-o source.cpp] [-b section.bin] [-d depfile] script.rc\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::filesystem::path> includeDirs;
    std::string source, binary, deps, script;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances the loop's own i, so the option's argument is not read again as an option or as
        // the script. False when the option is the last argument.
        auto value = [&](std::string &out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string dir;
        // The joined form: "-Iinc" adds "inc". A bare "-I" fails the size test and takes the next
        // argument instead. Directories keep their command-line order.
        if (arg.rfind("-I", 0) == 0 && arg.size() > 2) includeDirs.emplace_back(arg.substr(2));
        else if (arg == "-I") { if (!value(dir)) return usage(); includeDirs.emplace_back(dir); }
        else if (arg == "-o") { if (!value(source)) return usage(); }
        else if (arg == "-b") { if (!value(binary)) return usage(); }
        else if (arg == "-d") { if (!value(deps)) return usage(); }
        else if (!arg.empty() && arg[0] == '-') return usage();
        else if (script.empty()) script = arg;
        else return usage();
    }
    if (script.empty()) return usage();

    rc::Outcome outcome = rc::compile(script, includeDirs);
    if (!outcome.compiled) {
        std::fprintf(stderr, "%s\n", outcome.error.c_str());
        return 1;
    }
    // writeDirectory sorts its copy by type and then id, so the order of resources in the script
    // does not decide their order in the section.
    std::vector<uint8_t> section = tools::writeDirectory(outcome.compiled->resources);
    std::string name = std::filesystem::path(script).filename().string();
    auto failWrite = [](const std::string &path) {
        std::fprintf(stderr, "wprc: cannot write '%s'\n", path.c_str());
        return 1;
    };
    // Each output is written only if its option was given; with none of them the script is still
    // compiled and its errors reported.
    if (!source.empty() &&
        !tools::writeFile(source, tools::sectionSource(res::format::kResourceSection,
                                                       "Compiled resources of " + name, section)))
        return failWrite(source);
    if (!binary.empty() && !tools::writeFile(binary, section)) return failWrite(binary);
    // Comes last, so that a failed write of the source or the binary returns before the dependency
    // file is touched.
    if (!deps.empty()) {
        // The rule names one target: with "-o a.cpp -b a.bin" it is a.cpp, with "-b a.bin" alone
        // it is a.bin.
        std::string target = !source.empty() ? source : !binary.empty() ? binary : script;
        if (!tools::writeFile(deps, tools::depfile(target, outcome.compiled->dependencies)))
            return failWrite(deps);
    }
    return 0;
}
