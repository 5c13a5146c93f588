/*
** icons.h: class icons as PNG for the page.  A class that names an icon
** resource (wpclsQueryIconData) gets the 32 x 32 image of its pointer
** resource; the shell's own classes, which name none, get drawn ones.
*/
#ifndef WORKPLACE_WEB_ICONS_H
#define WORKPLACE_WEB_ICONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pm/frontend.h"

namespace workplace::web {

/* 32-bit RGBA pixels, rows top-down, as the window system gives a
** pointer to draw. */
using Rgba = pm::PointerPixels;

/* The shell's own icons: a folder, or a plain object. */
Rgba drawnIcon(bool folder);

/* The PNG form; nullopt when the encoder fails. */
std::optional<std::string> encodePng(const Rgba &image);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_ICONS_H */
