// alarm.cpp: WinAlarm, the window system's sounds: one beep of the
// speaker each, high for a warning, low for an error.
#include "basedos.h"
#include "pmwin.h"

namespace {

struct Sound {
    ULONG frequency;
    ULONG duration;   // milliseconds
};

constexpr Sound kSounds[] = {
    {1000, 40},   // WA_WARNING
    {1500, 20},   // WA_NOTE
    {400, 60},    // WA_ERROR
};

}  // namespace

extern "C" BOOL WinAlarm(HWND, ULONG rgfType) {
    if (rgfType >= sizeof kSounds / sizeof kSounds[0]) return FALSE;
    const Sound &s = kSounds[rgfType];
    return DosBeep(s.frequency, s.duration) == NO_ERROR;
}
