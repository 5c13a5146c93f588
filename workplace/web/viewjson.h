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

nlohmann::json toJson(const pm::WindowView &view);
nlohmann::json toJson(const pm::MessageBoxView &box);

/* An input message of the page ({"key": ..., "text", "target", "mods",
** "x", "y"}); nullopt for a key the window system does not know.  Fields
** of another type count as absent; it never throws. */
std::optional<pm::Input> inputOf(const nlohmann::json &message);

} // namespace workplace::web

#endif /* WORKPLACE_WEB_VIEWJSON_H */
