/*
** objcore.h: what the shell keeps of every object.  WPObject's instance
** data is one shared pointer to an ObjectCore, made in somInit and let go
** in somUninit; the shell's object table and its save queue share the
** same core, so a queued save can tell that its object is gone.
**
** Locks: `lock` guards the fields of the object (never held while a
** method is called); `life` is held shared by a save and exclusively by
** the object's destruction; `saving` lets one save of the object run at a
** time.
*/
#ifndef WPS_OBJCORE_H
#define WPS_OBJCORE_H

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "wps/host/shell.h"

namespace wps {

/* An open view's use item: the USEITEM followed by its VIEWITEM. */
struct ViewRecord {
    USEITEM  use;
    VIEWITEM view;
};

struct ObjectCore {
    explicit ObjectCore(WPObject *obj) : self(obj) {}

    WPObject *const self;

    mutable std::mutex lock;
    std::string title;
    ULONG       style = 0;
    std::string objectId;            /* empty: none */
    ULONG       handle = 0;          /* 0: not in the shell's table */
    WPFolder   *folder = nullptr;    /* null for the desktop */
    PUSEITEM    useList = nullptr;   /* linked through pNext */
    std::vector<std::unique_ptr<ViewRecord>> views;   /* the shell's own items */
    StateRecord state;
    /* The class the object was created as, which the home records: a
    ** replacement class makes objects that are still "WPFolder". */
    std::string recordedClass;
    /* A new object whose first save has not given it the home's handle:
    ** no other save of it reaches the home. */
    bool        unborn = false;
    /* A folder's window as the person last placed it (saved with the
    ** folder, see folderstate.cpp): where its view opens again. */
    struct Placement {
        bool    known = false;
        int16_t x = 0, y = 0, cx = 0, cy = 0;
    } placement;
    /* A folder's icons the person placed, by handle: where each lies in
    ** its view (content units, top-left, y down); the rest flow in the
    ** folder's order, by name or class when it was sorted so. */
    std::map<ULONG, std::pair<int, int>> iconPlaces;
    enum class IconOrder { Own, Name, Class } iconOrder = IconOrder::Own;
    /* Woken values under class keys that none of the object's classes
    ** writes (those of a replacement no longer in force): every save
    ** hands them on, so they come back with the replacement. */
    StateRecord foreign;

    std::shared_mutex life;
    bool              alive = true;  /* under `life` */
    std::mutex        saving;
    std::atomic<bool> queued{false}; /* a deferred save is pending */
};

/* WPObject's own saved values, under its class key: the home's rows
** carry the same three. */
inline constexpr char  kObjectClassKey[] = "WPObject";
inline constexpr ULONG kKeyTitle = 1;
inline constexpr ULONG kKeyStyle = 2;
inline constexpr ULONG kKeyObjectId = 3;

/* WPObject's instance data. */
struct WPObjectData {
    std::shared_ptr<ObjectCore> core;
};

ObjectCore &coreOf(WPObject *obj);
std::shared_ptr<ObjectCore> shareCore(WPObject *obj);

/* Field reads under the object's lock. */
ULONG     handleOf(WPObject *obj);
WPFolder *folderOf(WPObject *obj);
ULONG     styleOf(WPObject *obj);

/* True for a folder (of any folder class), false for null. */
bool isFolder(WPObject *obj);

/* True when obj is target or one of the folders that hold it. */
bool isWithin(WPObject *target, WPObject *obj);

/* ---- Views (useviews.cpp) ---- */

/* Opens a view of the object through the view host and adds its use item
** with wpAddToObjUseList; a view of that kind already open is returned
** as it is.  0 when the host opens nothing. */
HWND openView(WPObject *obj, HWND hwndCnr, ULONG view);
/* Removes the view's use item with wpDeleteFromObjUseList, then closes
** its window.  False when the object has no such view or kept its item. */
bool closeView(WPObject *obj, HWND hwnd);
/* The view OPEN_DEFAULT stands for: the class's default view. */
ULONG effectiveView(WPObject *obj, ULONG view);

} // namespace wps

#endif /* WPS_OBJCORE_H */
