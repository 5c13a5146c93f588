// module_search.cpp: where a module's file is found.  Names are compared
// without regard to case, as the platform's module names always were, so a
// directory is scanned when the name as given does not match exactly.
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

std::optional<fs::path> findIn(const fs::path &dir, const std::string &file) {
    std::error_code ec;
    for (const auto &name : {file, lowerAscii(file)}) {
        fs::path candidate = dir / name;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    // The first match in name order, so that the answer does not depend on
    // the order in which the directory lists its entries.
    std::optional<fs::path> best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (!equalIgnoringCase(entry, file) || !it->is_regular_file(ec)) continue;
        if (!best || it->path() < *best) best = it->path();
    }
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

std::optional<fs::path> findModuleFile(std::string_view name) {
    std::string file = std::string(name) + ".so";
    for (const auto &dir : searchDirs())
        if (auto found = findIn(dir, file)) return found;
    return std::nullopt;
}

}  // namespace dos::detail
