/*
** iconcache.h: class icons as PNG, made on the shell's thread (the class
** is asked for its icon through the object model) and served from the
** server's.
*/
#ifndef WORKPLACE_WEB_ICONCACHE_H
#define WORKPLACE_WEB_ICONCACHE_H

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "wpobject.h"

namespace workplace::web {

class IconCache {
public:
    /* Makes the icon of the object's class unless it is there already. */
    void ensure(WPObject *obj);
    std::optional<std::string> png(const std::string &className) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> pngs_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_ICONCACHE_H */
