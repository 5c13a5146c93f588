/*
** snapshots.cpp: the desktop and its open views as the page draws them.
*/
#include "snapshots.h"

#include "../text.h"
#include "lockstate.h"
#include "viewjson.h"

namespace workplace::web {
namespace {

using nlohmann::json;

/* The icons of a folder's contents, and their handles. */
json iconsOf(Host &host, IconCache &icons, WPObject *folder, std::vector<ULONG> &handles) {
    json list = json::array();
    for (WPObject *obj : host.shell().contents(folder)) {
        icons.ensure(obj);
        handles.push_back(handleOf(obj));
        list.push_back({{"h", handleOf(obj)}, {"title", toTerminal(titleOf(obj))}, {"cls", classOf(obj)},
                        {"folder", isFolder(obj)}, {"locked", lockedByItsClass(obj)}});
    }
    return list;
}

Snapshot viewSnapshot(Host &host, IconCache &icons, const OpenedViews::View &v) {
    Snapshot s{"view:" + std::to_string(v.hwnd), v.hwnd, {}, {}};
    json m = {{"t", "view"}, {"frame", v.hwnd}, {"h", handleOf(v.obj)}, {"title", toTerminal(titleOf(v.obj))}};
    if (v.view == OPEN_SETTINGS) {
        m["kind"] = "settings";
        m["view"] = toJson(pm::viewOf(v.hwnd));
    } else if (isFolder(v.obj)) {
        m["kind"] = "folder";
        m["icons"] = iconsOf(host, icons, v.obj, s.handles);
    } else {
        m["kind"] = "object";
    }
    s.message = std::move(m);
    return s;
}

} // namespace

std::vector<Snapshot> snapshots(Host &host, IconCache &icons) {
    wps::Shell &shell = host.shell();
    std::vector<Snapshot> out;
    if (shell.lockedUp()) {
        /* The cover and the lock-up dialog only. */
        out.push_back({"desktop", 0, {}, json{{"t", "desktop"}, {"lockedUp", true}, {"icons", json::array()},
                                              {"windows", json::array()}}});
        return out;
    }
    WPFolder *desktop = shell.desktop();
    Snapshot d{"desktop", 0, {}, {}};
    json windows = json::array();
    std::vector<OpenedViews::View> open = host.openViews();
    for (const OpenedViews::View &v : open) windows.push_back(v.hwnd);
    d.message = {{"t", "desktop"}, {"lockedUp", false}, {"desktop", handleOf(desktop)},
                 {"icons", iconsOf(host, icons, desktop, d.handles)}, {"windows", std::move(windows)}};
    out.push_back(std::move(d));
    for (const OpenedViews::View &v : open) out.push_back(viewSnapshot(host, icons, v));
    return out;
}

} // namespace workplace::web
