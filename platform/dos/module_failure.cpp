// module_failure.cpp: why the last load of this thread failed.  The code
// DosLoadModule returns is the platform's for the system's cause (too many
// open files, not enough memory, not found, access denied) where there is
// one; the text, which DosQueryModuleFailure hands out, is the system's
// message with the module's path, for the notice a caller shows.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "module_internal.h"

namespace dos::detail {
namespace {

thread_local std::string tLastFailure;

}  // namespace

APIRET codeOf(const Problem &problem, APIRET otherwise) {
    switch (problem.err) {
    case 0: return otherwise;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOENT:
    case ENOTDIR: return ERROR_MOD_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    default: return otherwise;
    }
}

void Problem::fromErrno() {
    err = errno;
    text = std::strerror(err);
}

void noteFailure(std::string text) { tLastFailure = std::move(text); }

}  // namespace dos::detail

extern "C" APIRET DosQueryModuleFailure(ULONG cbText, PCH pchText) {
    if (!pchText || cbText == 0) return ERROR_INVALID_PARAMETER;
    const std::string &text = dos::detail::tLastFailure;
    size_t n = std::min<size_t>(text.size(), cbText - 1);
    std::memcpy(pchText, text.data(), n);
    pchText[n] = '\0';
    return n < text.size() ? ERROR_BUFFER_OVERFLOW : NO_ERROR;
}
