/*
** windowviews.cpp: the view host over the window system: every view is a
** frame window titled with its object's title; a Settings view holds a
** notebook (see notebook.cpp).  The host puts the shell's page templates
** in front of the window system's template source while it lives, and
** takes them away again unless another source has been put in front
** since.
*/
#include <cstdio>

#include "calls.h"
#include "pm/frontend.h"
#include "pmwin.h"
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
    {
        std::lock_guard guard(state_->lock);
        for (const auto &[frame, view] : state_->views) open.push_back(frame);
        state_->views.clear();
    }
    for (HWND frame : open) WinDestroyWindow(frame);
    if (pm::templateSource() == state_->layer) pm::setTemplateSource(state_->previous);
}

HWND WindowViewHost::openView(WPObject *obj, ULONG view, std::string_view title) {
    std::string text(title);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, text.c_str(), WS_VISIBLE, 0, 0, kViewCx,
                                 kViewCy, NULLHANDLE, HWND_TOP, view, nullptr, nullptr);
    if (frame == NULLHANDLE) return NULLHANDLE;
    State::View record;
    record.obj = obj;
    record.view = view;
    record.folderView = isFolderView(obj, view);
    if (view == OPEN_SETTINGS) {
        record.notebook = WinCreateWindow(frame, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, kViewCx, kViewCy,
                                          frame, HWND_TOP, kNotebookId, nullptr, nullptr);
        if (record.notebook == NULLHANDLE) {
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
    }
    HWND notebook = record.notebook;
    {
        std::lock_guard guard(state_->lock);
        state_->views[frame] = std::move(record);
    }
    /* The pages are described now and made when first turned to. */
    if (notebook != NULLHANDLE) WPS_CALL(WPObject, wpAddSettingsPages, obj, notebook);
    pm::frontEnd()->viewOpened(frame);
    return frame;
}

/* Only its own windows: a stray handle closes nothing. */
void WindowViewHost::closeView(HWND hwnd) {
    {
        std::lock_guard guard(state_->lock);
        if (state_->views.erase(hwnd) == 0) return;
    }
    WinDestroyWindow(hwnd);
    pm::frontEnd()->viewClosed(hwnd);
}

std::string WindowViewHost::shows(HWND view) {
    WPObject *obj = nullptr;
    bool folderView = false, settings = false;
    {
        std::lock_guard guard(state_->lock);
        auto found = state_->views.find(view);
        if (found == state_->views.end()) return {};
        obj = found->second.obj;
        folderView = found->second.folderView;
        settings = found->second.notebook != NULLHANDLE;
    }
    std::string text;
    if (settings) {
        for (const std::string &tab : settingsTabs(view)) text += tab + "\n";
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
