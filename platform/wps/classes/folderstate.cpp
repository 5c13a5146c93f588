/*
** folderstate.cpp: what a folder saves besides what every object saves:
** the place and size of its window as the person last left them, under
** its class key "WPFolder", key 1, as the text "x y cx cy" (dialog units
** on the desktop).  A folder whose window was never moved or sized saves
** nothing of it, and its view opens where the window system puts it.
** Key 2 holds the places of the icons the person placed in its view, as
** "handle x y" for each (of the objects still in it), key 3 the order its
** icons flow in when it was sorted ("name", "class"); a folder with
** neither saves nothing of them and flows its icons in its own order.
*/
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "calls.h"
#include "procs.h"
#include "wps/host/shellcore.h"

namespace wps {
namespace {

constexpr char  kFolderClassKey[] = "WPFolder";
constexpr ULONG kKeyPlacement = 1;
constexpr ULONG kKeyIconPlaces = 2;
constexpr ULONG kKeyIconOrder = 3;
/* A place further than this from the view's origin is not read back. */
constexpr long  kMaxIconPlace = 1000000;

using Places = std::map<ULONG, std::pair<int, int>>;

std::string placesText(WPFolder *folder, const Places &places) {
    std::string text;
    ShellCore *shell = ShellCore::active();
    if (shell == nullptr || places.empty()) return text;
    for (WPObject *obj : shell->contents(folder)) {
        auto at = places.find(handleOf(obj));
        if (at == places.end()) continue;
        if (!text.empty()) text += ' ';
        text += std::to_string(at->first) + ' ' + std::to_string(at->second.first) + ' ' +
                std::to_string(at->second.second);
    }
    return text;
}

/* Every triple of sane numbers; the first that is not ends the reading. */
Places readPlaces(const std::string &text) {
    Places places;
    const char *p = text.c_str();
    for (;;) {
        char *end = nullptr;
        // Wide enough for every handle where a long is 32 bits too.
        long long v[3];
        int got = 0;
        for (; got < 3; ++got) {
            v[got] = std::strtoll(p, &end, 10);
            if (end == p) break;
            p = end;
        }
        if (got < 3 || v[0] <= 0 || v[0] > 0xFFFFFFFFLL || v[1] < 0 || v[1] > kMaxIconPlace || v[2] < 0 ||
            v[2] > kMaxIconPlace)
            return places;
        places[static_cast<ULONG>(v[0])] = {static_cast<int>(v[1]), static_cast<int>(v[2])};
    }
}

} // namespace
} // namespace wps

using namespace wps;

BOOL wpfld_wpSaveState(WPFolder *somSelf) {
    BOOL parent = WPS_PARENT(WPFolderCClassData, WPObject, wpSaveState)(somSelf);
    ObjectCore::Placement placed;
    Places places;
    ObjectCore::IconOrder order = ObjectCore::IconOrder::Own;
    {
        ObjectCore &core = coreOf(somSelf);
        std::lock_guard guard(core.lock);
        placed = core.placement;
        places = core.iconPlaces;
        order = core.iconOrder;
    }
    if (std::string text = placesText(somSelf, places); !text.empty())
        WPS_CALL(WPObject, wpSaveString, somSelf, kFolderClassKey, kKeyIconPlaces, text.c_str());
    if (order != ObjectCore::IconOrder::Own)
        WPS_CALL(WPObject, wpSaveString, somSelf, kFolderClassKey, kKeyIconOrder,
                 order == ObjectCore::IconOrder::Name ? "name" : "class");
    if (!placed.known) return parent;
    char text[48];
    std::snprintf(text, sizeof text, "%d %d %d %d", placed.x, placed.y, placed.cx, placed.cy);
    WPS_CALL(WPObject, wpSaveString, somSelf, kFolderClassKey, kKeyPlacement, text);
    return parent;
}

BOOL wpfld_wpRestoreState(WPFolder *somSelf, ULONG ulReserved) {
    BOOL parent = WPS_PARENT(WPFolderCClassData, WPObject, wpRestoreState)(somSelf, ulReserved);
    auto read = [&](ULONG key) {
        return wholeText([&](PSZ buffer, PULONG cb) {
            return WPS_CALL(WPObject, wpRestoreString, somSelf, kFolderClassKey, key, buffer, cb);
        });
    };
    {
        std::optional<std::string> places = read(kKeyIconPlaces), order = read(kKeyIconOrder);
        ObjectCore &core = coreOf(somSelf);
        std::lock_guard guard(core.lock);
        if (places) core.iconPlaces = readPlaces(*places);
        if (order && *order == "name") core.iconOrder = ObjectCore::IconOrder::Name;
        if (order && *order == "class") core.iconOrder = ObjectCore::IconOrder::Class;
    }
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
