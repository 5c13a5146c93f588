/*
** actions.cpp: what a person does to objects (actions.h), whichever way
** it was asked for.  Methods are called through resolution, so a class's
** overrides decide as they would for any other caller.
*/
#include "actions.h"

#include "wps/classes/calls.h"
#include "pm/frontend.h"
#include "pmwin.h"
#include "wps/classes/procs.h"
#include "shellcore.h"

namespace wps {
namespace {

/* One drag as its target sees it. */
class DragData {
public:
    DragData(std::span<WPObject *const> objects, USHORT operation) {
        items_.reserve(objects.size());
        for (WPObject *obj : objects) items_.push_back(DRAGITEM{NULLHANDLE, obj, 0, 0});
        // info_ keeps a raw pointer to the array inside items_, so it is filled in only after the
        // last push_back, and items_ must not grow afterwards.
        info_ = DRAGINFO{sizeof(DRAGINFO), sizeof(DRAGITEM), operation, NULLHANDLE, 0, 0,
                         static_cast<USHORT>(items_.size()), items_.data()};
    }
    // A copy's info_ would still point into the items of the object it was copied from, so copying
    // is ruled out.
    DragData(const DragData &) = delete;
    DragData &operator=(const DragData &) = delete;

    DragResult askTarget(WPObject *target) {
        DragResult result;
        MRESULT answer = WPS_CALL(WPObject, wpDragOver, target, NULLHANDLE, &info_);
        // The target packs two values into one result: the low 16 bits hold the DOR_ answer, the
        // high 16 bits the operation it would carry out.
        result.answer = SHORT1FROMMR(answer);
        result.operation = SHORT2FROMMR(answer);
        return result;
    }
    /* Every item dropped on the target; true when each was taken. */
    bool drop(WPObject *target) {
        bool all = true;
        // The call stands to the left of && all so that it runs for each item. The other way
        // round, the first item refused would keep the rest from being dropped.
        for (DRAGITEM &item : items_)
            all = LONGFROMMR(WPS_CALL(WPObject, wpDrop, target, NULLHANDLE, &info_, &item)) != 0 && all;
        return all;
    }

private:
    std::vector<DRAGITEM> items_;
    DRAGINFO info_{};
};

bool valid(std::span<WPObject *const> objects, WPObject *target) {
    if (objects.empty() || target == nullptr) return false;
    for (WPObject *obj : objects)
        if (obj == nullptr) return false;
    return true;
}

void tell(PCSZ title, const std::string &text) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), title, 0, MB_OK | MB_WARNING);
}

std::string count(size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string nameOf(WPObject *obj) {
    PSZ title = WPS_CALL(WPObject, wpQueryTitle, obj);
    std::string text = title != nullptr ? title : "";
    // Only the first line of the title is used, so that a name fits inside a sentence:
    // "Mail\r\nBox" gives "Mail". Without a line break find_first_of returns npos, and substr
    // keeps the whole title.
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string subjectOf(WPObject *obj) {
    ShellCore *shell = ShellCore::active();
    // A null object is spoken of as the desktop, and this test also keeps null away from isFolder
    // and nameOf below.
    if (obj == nullptr || (shell != nullptr && obj == shell->desktop())) return "For the desktop";
    return (isFolder(obj) ? "For the folder " : "For ") + nameOf(obj);
}

BOOL selectMenuItem(WPObject *obj, HWND hwndFrame, ULONG id) {
    // The subject is a named local so that it lasts until wpMenuItemSelected has returned.
    pm::DialogSubject subject(subjectOf(obj));
    return WPS_CALL(WPObject, wpMenuItemSelected, obj, hwndFrame, id);
}

std::string refusalText(WPObject *target, USHORT answer) {
    switch (answer) {
    case DOR_DROP: return {};
    case DOR_NEVERDROP: return nameOf(target) + " takes nothing dropped on it";
    case DOR_NODROPOP: return nameOf(target) + " does not do that";
    default: return nameOf(target) + " does not take it";
    }
}

// Makes a new object in the folder, or on the desktop when folder is null. On failure it returns
// null and, if why is given, stores the reason there. The two callbacks passed to make leave flags
// behind, and those flags tell the reasons apart afterwards.
WPObject *createObject(ShellCore &core, std::string_view className, std::string_view setup,
                       WPFolder *folder, CreateRefusal *why, std::string_view title,
                       const std::function<void(WPObject *)> &fill) {
    auto refused = [why](CreateRefusal reason) -> WPObject * {
        if (why != nullptr) *why = reason;
        return nullptr;
    };
    if (why != nullptr) *why = CreateRefusal::None;
    if (folder == nullptr) folder = core.desktop();
    if (!isFolder(folder)) return refused(CreateRefusal::Folder);
    SOMClass *cls = core.classFor(className);
    if (cls == nullptr) return refused(CreateRefusal::UnknownClass);
    /* Asked before the setup string: a style that it sets (NOMOVE, say)
    ** is the object's own affair, not the folder's. */
    bool folderRefused = false;
    bool made = false;
    std::string text(title);
    // The folder is asked with the same question as for a dragged object, so a folder that takes
    // no drops gets no new objects either.
    auto admit = [&](WPObject *obj) {
        folderRefused = !takesDrop(folder, obj, DO_MOVE);
        return !folderRefused;
    };
    auto prepare = [&](WPObject *obj) {
        made = true;
        if (fill) fill(obj);
        // The title is set after fill has run, so a title given by the caller replaces one that
        // fill may have set. An empty title leaves the object's own in place.
        if (!text.empty()) WPS_CALL(WPObject, wpSetTitle, obj, text.c_str());
    };
    // Handle 0 and a null state mark a new object; waking one from the home passes its saved
    // handle and state instead.
    WPObject *obj = core.make(cls, folder, 0, nullptr, setup, className, admit, prepare);
    if (obj != nullptr) return obj;
    if (folderRefused) return refused(CreateRefusal::Folder);
    /* Prepared but not kept: only its first save can have failed. */
    return refused(made ? CreateRefusal::Home : CreateRefusal::NotMade);
}

HWND openObject(WPObject *obj, HWND hwndCnr, ULONG view) {
    ShellCore *shell = ShellCore::active();
    // Without an active shell the object's wpOpen is called directly.
    return shell != nullptr ? shell->open(obj, hwndCnr, view) : WPS_CALL(WPObject, wpOpen, obj, hwndCnr, view, 0);
}

bool renameObject(WPObject *obj, std::string_view title) {
    // This style is tested here, before wpSetTitle is called at all.
    if (WPS_CALL(WPObject, wpQueryStyle, obj) & OBJSTYLE_NORENAME) return false;
    std::string text(title);
    return WPS_CALL(WPObject, wpSetTitle, obj, text.c_str());
}

DragResult askDrop(std::span<WPObject *const> objects, WPObject *target, USHORT operation) {
    // With no objects, a null target or a null among the objects, the target is not asked and a
    // default result is returned.
    if (!valid(objects, target)) return {};
    return DragData(objects, operation).askTarget(target);
}

bool takesDrop(WPFolder *folder, WPObject *obj, USHORT operation) {
    if (folder == nullptr || obj == nullptr) return false;
    WPObject *items[] = {obj};
    return askDrop(items, folder, operation).answer == DOR_DROP;
}

// The folder is asked first, and wpMoveObject is called only if it answers DOR_DROP. copyObject
// and shadowObject work in the same way with DO_COPY and DO_LINK.
bool moveObject(WPObject *obj, WPFolder *folder) {
    if (!takesDrop(folder, obj, DO_MOVE)) return false;
    return WPS_CALL(WPObject, wpMoveObject, obj, folder);
}

WPObject *copyObject(WPObject *obj, WPFolder *folder) {
    if (!takesDrop(folder, obj, DO_COPY)) return nullptr;
    return WPS_CALL(WPObject, wpCopyObject, obj, folder, FALSE);
}

WPObject *shadowObject(WPObject *obj, WPFolder *folder) {
    if (!takesDrop(folder, obj, DO_LINK)) return nullptr;
    return WPS_CALL(WPObject, wpCreateShadowObject, obj, folder, FALSE);
}

// Treats the objects as one drag: a single object with OBJSTYLE_NODRAG stops all of them before
// the target is asked. When the target agrees, dropped is true only if it took every item, so the
// alarm can sound although some items were dropped.
DragResult dragObjects(std::span<WPObject *const> objects, WPObject *target, USHORT operation) {
    if (!valid(objects, target)) return {};
    DragResult result;
    bool draggable = true;
    for (WPObject *obj : objects)
        if (WPS_CALL(WPObject, wpQueryStyle, obj) & OBJSTYLE_NODRAG) draggable = false;
    if (draggable) {
        DragData drag(objects, operation);
        result = drag.askTarget(target);
        if (result.answer == DOR_DROP) result.dropped = drag.drop(target);
    }
    if (!result.dropped) WinAlarm(HWND_DESKTOP, WA_WARNING);
    return result;
}

// Unlike dragObjects, each object is a drag of its own, so one refusal does not hold back the
// others. With three objects of which one has OBJSTYLE_NODRAG and the target takes the rest, the
// result is 2 and the alarm sounds once, after the loop.
size_t dropEach(std::span<WPObject *const> objects, WPObject *target, USHORT operation) {
    size_t dropped = 0;
    bool refused = false;
    for (WPObject *obj : objects) {
        WPObject *one[] = {obj};
        bool draggable = obj != nullptr && !(WPS_CALL(WPObject, wpQueryStyle, obj) & OBJSTYLE_NODRAG);
        DragData drag(one, operation);
        // The order of the tests matters: a null object or target stops the chain before a method
        // is called on it, and drop follows only after the target has agreed.
        if (draggable && target != nullptr && drag.askTarget(target).answer == DOR_DROP && drag.drop(target)) ++dropped;
        else refused = true;
    }
    if (refused) WinAlarm(HWND_DESKTOP, WA_WARNING);
    return dropped;
}

void tellRefusal(WPObject *obj, const Shell::Refusal &why) {
    // The extra clause appears only when something inside obj is the obstacle, as in "Box cannot
    // be deleted: Letter in it cannot be deleted:" followed by the reason.
    std::string who = why.object == nullptr || why.object == obj ? "" : " " + nameOf(why.object) + " in it cannot be deleted:";
    tell("Delete", nameOf(obj) + " cannot be deleted:" + who + " " + why.why);
}

// Checks every object before asking anything, so the question appears only when none is refused.
// The first refusal is told and ends the call with false. Nothing is deleted here; true means only
// that the answer was yes.
bool confirmDelete(std::span<WPObject *const> objects) {
    ShellCore *core = ShellCore::active();
    if (core == nullptr || objects.empty()) return false;
    size_t all = 0;
    for (WPObject *obj : objects) {
        size_t inTree = 0;
        if (std::optional<Shell::Refusal> why = core->checkDelete(obj, inTree)) {
            tellRefusal(obj, *why);
            return false;
        }
        all += inTree;
    }
    std::string question;
    if (objects.size() > 1) {
        question = "Delete the " + std::to_string(objects.size()) + " objects selected?";
        // The totals from checkDelete count each object itself too, so a larger sum means that
        // folders hold more. Two objects selected with 7 in their trees add "7 objects in all."
        if (all > objects.size()) question += " With what the folders among them hold, " + count(all, "object", "objects") + " in all.";
    } else if (isFolder(objects[0])) {
        // The folder is part of its own count: 1 means that it is empty, and 4 reads "It holds 3
        // objects."
        question = "Delete the folder " + nameOf(objects[0]) + "? " +
                   (all == 1 ? std::string("It is empty.") : "It holds " + count(all - 1, "object.", "objects."));
    } else {
        question = "Delete " + nameOf(objects[0]) + "?";
    }
    return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, question.c_str(), "Delete", 0, MB_YESNO | MB_ICONQUESTION) ==
           MBID_YES;
}

} // namespace wps
