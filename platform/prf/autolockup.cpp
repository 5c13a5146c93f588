// autolockup.cpp: the automatic lock-up's minutes, a text value beside the
// lock-up record.
#include "prf/autolockup.h"

#include <cstdlib>
#include <string>

#include "lockup.h"
#include "prf.h"

namespace prf {
namespace {

// Keeps the minutes as decimal text in the user profile and applies one upper limit to both
// reading and writing, so a stored value beyond 9999 reads as 0.
constexpr const char *kAutoLockupKey = "AutoLockupMinutes";
constexpr ULONG kMaxMinutes = 9999;

}  // namespace

ULONG autoLockupMinutes()
{
    char text[16] = "";
    PrfQueryProfileString(HINI_USERPROFILE, LOCKUP_APP, kAutoLockupKey, "0", text, sizeof text);
    char *end = nullptr;
    unsigned long minutes = std::strtoul(text, &end, 10);
    // No digits leave end at text and give 0; "12x" gives 12, and "-1" wraps far past the limit to
    // 0.
    return end != text && minutes <= kMaxMinutes ? static_cast<ULONG>(minutes) : 0;
}

bool setAutoLockupMinutes(ULONG minutes)
{
    if (minutes > kMaxMinutes) return false;
    std::string text = std::to_string(minutes);
    return PrfWriteProfileString(HINI_USERPROFILE, LOCKUP_APP, kAutoLockupKey, text.c_str()) != FALSE;
}

}  // namespace prf
