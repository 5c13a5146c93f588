/*
** settings.cpp: the desktop settings (settings.h), as the profile
** functions keep them.
*/
#include "settings.h"

#include <cstdlib>
#include <string>

#include "prf.h"
#include "prf/alarmtone.h"
#include "prf/autolockup.h"

namespace workplace {

// The alarm and lockup settings pass straight through to prf; the length of a minute and the file
// limit are parsed here from text, and unusable text gives the default instead of an error.
bool alarmTone() { return prf::alarmTone(); }
bool setAlarmTone(bool on) { return prf::setAlarmTone(on); }
ULONG autoLockupMinutes() { return prf::autoLockupMinutes(); }

std::chrono::milliseconds idleMinute() {
    // Worked out once, on the first call; a later change to the environment has no effect.
    static const std::chrono::milliseconds minute = [] {
        constexpr std::chrono::milliseconds kMinute = std::chrono::minutes(1);
        const char *text = std::getenv("WORKPLACE_TEST_MINUTE_MS");
        if (text == nullptr) return kMinute;
        char *end = nullptr;
        unsigned long ms = std::strtoul(text, &end, 10);
        // "250" gives 250 ms; "0", "5s" and "60000" all give the full minute.
        if (end == text || *end != '\0' || ms == 0 || ms >= static_cast<unsigned long>(kMinute.count())) return kMinute;
        return std::chrono::milliseconds(ms);
    }();
    return minute;
}

std::uint64_t maxFileBytes() {
    constexpr unsigned long kDefaultMB = 4096, kLargestMB = 1048576;
    char text[24] = "";
    PrfQueryProfileString(HINI_USERPROFILE, "Workplace", "MaxFileMB", "", text, sizeof text);
    char *end = nullptr;
    unsigned long mb = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || mb == 0 || mb > kLargestMB) mb = kDefaultMB;
    // Widened before the shift: 4096 << 20 is 4294967296, one more than 32 bits hold.
    return static_cast<std::uint64_t>(mb) << 20;
}

} // namespace workplace
