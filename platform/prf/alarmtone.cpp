// alarmtone.cpp: the alarm's tone setting, a text value "on" or "off" in
// the user profile; anything else reads as the default, on.
#include "prf/alarmtone.h"

#include <cstring>

#include "prf.h"

namespace prf {
namespace {

constexpr const char *kDesktopApp = "Desktop";
constexpr const char *kToneKey = "AlarmTone";

}  // namespace

bool alarmTone()
{
    char text[8] = "";
    PrfQueryProfileString(HINI_USERPROFILE, kDesktopApp, kToneKey, "on", text, sizeof text);
    return std::strcmp(text, "off") != 0;
}

bool setAlarmTone(bool on)
{
    return PrfWriteProfileString(HINI_USERPROFILE, kDesktopApp, kToneKey, on ? "on" : "off") != FALSE;
}

}  // namespace prf
