// alarm.cpp: WinAlarm, the window system's alarm.  Each kind is a tone of
// its own on the speaker, heard on a terminal and shown in the beep log
// as a DosBeep is, and an event the front end may show; the window goes
// on while it sounds.
#include "nls/beep.h"
#include "pm/frontend.h"
#include "pmwin.h"

namespace {

struct Tone {
    ULONG frequency;   // hertz
    ULONG duration;    // milliseconds
};

// Indexed by WA_WARNING, WA_NOTE, WA_ERROR.
constexpr Tone kTones[] = {{880, 100}, {1760, 50}, {440, 150}};

}  // namespace

extern "C" BOOL WinAlarm(HWND, ULONG rgfType) {
    if (rgfType >= sizeof kTones / sizeof kTones[0]) return FALSE;
    const Tone &tone = kTones[rgfType];
    bool sounded = nls::sound(tone.frequency, tone.duration, false) == NO_ERROR;
    pm::frontEnd()->alarm(rgfType);
    return sounded ? TRUE : FALSE;
}
