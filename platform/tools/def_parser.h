// def_parser.h: reads a module definition file: the module's name, its
// description and its exports by ordinal.
//
//   LIBRARY name [INITINSTANCE | INITGLOBAL] [TERMINSTANCE | TERMGLOBAL]
//   DESCRIPTION 'text'
//   EXPORTS
//       name @ordinal [DATA]
//
// ';' starts a comment; keywords are read without regard to case.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "res/directory.h"

namespace def {

struct Outcome {
    std::optional<res::ModuleInfo> module;
    std::string error;   // "file:line: message" when it failed
};

// `expectedName`, when given, is the name the build gives the module; the
// LIBRARY statement must agree with it (without regard to case).
Outcome parse(const std::filesystem::path &file, std::string_view expectedName = {});

// A linker version script that exports exactly the module's exports.
std::string versionScript(const res::ModuleInfo &module, std::string_view defName);

}  // namespace def
