// rc_names.h: the window system's names that a resource script may use
// without defining them: styles, frame flags, menu item styles, dialog ids
// and the predefined window classes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rc {

// The value of a platform name, or nullopt for a name it does not know.
std::optional<uint32_t> platformName(std::string_view name);

// True for the header whose names the compiler knows by itself, so that
// including it reads no file.
bool isPlatformHeader(std::string_view header);

// The predefined window classes are the values whose high word is this.
inline constexpr uint32_t kClassTag = 0xFFFF0000u;

}  // namespace rc
