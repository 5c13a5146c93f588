// wpdef.cpp: the module definition compiler.  From a module definition file
// it writes the linker version script that exports exactly the module's
// exports, the C++ source that places the module's name, description and
// ordinal table in its module section, and, if asked, the list of export
// names, one a line.
//
//   wpdef [-n name] [-m version-script] [-o source.cpp] [-e names.txt] module.def
#include <cstdio>
#include <string>

#include "def_parser.h"
#include "filewrite.h"
#include "res/format.h"
#include "writers.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: wpdef [-n name] [-m version-script] [-o source.cpp] [-e names.txt] module.def\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    std::string name, map, source, names, file;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string *target = arg == "-n" ? &name : arg == "-m" ? &map : arg == "-o" ? &source
                              : arg == "-e" ? &names : nullptr;
        if (target) {
            if (i + 1 >= argc) return usage();
            *target = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else if (file.empty()) {
            file = arg;
        } else {
            return usage();
        }
    }
    if (file.empty()) return usage();

    def::Outcome outcome = def::parse(file, name);
    if (!outcome.module) {
        std::fprintf(stderr, "%s\n", outcome.error.c_str());
        return 1;
    }
    const res::ModuleInfo &module = *outcome.module;
    std::string defName = std::filesystem::path(file).filename().string();
    auto failWrite = [](const std::string &path) {
        std::fprintf(stderr, "wpdef: cannot write '%s'\n", path.c_str());
        return 1;
    };
    if (!map.empty() && !tools::writeFile(map, def::versionScript(module, defName))) return failWrite(map);
    if (!source.empty()) {
        auto section = tools::writeModuleInfo(module);
        if (!tools::writeFile(source, tools::sectionSource(res::format::kModuleSection,
                                                           "Module information from " + defName, section)))
            return failWrite(source);
    }
    if (!names.empty()) {
        std::string list;
        for (const auto &e : module.exports) list += e.name + "\n";
        if (!tools::writeFile(names, list)) return failWrite(names);
    }
    return 0;
}
