/*
** useviews.cpp: the use list and the open views.  The use list links the
** items that the shell and classes add (each begins with a USEITEM); for
** every open view the shell adds one USAGE_OPENVIEW item, a USEITEM
** followed by its VIEWITEM, which the shell owns.  A view closes by
** leaving the list through wpDeleteFromObjUseList (resolved, so that a
** class sees each closing after its item has left), then the view host
** closes its window and the shell frees the item.
*/
#include <cstddef>
#include <string>

#include "calls.h"
#include "procs.h"
#include "wps/host/shellcore.h"

namespace wps {
namespace {

static_assert(offsetof(ViewRecord, view) == sizeof(USEITEM),
              "a VIEWITEM follows its USEITEM");

bool inListLocked(const ObjectCore &core, const USEITEM *item) {
    for (PUSEITEM p = core.useList; p != nullptr; p = p->pNext) {
        if (p == item) return true;
    }
    return false;
}

} // namespace

HWND openView(WPObject *obj, HWND hwndCnr, ULONG view) {
    ObjectCore &core = coreOf(obj);
    {
        std::lock_guard guard(core.lock);
        for (const auto &v : core.views) {
            if (v->view.view == view && inListLocked(core, &v->use)) return v->view.handle;
        }
    }
    PSZ title = WPS_CALL(WPObject, wpQueryTitle, obj);
    std::string titleCopy = title != nullptr ? title : "";
    ViewHost &host = activeViews();
    HWND hwnd = host.openView(obj, view, titleCopy);
    if (hwnd == NULLHANDLE) return NULLHANDLE;

    auto record = std::make_unique<ViewRecord>();
    record->use = {USAGE_OPENVIEW, nullptr};
    record->view = {view, hwnd, 0, hwndCnr};
    PUSEITEM item = &record->use;
    {
        std::lock_guard guard(core.lock);
        core.views.push_back(std::move(record));
    }
    if (WPS_CALL(WPObject, wpAddToObjUseList, obj, item)) {
        noteViewOpened(obj);
        return hwnd;
    }

    host.closeView(hwnd);
    std::lock_guard guard(core.lock);
    std::erase_if(core.views, [&](const auto &v) { return &v->use == item; });
    return NULLHANDLE;
}

bool closeView(WPObject *obj, HWND hwnd) {
    ObjectCore &core = coreOf(obj);
    PUSEITEM item = nullptr;
    {
        std::lock_guard guard(core.lock);
        for (const auto &v : core.views) {
            if (v->view.handle == hwnd && inListLocked(core, &v->use)) item = &v->use;
        }
    }
    if (item == nullptr) return false;
    WPS_CALL(WPObject, wpDeleteFromObjUseList, obj, item);
    {
        std::lock_guard guard(core.lock);
        if (inListLocked(core, item)) return false;
    }
    activeViews().closeView(hwnd);
    {
        std::lock_guard guard(core.lock);
        std::erase_if(core.views, [&](const auto &v) { return &v->use == item; });
    }
    noteViewClosed(obj);
    return true;
}

/* The view to open for OPEN_DEFAULT: the class's default view. */
ULONG effectiveView(WPObject *obj, ULONG view) {
    if (view != OPEN_DEFAULT) return view;
    SOMClass *cls = WPS_CALL(SOMObject, somGetClass, obj);
    return WPS_CALL(M_WPObject, wpclsQueryDefaultView, cls);
}

} // namespace wps

using namespace wps;

BOOL wpobj_wpAddToObjUseList(WPObject *somSelf, PUSEITEM pUseItem) {
    if (pUseItem == nullptr) return FALSE;
    ObjectCore &core = coreOf(somSelf);
    std::lock_guard guard(core.lock);
    if (inListLocked(core, pUseItem)) return FALSE;
    pUseItem->pNext = nullptr;
    PUSEITEM *tail = &core.useList;
    while (*tail != nullptr) tail = &(*tail)->pNext;
    *tail = pUseItem;
    return TRUE;
}

BOOL wpobj_wpDeleteFromObjUseList(WPObject *somSelf, PUSEITEM pUseItem) {
    if (pUseItem == nullptr) return FALSE;
    ObjectCore &core = coreOf(somSelf);
    std::lock_guard guard(core.lock);
    for (PUSEITEM *link = &core.useList; *link != nullptr; link = &(*link)->pNext) {
        if (*link == pUseItem) {
            *link = pUseItem->pNext;
            pUseItem->pNext = nullptr;
            return TRUE;
        }
    }
    return FALSE;
}

/* The first item of the type after pCurrentItem (from the start when it
** is null); null when there is none or pCurrentItem is not in the list. */
PUSEITEM wpobj_wpFindUseItem(WPObject *somSelf, ULONG type, PUSEITEM pCurrentItem) {
    ObjectCore &core = coreOf(somSelf);
    std::lock_guard guard(core.lock);
    PUSEITEM p = core.useList;
    if (pCurrentItem != nullptr) {
        while (p != nullptr && p != pCurrentItem) p = p->pNext;
        if (p == nullptr) return nullptr;
        p = p->pNext;
    }
    while (p != nullptr && p->type != type) p = p->pNext;
    return p;
}

/* A plain object has its Settings view only. */
HWND wpobj_wpOpen(WPObject *somSelf, HWND hwndCnr, ULONG ulView, ULONG) {
    ULONG view = effectiveView(somSelf, ulView);
    if (view != OPEN_SETTINGS) return NULLHANDLE;
    return openView(somSelf, hwndCnr, view);
}

/* Closes every open view; TRUE when none is left. */
BOOL wpobj_wpClose(WPObject *somSelf) {
    ObjectCore &core = coreOf(somSelf);
    std::vector<HWND> open;
    {
        std::lock_guard guard(core.lock);
        for (const auto &v : core.views) {
            if (inListLocked(core, &v->use)) open.push_back(v->view.handle);
        }
    }
    bool all = true;
    for (HWND hwnd : open) all = closeView(somSelf, hwnd) && all;
    return all ? TRUE : FALSE;
}
