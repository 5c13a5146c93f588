/*
** viewjson.h: the window system's views as the page receives them, and
** the page's inputs as the window system takes them.
*/
#ifndef WORKPLACE_WEB_VIEWJSON_H
#define WORKPLACE_WEB_VIEWJSON_H

#include <optional>

#include <nlohmann/json.hpp>

#include "pm/frontend.h"

namespace workplace::web {

/* A window and its children.  Fields that hold their default (false, 0,
** empty) are left out but for the few every window has. */
nlohmann::json toJson(const pm::WindowView &view);
/* A window alone: what a frame is on the desktop (its place, its title,
** its place in the stacking order), without its children. */
nlohmann::json frameJson(const pm::WindowView &view);
/* A message box: its title and text, and its window as laid out. */
nlohmann::json toJson(const pm::MessageBoxView &box);
/* A drag of icons as it stands; null when none goes on. */
nlohmann::json toJson(const pm::DragView &drag);

/* An input message of the page ({"key": ..., "text", "target", "mods",
** "x", "y", "hit", "edges", "item"}); nullopt for a key the window system
** does not know.  Fields of another type count as absent; it never
** throws. */
std::optional<pm::Input> inputOf(const nlohmann::json &message);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_VIEWJSON_H */
