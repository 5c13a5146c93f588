/*
** snapshots.cpp: the window layer, the desktop and its open views as the
** page draws them.
*/
#include "snapshots.h"

#include <algorithm>

#include "lockstate.h"
#include "pmwin.h"
#include "../settings.h"
#include "viewjson.h"

namespace workplace::web {
namespace {

using nlohmann::json;

/* An icon view as the window system shows it, each icon with what the
** page draws it by (its class's image, whether it is locked); the
** handles it showed. */
json iconView(Host &host, IconCache &icons, HWND container, std::vector<ULONG> &handles) {
    pm::WindowView shown = pm::viewOf(container);
    json view = toJson(shown);
    json &items = view["items"];
    for (json &item : items) {
        ULONG handle = item["id"].get<ULONG>();
        WPObject *obj = host.shell().byHandle(handle);
        if (obj == nullptr) continue;
        handles.push_back(handle);
        /* A shadow is drawn with its original's image. */
        WPObject *original = host.shell().linkOf(obj);
        icons.ensure(original != nullptr ? original : obj);
        item["cls"] = classOf(original != nullptr ? original : obj);
        if (lockedByItsClass(obj)) item["locked"] = true;
    }
    return view;
}

Snapshot viewSnapshot(Host &host, IconCache &icons, const OpenedViews::View &v, const PictureUrl &pictureUrl) {
    Snapshot s{"view:" + std::to_string(v.hwnd), v.hwnd, 0, {}, {}};
    json m = {{"t", "view"}, {"frame", v.hwnd}, {"h", handleOf(v.obj)}, {"title", nameOf(v.obj)}};
    HWND client = WinWindowFromID(v.hwnd, FID_CLIENT);
    if (v.view == OPEN_SETTINGS) {
        m["kind"] = "settings";
        /* The frame's place is the layer's: a move does not send the
        ** notebook again. */
        json children = json::array();
        for (const pm::WindowView &child : pm::viewOf(v.hwnd).children) children.push_back(toJson(child));
        m["children"] = std::move(children);
    } else if (isFolder(v.obj) && client != NULLHANDLE) {
        m["kind"] = "folder";
        if (v.view == OPEN_TREE) m["as"] = "Tree view";
        if (v.view == OPEN_DETAILS) m["as"] = "Details view";
        s.icons = client;
        m["icons"] = iconView(host, icons, client, s.handles);
    } else {
        pm::WindowView whole = pm::viewOf(v.hwnd);
        const pm::WindowView *field = pm::findById(whole, FID_CLIENT);
        json children = json::array();
        if (field != nullptr && field->kind == pm::Kind::Mle) {
            /* A text's editor: its field and its Save button, as the
            ** window system has them; the field takes the size the page
            ** shows. */
            m["kind"] = "editor";
            for (const pm::WindowView &child : whole.children) children.push_back(toJson(child));
            s.icons = client;
        } else if (host.shell().dataFile(v.obj)) {
            /* Any other data file's controls; a picture's content is
            ** named by its address alone. */
            m["kind"] = "data";
            m["cy"] = whole.cy;
            for (const pm::WindowView &child : whole.children) {
                json c = toJson(child);
                if (child.kind == pm::Kind::Picture) c["src"] = pictureUrl(v.hwnd, child);
                children.push_back(std::move(c));
            }
        } else {
            m["kind"] = "object";
        }
        if (m["kind"] != "object") m["children"] = std::move(children);
    }
    s.message = std::move(m);
    return s;
}

} // namespace

Snapshot layerSnapshot(Host &host, const OverCover &overCover) {
    bool lockedUp = host.shell().lockedUp();
    std::vector<OpenedViews::View> open = host.openViews();
    json frames = json::array();
    for (HWND h : pm::stackingOrder()) {
        bool isView = std::any_of(open.begin(), open.end(), [h](const OpenedViews::View &v) { return v.hwnd == h; });
        pm::WindowView frame = pm::viewOf(h);
        /* Over the cover only the lock-up's own windows show. */
        if (lockedUp && std::find(overCover.begin(), overCover.end(), h) == overCover.end()) continue;
        if (!isView && !frame.modal) continue;
        json j = frameJson(frame);
        j["view"] = isView;
        frames.push_back(std::move(j));
    }
    HWND active = pm::activeWindow();
    int cx = 0, cy = 0;
    pm::desktopSize(cx, cy);
    return {"layer", 0, 0, {},
            json{{"t", "layer"}, {"lockedUp", lockedUp}, {"size", {{"cx", cx}, {"cy", cy}}}, {"frames", std::move(frames)},
                 {"active", active == HWND_DESKTOP ? HWND{0} : active}, {"drag", toJson(pm::dragState())}, {"touchHeld", pm::touchHeld()},
                 {"tone", alarmTone()}}};
}

std::vector<Snapshot> snapshots(Host &host, IconCache &icons, const OverCover &overCover, const PictureUrl &pictureUrl) {
    wps::Shell &shell = host.shell();
    std::vector<Snapshot> out;
    out.push_back(layerSnapshot(host, overCover));
    if (shell.lockedUp()) {
        /* The cover and the lock-up dialog only. */
        out.push_back({"desktop", 0, 0, {}, json{{"t", "desktop"}, {"lockedUp", true}}});
        return out;
    }
    Snapshot d{"desktop", 0, shell.desktopView(), {}, {}};
    d.message = {{"t", "desktop"}, {"lockedUp", false}, {"desktop", handleOf(shell.desktop())}, {"hwnd", d.icons}};
    if (d.icons != NULLHANDLE) d.message["icons"] = iconView(host, icons, d.icons, d.handles);
    out.push_back(std::move(d));
    /* A window put aside is not on the page until it is picked again. */
    for (const OpenedViews::View &v : host.openViews())
        if (WinIsWindowVisible(v.hwnd)) out.push_back(viewSnapshot(host, icons, v, pictureUrl));
    return out;
}

} // namespace workplace::web
