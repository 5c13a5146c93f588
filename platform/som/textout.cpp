/*
** textout.cpp: formatted output, the trace level and the error routine.
** Output goes through one replaceable routine so that a host can route the
** object model's text (method traces among it) wherever it wants.
*/
#include "som_internal.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace som {
namespace {

void writeStdout(const char *text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

void emit(const char *text, size_t length) {
    somTD_SOMOutput *out = SOMOutputRoutine != nullptr ? SOMOutputRoutine : writeStdout;
    out(text, length);
}

} // namespace

/* A decimal, optionally negative; anything else leaves tracing off. */
int traceLevelFromEnvironment() {
    const char *text = std::getenv("SOM_TRACELEVEL");
    if (text == nullptr) return 0;
    const char *end = text + std::strlen(text);
    int level = 0;
    auto [stop, ec] = std::from_chars(text, end, level);
    return ec == std::errc() && stop == end ? level : 0;
}

void reportError(int code, const char *file, int line) {
    somTD_SOMError *routine = SOMError != nullptr ? SOMError : somDefaultError;
    routine(code, file, line);
}

} // namespace som

using namespace som;

somTD_SOMOutput *SOMOutputRoutine = writeStdout;
int SOM_TraceLevel = 0;
somTD_SOMError *SOMError = somDefaultError;

int somVprintf(const char *fmt, va_list args) {
    if (fmt == nullptr) return 0;
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (length < 0) return length;
    if (static_cast<size_t>(length) < sizeof small) {
        emit(small, static_cast<size_t>(length));
        return length;
    }
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    emit(text.data(), text.size());
    return length;
}

int somPrintf(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int length = somVprintf(fmt, args);
    va_end(args);
    return length;
}

/* Fatal errors end the process at once: static destructors and other
** threads may depend on the very state that has just gone wrong. */
void somDefaultError(int code, const char *fileName, int lineNum) {
    std::fprintf(stderr, "SOM error %d in %s, line %d\n", code,
                 fileName != nullptr ? fileName : "(unknown)", lineNum);
    std::fflush(stderr);
    if (std::abs(code) % 10 == 9) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
}
