// module_search.cpp: where a module's file is found.  Names are compared
// without regard to case, as the platform's module names always were, so a
// directory is scanned when the name as given does not match exactly.  A
// directory that cannot be read ends the search with the system's cause:
// passing over it could load another module of the name from further on.
#include <cstdlib>

#include "module_internal.h"

namespace dos::detail {
namespace {

namespace fs = std::filesystem;

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lowerAscii(a) == lowerAscii(b);
}

std::vector<fs::path> searchDirs() {
    std::vector<fs::path> dirs;
    if (const char *libpath = std::getenv("LIBPATH")) {
        std::string_view rest(libpath);
        while (!rest.empty()) {
            size_t cut = rest.find_first_of(";:");
            std::string_view dir = rest.substr(0, cut);
            if (!dir.empty()) dirs.emplace_back(dir);
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        }
    }
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // The build tree keeps modules in ../lib, an installed tree in its
        // private ../lib/workplace.
        fs::path parent = program.parent_path();
        dirs.push_back(parent);
        dirs.push_back((parent / ".." / "lib" / "workplace").lexically_normal());
        dirs.push_back((parent / ".." / "lib").lexically_normal());
    }
    return dirs;
}

// A directory that is not there (or names no directory) holds nothing;
// any other failure to look into it is the system's, and told.
bool absent(const std::error_code &ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

bool cannotRead(const fs::path &dir, const std::error_code &ec, Problem &problem) {
    problem.err = ec.value();
    problem.text = "the directory " + dir.string() + " of the module search path cannot be read: " + ec.message();
    return true;
}

std::optional<fs::path> findIn(const fs::path &dir, const std::string &file, Problem &problem) {
    std::error_code ec;
    for (const auto &name : {file, lowerAscii(file)}) {
        fs::path candidate = dir / name;
        if (fs::is_regular_file(candidate, ec)) return candidate;
        if (ec && !absent(ec) && cannotRead(dir, ec, problem)) return std::nullopt;
    }
    // The first match in name order, so that the answer does not depend on
    // the order in which the directory lists its entries.
    std::optional<fs::path> best;
    fs::directory_iterator it(dir, ec), end;
    if (ec) {
        if (!absent(ec)) cannotRead(dir, ec, problem);
        return std::nullopt;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::string entry = it->path().filename().string();
        if (!equalIgnoringCase(entry, file)) continue;
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        if (!best || it->path() < *best) best = it->path();
    }
    if (ec && cannotRead(dir, ec, problem)) return std::nullopt;
    return best;
}

}  // namespace

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isModuleName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

std::optional<fs::path> findModuleFile(std::string_view name, Problem &problem) {
    std::string file = std::string(name) + ".so";
    std::string searched;
    for (const auto &dir : searchDirs()) {
        if (auto found = findIn(dir, file, problem)) return found;
        if (problem.err != 0) return std::nullopt;
        searched += (searched.empty() ? "" : ", ") + dir.string();
    }
    problem.text = "no file " + file + " in the module search path (" + searched + ")";
    return std::nullopt;
}

std::optional<fs::path> findModuleFile(std::string_view name) {
    Problem ignored;
    return findModuleFile(name, ignored);
}

}  // namespace dos::detail
