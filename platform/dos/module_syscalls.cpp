// module_syscalls.cpp: the system calls by which the loader opens and maps a
// module's file, and the test hook that makes them fail.  The hook
// (WORKPLACE_TEST_LOADER_FAULT="CALL:ERRNO[:TIMES]", CALL "open" or "mmap",
// ERRNO a number or one of the names below) can only make a load fail,
// never make one succeed.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "module_internal.h"

namespace dos::detail {
namespace {

enum class Call { None, Open, Map };

struct Fault {
    Call call = Call::None;
    int err = 0;
    long times = -1;   // calls left to fail; below 0: every one
};

int errnoNamed(std::string_view name) {
    struct Named {
        std::string_view name;
        int err;
    };
    static constexpr Named kNames[] = {{"ENOENT", ENOENT}, {"EACCES", EACCES}, {"EMFILE", EMFILE},
                                       {"ENFILE", ENFILE}, {"ENOMEM", ENOMEM}, {"EIO", EIO}};
    for (const Named &n : kNames)
        if (n.name == name) return n.err;
    int value = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    return ec == std::errc() && end == name.data() + name.size() && value > 0 ? value : 0;
}

Fault parseFault(std::string_view rest) {
    Fault fault;
    auto next = [&rest] {
        size_t cut = rest.find(':');
        std::string_view word = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        return word;
    };
    std::string_view call = next();
    int err = errnoNamed(next());
    if (err == 0 || (call != "open" && call != "mmap")) return fault;
    if (std::string_view times = next(); !times.empty()) {
        long n = 0;
        auto [end, ec] = std::from_chars(times.data(), times.data() + times.size(), n);
        if (ec != std::errc() || end != times.data() + times.size() || n < 0) return fault;
        fault.times = n;
    }
    fault.call = call == "open" ? Call::Open : Call::Map;
    fault.err = err;
    return fault;
}

// True when this call is to fail (errno is then set).  The hook is read
// at each call (loads are few): a count starts again when the hook changes.
bool injected(Call call) {
    static std::mutex lock;
    static std::string seen;
    static long left = 0;
    const char *text = std::getenv("WORKPLACE_TEST_LOADER_FAULT");
    if (text == nullptr) return false;
    std::lock_guard guard(lock);
    Fault fault = parseFault(text);
    if (seen != text) {
        seen = text;
        left = fault.times;
    }
    if (fault.call != call) return false;
    if (fault.times >= 0) {
        if (left <= 0) return false;
        --left;
    }
    errno = fault.err;
    return true;
}

}  // namespace

int openModuleFile(const std::filesystem::path &file) {
    if (injected(Call::Open)) return -1;
    int fd;
    do fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void *mapModuleFile(int fd, size_t size) {
    if (injected(Call::Map)) return MAP_FAILED;
    return ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

}  // namespace dos::detail
