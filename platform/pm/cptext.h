// cptext.h: the code-page conversion at the front-end boundary.  Windows
// hold text in the process code page; front ends speak UTF-8.
#pragma once

#include "pmtypes.h"

#include <string>
#include <string_view>

namespace pm::detail {

// The process's code page: 850, or 437 when WORKPLACE_CODEPAGE says so.
ULONG processCodepage();
std::string toUtf8(std::string_view cpText);
// Characters the code page cannot hold are dropped.
std::string fromUtf8(std::string_view utf8);

}  // namespace pm::detail
