// module_elf.cpp: reads chosen sections of an ELF file through its section
// header table.  The file may be anything a user put on LIBPATH, so every
// offset and size is checked against the file's length before it is read.
#include <elf.h>

#include <cstring>
#include <fstream>

#include "module_internal.h"

namespace dos::detail {
namespace {

// No section that the build makes comes near this.
constexpr uint64_t kMaxSection = 64u << 20;
constexpr uint64_t kMaxSections = 1u << 16;

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
using Ehdr = Elf64_Ehdr;
using Shdr = Elf64_Shdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Shdr = Elf32_Shdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kData = ELFDATA2LSB;
#else
constexpr unsigned char kData = ELFDATA2MSB;
#endif

class File {
public:
    explicit File(const std::filesystem::path &path) : in_(path, std::ios::binary) {
        std::error_code ec;
        size_ = std::filesystem::file_size(path, ec);
        if (ec) in_.setstate(std::ios::failbit);
    }
    bool ok() const { return static_cast<bool>(in_); }

    bool read(uint64_t offset, void *out, uint64_t count) {
        if (offset > size_ || count > size_ - offset) return false;
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char *>(out), static_cast<std::streamsize>(count));
        return static_cast<bool>(in_);
    }
    std::optional<std::vector<uint8_t>> bytes(uint64_t offset, uint64_t count) {
        if (count > kMaxSection) return std::nullopt;
        std::vector<uint8_t> out(count);
        if (!read(offset, out.data(), count)) return std::nullopt;
        return out;
    }

private:
    std::ifstream in_;
    uint64_t size_ = 0;
};

}  // namespace

std::optional<Sections> readElfSections(const std::filesystem::path &path,
                                        const std::vector<std::string_view> &names) {
    File file(path);
    Ehdr eh{};
    if (!file.ok() || !file.read(0, &eh, sizeof eh)) return std::nullopt;
    if (eh.e_ident[EI_MAG0] != ELFMAG0 || eh.e_ident[EI_MAG1] != ELFMAG1 ||
        eh.e_ident[EI_MAG2] != ELFMAG2 || eh.e_ident[EI_MAG3] != ELFMAG3 ||
        eh.e_ident[EI_CLASS] != kClass || eh.e_ident[EI_DATA] != kData)
        return std::nullopt;
    Sections found;
    if (eh.e_shoff == 0) return found;  // no section table: none of ours
    if (eh.e_shentsize != sizeof(Shdr)) return std::nullopt;

    // Section 0 holds the real count and string table index when they do not
    // fit in the file header.
    Shdr first{};
    if (!file.read(eh.e_shoff, &first, sizeof first)) return std::nullopt;
    uint64_t count = eh.e_shnum != 0 ? eh.e_shnum : first.sh_size;
    uint64_t strIndex = eh.e_shstrndx != SHN_XINDEX ? eh.e_shstrndx : first.sh_link;
    if (count == 0 || count > kMaxSections || strIndex >= count) return std::nullopt;

    std::vector<Shdr> headers(count);
    if (!file.read(eh.e_shoff, headers.data(), count * sizeof(Shdr))) return std::nullopt;
    const Shdr &strtab = headers[strIndex];
    auto strings = file.bytes(strtab.sh_offset, strtab.sh_size);
    if (!strings) return std::nullopt;

    for (const Shdr &sh : headers) {
        if (sh.sh_name >= strings->size()) continue;
        const char *begin = reinterpret_cast<const char *>(strings->data()) + sh.sh_name;
        size_t room = strings->size() - sh.sh_name;
        std::string_view name(begin, strnlen(begin, room));
        bool wanted = false;
        for (auto n : names) wanted = wanted || n == name;
        if (!wanted || sh.sh_type == SHT_NOBITS || found.count(name)) continue;
        auto bytes = file.bytes(sh.sh_offset, sh.sh_size);
        if (!bytes) return std::nullopt;
        found.emplace(std::string(name), std::move(*bytes));
    }
    return found;
}

}  // namespace dos::detail
