/*
** tracescope.cpp: the trace level of a scope (tracescope.h).
*/
#include "wps/host/tracescope.h"

#include "som/som_internal.h"

namespace wps {

TraceFromSettings::TraceFromSettings() : saved_(SOM_TraceLevel) {
    SOM_TraceLevel = som::traceLevelFromEnvironment();
}

TraceFromSettings::~TraceFromSettings() { SOM_TraceLevel = saved_; }

} // namespace wps
