// pointer.h: the loaded pointers, for tests and front ends.
#pragma once

#include "pmtypes.h"
#include "res/templates.h"

#include <optional>

namespace pm {

// True while `hptr` names a pointer that WinLoadPointer gave and
// WinDestroyPointer has not taken back.
PLATFORM_API bool pointerAlive(HPOINTER hptr);
// The decoded images of a live pointer.
PLATFORM_API std::optional<res::Pointer> pointerImages(HPOINTER hptr);

}  // namespace pm
