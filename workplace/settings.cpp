/*
** settings.cpp: the desktop settings (settings.h), as the profile
** functions keep them.
*/
#include "settings.h"

#include "prf/alarmtone.h"
#include "prf/autolockup.h"

namespace workplace {

bool alarmTone() { return prf::alarmTone(); }
bool setAlarmTone(bool on) { return prf::setAlarmTone(on); }
ULONG autoLockupMinutes() { return prf::autoLockupMinutes(); }

} // namespace workplace
