// filewrite.cpp: file output of the build tools.  A file whose contents would
// not change is left alone, so that what the build compiles from it is not
// compiled again.
#include "filewrite.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace tools {

bool writeFile(const std::filesystem::path &path, std::span<const uint8_t> bytes) {
    {
        std::ifstream old(path, std::ios::binary);
        if (old) {
            std::vector<uint8_t> current((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
            if (current.size() == bytes.size() && std::equal(current.begin(), current.end(), bytes.begin()))
                return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out.good();
}

bool writeFile(const std::filesystem::path &path, std::string_view text) {
    return writeFile(path, std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

std::string depfile(const std::string &target, const std::vector<std::string> &deps) {
    auto escaped = [](const std::string &path) {
        std::string out;
        for (char c : path) {
            if (c == ' ' || c == '#' || c == '\\') out += '\\';
            if (c == '$') out += '$';
            out += c;
        }
        return out;
    };
    std::string out = escaped(target) + ":";
    for (const auto &d : deps) out += " \\\n  " + escaped(d);
    return out + "\n";
}

}  // namespace tools
