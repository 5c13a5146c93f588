/*
** windowviews.cpp: the view host over the window system: every view is a
** frame window titled with its object's title, with a sizing border; a
** folder's view holds a container of its contents (viewframe.cpp hears
** what the person does there), a Settings view a notebook (see
** settingsnotebook.cpp).  The desktop's own icons are a container on the desktop.  The host puts the shell's page templates
** in front of the window system's template source while it lives, and
** takes them away again unless another source has been put in front
** since.
*/
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "wps/classes/calls.h"
#include "pm/container.h"
#include "pm/frontend.h"
#include "pmwin.h"
#include "wps/classes/procs.h"
#include "shellcore.h"
#include "ui.h"

namespace wps {
namespace {

constexpr LONG  kViewCx = 300, kViewCy = 200;
constexpr ULONG kNotebookId = 0x8008;

bool isFolderView(WPObject *obj, ULONG view) {
    if (view != OPEN_CONTENTS && view != OPEN_TREE && view != OPEN_DETAILS) return false;
    return WPS_CALL(SOMObject, somIsA, obj, WPFolderClassData.classObject) != 0;
}

/* "HHHHHHHH title": the title's line breaks become spaces, so that one
** object stays one line. */
std::string listingLine(WPObject *obj) {
    char handle[16];
    std::snprintf(handle, sizeof handle, "%08X", static_cast<unsigned>(WPS_CALL(WPObject, wpQueryHandle, obj)));
    PSZ title = WPS_CALL(WPObject, wpQueryTitle, obj);
    std::string line = std::string(handle) + " " + (title != nullptr ? title : "");
    for (char &c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line + "\n";
}

} // namespace

WindowViewHost::WindowViewHost() : state_(std::make_unique<State>()) {
    state_->layer = makeShellTemplates(pm::templateSource());
    state_->previous = pm::setTemplateSource(state_->layer);
}

WindowViewHost::~WindowViewHost() {
    std::vector<HWND> open;
    HWND icons = NULLHANDLE, owner = NULLHANDLE;
    {
        std::lock_guard guard(state_->lock);
        for (const auto &[frame, view] : state_->views) open.push_back(frame);
        state_->views.clear();
        icons = std::exchange(state_->desktopIcons, NULLHANDLE);
        owner = std::exchange(state_->desktopOwner, NULLHANDLE);
    }
    for (HWND frame : open) WinDestroyWindow(frame);
    if (icons != NULLHANDLE) WinDestroyWindow(icons);
    if (owner != NULLHANDLE) WinDestroyWindow(owner);
    if (pm::templateSource() == state_->layer) pm::setTemplateSource(state_->previous);
}

HWND WindowViewHost::openView(WPObject *obj, ULONG view, std::string_view title) {
    std::string text(title);
    bool folderView = isFolderView(obj, view);
    ObjectCore::Placement placed;
    if (folderView) {
        ObjectCore &core = coreOf(obj);
        std::lock_guard guard(core.lock);
        placed = core.placement;
    }
    /* A folder's window opens where it was left (the window system fits it
    ** to a smaller desktop); any other cascades from the last one. */
    ULONG style = WS_VISIBLE | FS_SIZEBORDER | (placed.known ? 0 : FS_SHELLPOSITION);
    FRAMECDATA fcd{sizeof(FRAMECDATA), FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MAXBUTTON | FCF_HIDEBUTTON, 0, 0};
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, text.c_str(), style, placed.known ? placed.x : 0,
                                 placed.known ? placed.y : 0, placed.known ? placed.cx : kViewCx,
                                 placed.known ? placed.cy : kViewCy, NULLHANDLE, HWND_TOP, view, &fcd, nullptr);
    if (frame == NULLHANDLE) return NULLHANDLE;
    State::View record;
    record.obj = obj;
    record.view = view;
    record.folderView = folderView;
    if (view == OPEN_SETTINGS) {
        record.notebook = WinCreateWindow(frame, WC_NOTEBOOK, "", WS_VISIBLE | WS_TABSTOP, 0, 0, kViewCx, kViewCy,
                                          frame, HWND_TOP, kNotebookId, nullptr, nullptr);
        if (record.notebook == NULLHANDLE) {
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
    }
    if (view == kDataView && isDataFile(obj)) {
        record.data = makeDataView(frame, obj, record.dataLines);
        if (record.data == NULLHANDLE) {
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
        layoutDataView(frame);
    }
    if (folderView) {
        record.container = WinCreateWindow(frame, WC_CONTAINER, "", WS_VISIBLE | WS_TABSTOP, 0, 0, kViewCx, kViewCy,
                                           frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
        if (record.container == NULLHANDLE) {
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
    }
    record.below = WinSubclassWindow(frame, viewFrameProc);
    WinSetWindowPtr(frame, QWL_USER, state_.get());
    HWND notebook = record.notebook, container = record.container;
    std::set<WPObject *> inUse;
    {
        std::lock_guard guard(state_->lock);
        state_->views[frame] = std::move(record);
        state_->viewsChanged = true;
        for (const auto &[f, v] : state_->views) inUse.insert(v.obj);
    }
    if (container != NULLHANDLE) fillContainer(container, obj, inUse);
    /* The pages are described now and made when first turned to. */
    if (notebook != NULLHANDLE) WPS_CALL(WPObject, wpAddSettingsPages, obj, notebook);
    pm::frontEnd()->viewOpened(frame);
    pm::activateWindow(frame);
    return frame;
}

/* Only its own windows: a stray handle closes nothing. */
void WindowViewHost::closeView(HWND hwnd) {
    {
        std::lock_guard guard(state_->lock);
        if (state_->views.find(hwnd) == state_->views.end()) return;
    }
    keepUnsavedText(hwnd);
    {
        std::lock_guard guard(state_->lock);
        if (state_->views.erase(hwnd) == 0) return;
        state_->viewsChanged = true;
    }
    WinDestroyWindow(hwnd);
    pm::frontEnd()->viewClosed(hwnd);
}

void fillContainer(HWND container, WPObject *folder, const std::set<WPObject *> &inUse) {
    ShellCore *shell = ShellCore::active();
    if (shell == nullptr) return;
    std::vector<pm::Record> records;
    std::vector<WPObject *> contents = shell->contents(folder);
    std::map<ULONG, std::pair<int, int>> places;
    ObjectCore::IconOrder order = ObjectCore::IconOrder::Own;
    {
        ObjectCore &core = coreOf(folder);
        std::lock_guard guard(core.lock);
        places = core.iconPlaces;
        order = core.iconOrder;
    }
    records.reserve(contents.size());
    std::vector<std::string> keys;
    for (WPObject *obj : contents) {
        PSZ title = WPS_CALL(WPObject, wpQueryTitle, obj);
        ULONG emphasis = (inUse.contains(obj) ? CRA_INUSE : 0) | (shadowLink(obj) != 0 ? CRA_LINK : 0);
        pm::Record r{handleOf(obj), title != nullptr ? title : "", emphasis};
        if (auto at = places.find(r.id); at != places.end()) r.x = at->second.first, r.y = at->second.second;
        if (order != ObjectCore::IconOrder::Own)
            keys.push_back((order == ObjectCore::IconOrder::Class ? classNameOf(obj) + '\n' : std::string()) +
                           upperAscii(r.text));
        records.push_back(std::move(r));
    }
    if (!keys.empty()) {
        /* Sorted by name, or by class and then name; alike ones keep their order. */
        std::vector<size_t> by(records.size());
        for (size_t i = 0; i < by.size(); ++i) by[i] = i;
        std::stable_sort(by.begin(), by.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
        std::vector<pm::Record> sorted;
        sorted.reserve(records.size());
        for (size_t i : by) sorted.push_back(std::move(records[i]));
        records = std::move(sorted);
    }
    pm::setRecords(container, std::move(records));
}

/* Only after a change of the objects (a title among them), or of which
** views are open (the in-use emphasis). */
void WindowViewHost::refresh() {
    ShellCore *shell = ShellCore::active();
    if (shell == nullptr) return;
    std::vector<std::pair<HWND, WPObject *>> shown, frames;
    std::set<WPObject *> inUse;
    {
        std::lock_guard guard(state_->lock);
        unsigned long now = shell->changes();
        if (now == state_->shownChanges && !state_->viewsChanged) return;
        state_->shownChanges = now;
        state_->viewsChanged = false;
        for (const auto &[frame, view] : state_->views) {
            inUse.insert(view.obj);
            frames.emplace_back(frame, view.obj);
            if (view.container != NULLHANDLE) shown.emplace_back(view.container, view.obj);
        }
        if (state_->desktopIcons != NULLHANDLE && shell->desktop() != nullptr)
            shown.emplace_back(state_->desktopIcons, shell->desktop());
    }
    for (const auto &[container, folder] : shown) fillContainer(container, folder, inUse);
    /* A view's frame is titled as its object is now. */
    for (const auto &[frame, obj] : frames) {
        PSZ title = WPS_CALL(WPObject, wpQueryTitle, obj);
        WinSetWindowText(frame, title != nullptr ? title : "");
    }
}

HWND WindowViewHost::desktopView(WPFolder *desktop) {
    {
        std::lock_guard guard(state_->lock);
        if (state_->desktopIcons != NULLHANDLE) return state_->desktopIcons;
    }
    if (desktop == nullptr) return NULLHANDLE;
    HWND owner = WinCreateWindow(HWND_OBJECT, WC_STATIC, "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 0, nullptr, nullptr);
    if (owner == NULLHANDLE) return NULLHANDLE;
    WinSubclassWindow(owner, viewFrameProc);
    WinSetWindowPtr(owner, QWL_USER, state_.get());
    int cx = 0, cy = 0;
    pm::desktopSize(cx, cy);
    HWND icons = WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, "", WS_VISIBLE | WS_TABSTOP, 0, 0, cx, cy, owner,
                                 HWND_TOP, FID_CLIENT, nullptr, nullptr);
    if (icons == NULLHANDLE) {
        WinDestroyWindow(owner);
        return NULLHANDLE;
    }
    std::set<WPObject *> inUse;
    {
        std::lock_guard guard(state_->lock);
        state_->desktopIcons = icons;
        state_->desktopOwner = owner;
        for (const auto &[f, v] : state_->views) inUse.insert(v.obj);
    }
    fillContainer(icons, desktop, inUse);
    /* With no window active, the keyboard is on the desktop's icons. */
    if (pm::activeWindow() == NULLHANDLE) WinSetFocus(HWND_DESKTOP, icons);
    return icons;
}

std::string WindowViewHost::shows(HWND view) {
    WPObject *obj = nullptr;
    bool folderView = false, settings = false, dataLines = false;
    HWND data = NULLHANDLE;
    {
        std::lock_guard guard(state_->lock);
        auto found = state_->views.find(view);
        if (found == state_->views.end()) return {};
        obj = found->second.obj;
        folderView = found->second.folderView;
        settings = found->second.notebook != NULLHANDLE;
        data = found->second.data;
        dataLines = found->second.dataLines;
    }
    std::string text;
    if (settings) {
        for (const std::string &tab : settingsTabs(view)) text += tab + "\n";
    } else if (data != NULLHANDLE) {
        text = dataViewShows(data, dataLines);
    } else if (folderView) {
        ShellCore *shell = ShellCore::active();
        if (shell != nullptr) {
            for (WPObject *child : shell->contents(obj)) text += listingLine(child);
        }
    } else {
        PSZ title = WPS_CALL(WPObject, wpQueryTitle, obj);
        text = std::string(title != nullptr ? title : "") + "\n";
    }
    return text;
}

HWND WindowViewHost::notebookOf(HWND view) const {
    std::lock_guard guard(state_->lock);
    auto found = state_->views.find(view);
    return found != state_->views.end() ? found->second.notebook : NULLHANDLE;
}

} // namespace wps
