// cptext.h: the code-page conversion at the front-end boundary.  Windows
// hold text in the process code page; front ends speak UTF-8.
#pragma once

#include "pmtypes.h"

#include <string>
#include <string_view>

namespace pm::detail {

std::string toUtf8(std::string_view cpText);
// Characters the code page cannot hold are dropped, never replaced: a
// typed character must not turn into another one.
std::string fromUtf8(std::string_view utf8);

}  // namespace pm::detail
