/*
** tracescope.h: the object model's trace level as the settings in the
** environment name it (SOM_TRACELEVEL), for the length of a scope; the
** level before is put back at its end.  The host puts one in place with a
** forwarded command's settings, whose transport knows nothing of the
** object model.
*/
#ifndef WPS_TRACESCOPE_H
#define WPS_TRACESCOPE_H

#include "pmtypes.h"

namespace wps {

class PLATFORM_API TraceFromSettings {
public:
    TraceFromSettings();
    ~TraceFromSettings();
    TraceFromSettings(const TraceFromSettings &) = delete;
    TraceFromSettings &operator=(const TraceFromSettings &) = delete;

private:
    int saved_;
};

} // namespace wps

#endif /* WPS_TRACESCOPE_H */
