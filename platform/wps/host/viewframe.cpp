/*
** viewframe.cpp: what the person does in a view, as the window system
** tells a view's frame (and the owner of the desktop's icons): closing the
** frame closes the view; moving or sizing a folder's window is saved with
** the folder; and the container's notices become the shell's operations:
** open, the pop-up menu of an icon or of the folder itself, rename in
** place, Delete on the selection, and drags of the selection.  Each goes
** the way the same operation goes from a command (actions.h).
*/
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "actions.h"
#include "wps/classes/calls.h"
#include "pm/container.h"
#include "pm/frontend.h"
#include "pmwin.h"
#include "shellcore.h"
#include "ui.h"

namespace wps {
namespace {

using State = WindowViewHost::State;

/* What a frame (or the desktop view's owner) stands for. */
struct Seen {
    WPObject *obj = nullptr;
    HWND      container = NULLHANDLE;
    bool      folderView = false;
    PFNWP     below = WinDefWindowProc;
    bool      desktop = false;   /* the owner of the desktop's icons, no frame */
};

bool lookup(HWND hwnd, Seen &seen) {
    auto *state = static_cast<State *>(WinQueryWindowPtr(hwnd, QWL_USER));
    ShellCore *shell = ShellCore::active();
    if (state == nullptr || shell == nullptr) return false;
    std::lock_guard guard(state->lock);
    if (hwnd == state->desktopOwner) {
        seen = Seen{shell->desktop(), state->desktopIcons, false, WinDefWindowProc, true};
        return seen.obj != nullptr;
    }
    auto found = state->views.find(hwnd);
    if (found == state->views.end()) return false;
    const State::View &v = found->second;
    seen = Seen{v.obj, v.container, v.folderView, v.below ? v.below : WinDefWindowProc};
    return true;
}

WPObject *objectOf(ULONG handle) {
    ShellCore *shell = ShellCore::active();
    return shell != nullptr && handle != 0 ? shell->byHandle(handle) : nullptr;
}

std::vector<WPObject *> selectionOf(HWND container) {
    std::vector<WPObject *> objects;
    for (ULONG id : pm::selectedRecords(container))
        if (WPObject *obj = objectOf(id)) objects.push_back(obj);
    return objects;
}

/* The record's object, or the view's own folder for its background. */
WPObject *aimedAt(const Seen &seen, ULONG record) { return record != 0 ? objectOf(record) : seen.obj; }

void copyBounded(char *to, size_t size, const std::string &text) {
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

/* A move of icons within their own view, onto its background: they are
** put where they are let go. */
bool withinOwnView(const Seen &seen, const CNRDRAGINFO &info) {
    return info.hwndSource == seen.container && info.idRecord == 0 &&
           (info.usOperation == DO_DEFAULT || info.usOperation == DO_MOVE);
}

/* Each icon of the folder's view at its new place, kept with the folder;
** an icon let go by the view's edge lies wholly in the part shown. */
void placeIcons(const Seen &seen, const std::vector<std::pair<ULONG, std::pair<int, int>>> &places) {
    if (places.empty()) return;
    pm::WindowView shown = pm::viewOf(seen.container);
    int right = std::max(0, shown.viewCx - pm::kIconCellCx);
    int bottom = std::max(shown.scrollY, shown.scrollY + shown.viewCy - pm::kIconCellCy);
    {
        ObjectCore &core = coreOf(seen.obj);
        std::lock_guard guard(core.lock);
        for (const auto &[handle, at] : places)
            core.iconPlaces[handle] = {std::clamp(at.first, 0, right), std::clamp(at.second, 0, bottom)};
    }
    if (ShellCore *shell = ShellCore::active()) shell->touch();
    WPS_CALL(WPObject, wpSaveDeferred, seen.obj);
}

/* The selection moved by how far the pointer went from the press. */
void moveWithinView(const Seen &seen, const CNRDRAGINFO &info) {
    std::vector<std::pair<ULONG, std::pair<int, int>>> places;
    for (ULONG id : pm::selectedRecords(seen.container)) {
        int x = 0, y = 0;
        if (pm::recordPlace(seen.container, id, x, y))
            places.push_back({id, {x + static_cast<int>(info.dx), y + static_cast<int>(info.dy)}});
    }
    placeIcons(seen, places);
}

/* What a drop on a view's background brought in lies where it was let
** go: the first icon's middle there, the others in a row after it. */
void placeArrivals(const Seen &seen, const std::set<WPObject *> &before, const CNRDRAGINFO &info) {
    ShellCore *shell = ShellCore::active();
    if (shell == nullptr) return;
    std::vector<std::pair<ULONG, std::pair<int, int>>> places;
    int x = static_cast<int>(info.xDrop) - pm::kIconCellCx / 2, y = static_cast<int>(info.yDrop) - pm::kIconCellCy / 2;
    for (WPObject *obj : shell->contents(seen.obj)) {
        if (before.contains(obj)) continue;
        places.push_back({handleOf(obj), {x, y}});
        x += pm::kIconCellCx;
    }
    placeIcons(seen, places);
}

/* A drag over the view: the target takes it when it takes any of the
** objects as a drag of it alone; else the first refusal says why. */
void dragOver(const Seen &seen, CNRDRAGINFO &info) {
    if (withinOwnView(seen, info)) {
        info.usAnswer = DOR_DROP;
        info.szWhy[0] = '\0';
        return;
    }
    WPObject *target = aimedAt(seen, info.idRecord);
    std::vector<WPObject *> dragged = selectionOf(info.hwndSource);
    USHORT answer = DOR_NEVERDROP;
    for (WPObject *obj : dragged) {
        WPObject *one[] = {obj};
        USHORT a = target != nullptr ? askDrop(one, target, info.usOperation).answer : DOR_NEVERDROP;
        if (a == DOR_DROP) {
            answer = a;
            break;
        }
        if (obj == dragged.front()) answer = a;
    }
    info.usAnswer = answer;
    copyBounded(info.szWhy, sizeof info.szWhy, target != nullptr ? refusalText(target, answer) : std::string());
}

void deleteSelection(HWND container) {
    std::vector<WPObject *> objects = selectionOf(container);
    if (objects.empty()) return;
    if (objects.size() == 1) {
        WPS_CALL(WPObject, wpDelete, objects[0], CONFIRM_DELETE | CONFIRM_DELETEFOLDER);
        return;
    }
    if (!confirmDelete(objects)) return;
    ShellCore *shell = ShellCore::active();
    for (WPObject *obj : objects) {
        if (shell == nullptr) return;
        shell->takeRefusal();
        if (WPS_CALL(WPObject, wpDelete, obj, 0) != 0) continue;
        tellRefusal(obj, shell->takeRefusal());
        return;
    }
}

void renameInPlace(WPObject *obj, PCSZ typed) {
    std::string text = typed != nullptr ? typed : "";
    if (text == nameOf(obj)) return;
    if (text.empty() || !renameObject(obj, text)) WinAlarm(HWND_DESKTOP, WA_WARNING);
}

MRESULT control(HWND hwnd, const Seen &seen, USHORT code, MPARAM mp2) {
    switch (code) {
    case CN_ENTER: {
        auto *n = static_cast<PCNRNOTIFY>(PVOIDFROMMP(mp2));
        if (WPObject *obj = n != nullptr ? objectOf(n->idRecord) : nullptr)
            openObject(obj, n->hwndCnr, OPEN_DEFAULT);
        return MRFROMLONG(TRUE);
    }
    case CN_CONTEXTMENU: {
        auto *n = static_cast<PCNRNOTIFY>(PVOIDFROMMP(mp2));
        WPObject *obj = n != nullptr ? aimedAt(seen, n->idRecord) : nullptr;
        if (obj == nullptr) return MRFROMLONG(FALSE);
        ULONG id = trackPopupMenu(obj, n->hwndCnr, Shell::kClassMenuPosition);
        if (id != 0) selectMenuItem(obj, hwnd, id);
        return MRFROMLONG(TRUE);
    }
    case CN_BEGINEDIT: {
        auto *n = static_cast<PCNRNOTIFY>(PVOIDFROMMP(mp2));
        WPObject *obj = n != nullptr ? objectOf(n->idRecord) : nullptr;
        if (obj == nullptr) return MRFROMLONG(FALSE);
        /* A title that may not change (a locked folder's) is not edited. */
        if (WPS_CALL(WPObject, wpQueryStyle, obj) & OBJSTYLE_NORENAME) {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            return MRFROMLONG(FALSE);
        }
        return MRFROMLONG(TRUE);
    }
    case CN_ENDEDIT: {
        auto *e = static_cast<PCNREDITDATA>(PVOIDFROMMP(mp2));
        if (WPObject *obj = e != nullptr ? objectOf(e->idRecord) : nullptr) renameInPlace(obj, e->pszText);
        return MRFROMLONG(TRUE);
    }
    case CN_DRAGOVER:
        if (auto *info = static_cast<PCNRDRAGINFO>(PVOIDFROMMP(mp2))) dragOver(seen, *info);
        return MRFROMLONG(TRUE);
    case CN_DROP: {
        auto *info = static_cast<PCNRDRAGINFO>(PVOIDFROMMP(mp2));
        if (info == nullptr) return MRFROMLONG(FALSE);
        if (withinOwnView(seen, *info)) {
            moveWithinView(seen, *info);
            return MRFROMLONG(TRUE);
        }
        std::vector<WPObject *> dragged = selectionOf(info->hwndSource);
        WPObject *target = aimedAt(seen, info->idRecord);
        if (target == nullptr) {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            return MRFROMLONG(TRUE);
        }
        ShellCore *shell = ShellCore::active();
        std::set<WPObject *> before;
        bool onBackground = info->idRecord == 0 && shell != nullptr;
        if (onBackground)
            for (WPObject *obj : shell->contents(seen.obj)) before.insert(obj);
        if (dropEach(dragged, target, info->usOperation) != 0 && onBackground) placeArrivals(seen, before, *info);
        return MRFROMLONG(TRUE);
    }
    default:
        return nullptr;
    }
}

/* The folder keeps its window's place and size as the person left them. */
void placed(HWND frame, const Seen &seen) {
    if (!seen.folderView) return;
    SWP swp{};
    if (!WinQueryWindowPos(frame, &swp) || (swp.fl & SWP_MAXIMIZE)) return;
    {
        ObjectCore &core = coreOf(seen.obj);
        std::lock_guard guard(core.lock);
        core.placement = {true, static_cast<int16_t>(swp.x), static_cast<int16_t>(swp.y),
                          static_cast<int16_t>(swp.cx), static_cast<int16_t>(swp.cy)};
    }
    WPS_CALL(WPObject, wpSaveDeferred, seen.obj);
}

} // namespace

MRESULT viewFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Seen seen;
    if (!lookup(hwnd, seen)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (!seen.desktop && dataEditorMessage(hwnd, msg, mp1, mp2)) return MRFROMLONG(TRUE);
    switch (msg) {
    case WM_CLOSE:
        /* A frame that runs modally (a page given the keyboard) ends that. */
        if (seen.desktop || pm::runsModally(hwnd)) break;
        closeView(seen.obj, hwnd);
        return nullptr;
    case WM_HELP:
        showHelp();
        return nullptr;
    case WM_MOVE:
    case WM_SIZE:
        placed(hwnd, seen);
        if (msg == WM_SIZE && isDataFile(seen.obj)) layoutDataView(hwnd);
        return nullptr;
    case WM_COMMAND:
        if (isDataFile(seen.obj) && dataViewCommand(seen.obj, SHORT1FROMMP(mp1))) return nullptr;
        break;
    case WM_CONTROL:
        if (seen.container != NULLHANDLE && SHORT1FROMMP(mp1) == FID_CLIENT) {
            if (MRESULT r = control(hwnd, seen, SHORT2FROMMP(mp1), mp2)) return r;
            return nullptr;
        }
        break;
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1);
        if (seen.container != NULLHANDLE && !(fs & KC_KEYUP) && (fs & KC_VIRTUALKEY) &&
            SHORT2FROMMP(mp2) == VK_DELETE) {
            deleteSelection(seen.container);
            return MRFROMLONG(TRUE);
        }
        break;
    }
    default:
        break;
    }
    return seen.below(hwnd, msg, mp1, mp2);
}

} // namespace wps
