// module.h: the window system's way to the compiled resources of a loaded
// module, without the copy-out of the C interface in basedos.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pmtypes.h"

namespace dos {

// The bytes of resource (type, id) of the module; nullopt when the handle or
// the resource is unknown.  The bytes stay valid while the module is loaded.
PLATFORM_API std::optional<std::span<const uint8_t>> moduleResource(HMODULE hmod, ULONG type, ULONG id);

}  // namespace dos
