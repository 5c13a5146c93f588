/*
** folderstate.cpp: what a folder saves besides what every object saves:
** the place and size of its window as the person last left them, under
** its class key "WPFolder", key 1, as the text "x y cx cy" (dialog units
** on the desktop).  A folder whose window was never moved or sized saves
** nothing of it, and its view opens where the window system puts it.
*/
#include <cstdio>
#include <optional>
#include <string>

#include "calls.h"
#include "procs.h"
#include "wps/host/shellcore.h"

namespace wps {
namespace {

constexpr char  kFolderClassKey[] = "WPFolder";
constexpr ULONG kKeyPlacement = 1;

} // namespace
} // namespace wps

using namespace wps;

BOOL wpfld_wpSaveState(WPFolder *somSelf) {
    BOOL parent = WPS_PARENT(WPFolderCClassData, WPObject, wpSaveState)(somSelf);
    ObjectCore::Placement placed;
    {
        ObjectCore &core = coreOf(somSelf);
        std::lock_guard guard(core.lock);
        placed = core.placement;
    }
    if (!placed.known) return parent;
    char text[48];
    std::snprintf(text, sizeof text, "%d %d %d %d", placed.x, placed.y, placed.cx, placed.cy);
    WPS_CALL(WPObject, wpSaveString, somSelf, kFolderClassKey, kKeyPlacement, text);
    return parent;
}

BOOL wpfld_wpRestoreState(WPFolder *somSelf, ULONG ulReserved) {
    BOOL parent = WPS_PARENT(WPFolderCClassData, WPObject, wpRestoreState)(somSelf, ulReserved);
    std::optional<std::string> text = wholeText([&](PSZ buffer, PULONG cb) {
        return WPS_CALL(WPObject, wpRestoreString, somSelf, kFolderClassKey, kKeyPlacement, buffer, cb);
    });
    int x = 0, y = 0, cx = 0, cy = 0;
    char rest = 0;
    /* A value that does not read as four numbers of a sane size is left out. */
    if (!text || std::sscanf(text->c_str(), "%d %d %d %d %c", &x, &y, &cx, &cy, &rest) != 4) return parent;
    if (cx <= 0 || cy <= 0 || cx > 32000 || cy > 32000 || x < -32000 || x > 32000 || y < -32000 || y > 32000)
        return parent;
    ObjectCore &core = coreOf(somSelf);
    std::lock_guard guard(core.lock);
    core.placement = {true, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(cx),
                      static_cast<int16_t>(cy)};
    return parent;
}
