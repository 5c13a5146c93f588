// beep.cpp: the speaker: DosBeep, and the tone of the window system's
// alarm.  The host has no tone generator, so a beep rings the terminal bell
// and lasts its duration there, and is recorded in the file that
// DOSBEEP_LOG names, so that beeps can be observed.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "basedos.h"
#include "nls/beep.h"

namespace {

// The tones the speaker can sound, in hertz.
constexpr ULONG kLowestFrequency = 37;
constexpr ULONG kHighestFrequency = 32767;

// Appends "FREQUENCY DURATION\n" in one write on a file opened for
// appending, so that the lines of beepers in other threads and processes
// never interleave.  A log that cannot be written loses the line.
void logBeep(ULONG frequency, ULONG duration)
{
    const char *path = std::getenv("DOSBEEP_LOG");
    if (path == nullptr || *path == '\0')
        return;
    char line[32];
    int cch = std::snprintf(line, sizeof(line), "%lu %lu\n", (unsigned long)frequency, (unsigned long)duration);
    if (cch <= 0 || (size_t)cch >= sizeof(line))
        return;
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // The log is for tests that listen for the alarm: a lost line is theirs to notice.
    (void)::write(fd, line, (size_t)cch);
    (void)::close(fd);
}

// Rings the bell of the controlling terminal, or of standard output when
// that is a terminal; never writes to an output that is not one.  TRUE when
// a terminal was rung.
bool ringBell()
{
    int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        bool rung = ::write(fd, "\a", 1) == 1;
        (void)::close(fd);   // the bell was written or not; the close tells no more
        return rung;
    }
    if (!::isatty(STDOUT_FILENO))
        return false;
    // Through the stream, so that the bell keeps its place among the
    // program's own output.
    return std::fputc('\a', stdout) != EOF && std::fflush(stdout) == 0;
}

} // namespace

namespace nls {

APIRET sound(ULONG frequency, ULONG duration, bool waitForEnd)
{
    if (frequency < kLowestFrequency || frequency > kHighestFrequency)
        return ERROR_INVALID_PARAMETER;
    logBeep(frequency, duration);
    if (ringBell() && waitForEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(duration));
    return NO_ERROR;
}

} // namespace nls

// The frequency must be one the speaker can sound (37 to 32767 Hz), else
// ERROR_INVALID_PARAMETER and nothing sounds.  The call returns once the
// beep is over: after its duration on a terminal, at once where nothing
// could be rung.
APIRET DosBeep(ULONG frequency, ULONG duration)
{
    return nls::sound(frequency, duration, true);
}
