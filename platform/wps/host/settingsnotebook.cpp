/*
** settingsnotebook.cpp: the Settings notebook of the window view host.  A page is
** inserted with its tab text as soon as a class describes it, and made
** from its dialog template (module, id, procedure, creation parameter as
** WM_INITDLG's second parameter) only when it is first turned to.  A page
** whose template cannot be loaded shows a line saying so instead, and its
** turn reports no page window.
*/
#include "pmwin.h"
#include "ui.h"

namespace wps {
namespace {

using Page = WindowViewHost::State::Page;
using PageState = WindowViewHost::State::PageState;

const char kCannotShow[] = "This page cannot be shown.";
constexpr LONG kPageCx = 170, kPageCy = 157;

ULONG pageId(HWND notebook, ULONG relative, USHORT which) {
    return LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, MPFROMLONG(relative),
                                 MPFROM2SHORT(which, 0)));
}

std::string tabOf(HWND notebook, ULONG id) {
    BOOKTEXT query{nullptr, 0};
    ULONG length = LONGFROMMR(WinSendMsg(notebook, BKM_QUERYTABTEXT, MPFROMLONG(id), MPFROMP(&query)));
    std::string text(static_cast<size_t>(length) + 1, '\0');
    BOOKTEXT out{text.data(), static_cast<ULONG>(text.size())};
    ULONG got = LONGFROMMR(WinSendMsg(notebook, BKM_QUERYTABTEXT, MPFROMLONG(id), MPFROMP(&out)));
    text.resize(got);
    return text;
}

/* Page ids in page order. */
std::vector<ULONG> pageOrder(HWND notebook) {
    std::vector<ULONG> ids;
    for (ULONG id = pageId(notebook, 0, BKA_FIRST); id != 0; id = pageId(notebook, id, BKA_NEXT))
        ids.push_back(id);
    return ids;
}

} // namespace

ULONG WindowViewHost::insertSettingsPage(HWND hwndNotebook, const PAGEINFO &page) {
    {
        std::lock_guard guard(state_->lock);
        bool ours = false;
        for (const auto &[frame, view] : state_->views) ours = ours || view.notebook == hwndNotebook;
        if (!ours || hwndNotebook == NULLHANDLE) return 0;
    }
    /* A description names no page to go next to: first or last. */
    USHORT order = (page.usPageInsertFlags & BKA_FIRST) ? BKA_FIRST : BKA_LAST;
    ULONG id = LONGFROMMR(WinSendMsg(hwndNotebook, BKM_INSERTPAGE, MPVOID,
                                     MPFROM2SHORT(page.usPageStyleFlags, order)));
    if (id == 0) return 0;
    WinSendMsg(hwndNotebook, BKM_SETTABTEXT, MPFROMLONG(id),
               MPFROMP(page.pszName != nullptr ? page.pszName : ""));

    Page record;
    record.info = page;
    record.info.pszName = nullptr;              /* the notebook keeps its own copy */
    record.info.pszHelpLibraryName = nullptr;
    if (page.hwndPage != NULLHANDLE) {
        WinSendMsg(hwndNotebook, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page.hwndPage));
        record.state = PageState::Made;
        record.window = page.hwndPage;
    }
    std::lock_guard guard(state_->lock);
    for (auto &[frame, view] : state_->views) {
        if (view.notebook == hwndNotebook) view.pages[id] = record;
    }
    return id;
}

std::vector<std::string> WindowViewHost::settingsTabs(HWND view) {
    std::vector<std::string> tabs;
    HWND notebook = notebookOf(view);
    if (notebook == NULLHANDLE) return tabs;
    for (ULONG id : pageOrder(notebook)) tabs.push_back(tabOf(notebook, id));
    return tabs;
}

HWND WindowViewHost::turnToPage(HWND view, std::string_view tab) {
    HWND notebook = notebookOf(view);
    if (notebook == NULLHANDLE) return NULLHANDLE;
    ULONG id = 0;
    for (ULONG candidate : pageOrder(notebook)) {
        if (tabOf(notebook, candidate) == tab) {
            id = candidate;
            break;
        }
    }
    if (id == 0) return NULLHANDLE;

    PAGEINFO info{};
    PageState was;
    HWND made = NULLHANDLE;
    {
        std::lock_guard guard(state_->lock);
        auto found = state_->views.find(view);
        if (found == state_->views.end()) return NULLHANDLE;
        auto page = found->second.pages.find(id);
        if (page == found->second.pages.end()) return NULLHANDLE;
        was = page->second.state;
        made = page->second.window;
        if (was == PageState::Waiting) {
            page->second.state = PageState::Creating;
            info = page->second.info;
        }
    }
    /* Turned to again from its own WM_INITDLG: it is not there yet. */
    if (was == PageState::Creating) return NULLHANDLE;
    if (was != PageState::Waiting) {
        WinSendMsg(notebook, BKM_TURNTOPAGE, MPFROMLONG(id), MPVOID);
        return was == PageState::Made ? made : NULLHANDLE;
    }

    HWND window = WinLoadDlg(notebook, notebook, info.pfnwp, info.resid, info.dlgid,
                             info.pCreateParams);
    HWND shown = window;
    if (window == NULLHANDLE)
        shown = WinCreateWindow(notebook, WC_STATIC, kCannotShow, WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP,
                                0, 0, kPageCx, kPageCy, notebook, HWND_TOP, info.dlgid, nullptr, nullptr);
    if (shown != NULLHANDLE)
        WinSendMsg(notebook, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(shown));
    {
        std::lock_guard guard(state_->lock);
        auto found = state_->views.find(view);
        if (found == state_->views.end()) return NULLHANDLE;   /* closed meanwhile */
        auto page = found->second.pages.find(id);
        if (page != found->second.pages.end()) {
            page->second.state = window != NULLHANDLE ? PageState::Made : PageState::Failed;
            page->second.window = shown;
        }
    }
    WinSendMsg(notebook, BKM_TURNTOPAGE, MPFROMLONG(id), MPVOID);
    return window;
}

/* The Settings frame runs modally until input ends or it is closed; the
** view stays open afterwards, for its object or the host to close. */
bool WindowViewHost::runPage(HWND view, std::string_view tab) {
    if (turnToPage(view, tab) == NULLHANDLE) return false;
    WinProcessDlg(view);
    WinShowWindow(view, TRUE);
    return true;
}

} // namespace wps
