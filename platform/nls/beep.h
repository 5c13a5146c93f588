// beep.h: the speaker, for the parts of the platform that sound it: a tone
// logged and rung as DosBeep does, and either waited out (DosBeep) or left
// to sound while the caller goes on (the window system's alarm).
#pragma once

#include "basedos.h"

namespace nls {

// ERROR_INVALID_PARAMETER, nothing sounding, for a frequency the speaker
// cannot sound (37 to 32767 Hz).
APIRET sound(ULONG frequency, ULONG duration, bool waitForEnd);

} // namespace nls
