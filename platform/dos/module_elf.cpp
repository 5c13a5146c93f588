// module_elf.cpp: reads chosen sections of an ELF file through its section
// header table.  The file may be anything a user put on LIBPATH, so every
// offset and size is checked against the file's length before it is read;
// a read that fails keeps the system's cause.
#include <elf.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// Reads at offsets of an open file of a known size, never past its end:
// a file still being written ends early and is refused, never overrun.
class File {
public:
    File(int fd, uint64_t size, Problem &problem) : fd_(fd), size_(size), problem_(problem) {}

    bool read(uint64_t offset, void *out, uint64_t count) {
        if (offset > size_ || count > size_ - offset) return cutShort();
        auto *to = static_cast<char *>(out);
        while (count > 0) {
            ssize_t got = ::pread(fd_, to, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                problem_.fromErrno();
                return false;
            }
            if (got == 0) return cutShort();   // shrunk since it was measured
            to += got;
            offset += static_cast<uint64_t>(got);
            count -= static_cast<uint64_t>(got);
        }
        return true;
    }
    std::optional<std::vector<uint8_t>> bytes(uint64_t offset, uint64_t count) {
        if (count > kMaxSection) return std::nullopt;
        std::vector<uint8_t> out(count);
        if (!read(offset, out.data(), count)) return std::nullopt;
        return out;
    }

private:
    bool cutShort() {
        problem_.text = "the file ends before its sections (it is cut short or still being written)";
        return false;
    }

    int fd_;
    uint64_t size_;
    Problem &problem_;
};

}  // namespace

std::optional<Sections> readElfSections(int fd, uint64_t size, const std::vector<std::string_view> &names,
                                        Problem &problem) {
    File file(fd, size, problem);
    Ehdr eh{};
    if (!file.read(0, &eh, sizeof eh)) return std::nullopt;
    if (eh.e_ident[EI_MAG0] != ELFMAG0 || eh.e_ident[EI_MAG1] != ELFMAG1 ||
        eh.e_ident[EI_MAG2] != ELFMAG2 || eh.e_ident[EI_MAG3] != ELFMAG3 ||
        eh.e_ident[EI_CLASS] != kClass || eh.e_ident[EI_DATA] != kData) {
        problem.text = "the file is not a module of this machine";
        return std::nullopt;
    }
    Sections found;
    if (eh.e_shoff == 0) return found;  // no section table: none of ours
    if (problem.text.empty()) problem.text = "the file's section table is damaged";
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
