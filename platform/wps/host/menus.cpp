/*
** menus.cpp: the pop-up menu.  The shell builds a menu window with its own
** items, asks the object's wpModifyPopupMenu to add the class's (through
** resolution), and reads the items back.  wpInsertPopupMenuItems inserts
** a module's menu template through the window system's template source.
** WPObject's wpMenuItemSelected carries out the shell's own commands.
*/
#include <optional>
#include <mutex>
#include <string>
#include <utility>

#include "actions.h"
#include "wps/classes/calls.h"
#include "pm/frontend.h"
#include "pmwin.h"
#include "wps/classes/procs.h"
#include "shellcore.h"
#include "ui.h"

namespace wps {
namespace {

/* Submenus nest no deeper than this; deeper templates are cut off. */
constexpr int kMaxMenuDepth = 16;

/* Which objects an item is for. */
enum class For { Any, Folders, NotDesktop, Desktop, FilesIn, FilesOut };

struct ShellItem {
    USHORT      id;
    const char *text;
    ULONG       disabledBy;   /* the style bit that disables the item */
    ULONG       omittedBy;    /* the style bit that leaves it out */
    For         only = For::Any;
};

/* An operation that the object's style forbids is not offered at all; the
** Settings stay in sight, disabled, as the notebook is not an operation.
** A folder that takes no drop (a locked one) makes nothing inside it, and
** the desktop is one of a kind; a shadow is made by linking, not anew. */
constexpr ShellItem kLeadingItems[] = {
    {WPMENUID_OPEN, "~Open", 0, 0},
    {WPMENUID_PROPERTIES, "~Settings", OBJSTYLE_NOSETTINGS, 0},
};
constexpr ShellItem kTrailingItems[] = {
    {WPMENUID_SAVEFILE, "Save to ~computer", 0, 0, For::FilesOut},
    {WPMENUID_NEWFOLDER, "~New folder...", 0, OBJSTYLE_NODROP, For::Folders},
    {WPMENUID_ADDFILES, "~Add files...", 0, OBJSTYLE_NODROP, For::FilesIn},
    {WPMENUID_SORTNAME, "Sort by ~name", 0, OBJSTYLE_NODROP, For::Folders},
    {WPMENUID_SORTCLASS, "Sort by c~lass", 0, OBJSTYLE_NODROP, For::Folders},
    {WPMENUID_ARRANGE, "~Arrange", 0, OBJSTYLE_NODROP, For::Folders},
    {WPMENUID_OPENTREE, "Open as ~tree view", 0, 0, For::Folders},
    {WPMENUID_OPENDETAILS, "Open as ~details view", 0, 0, For::Folders},
    {WPMENUID_CREATEANOTHER, "Create ~another...", 0, 0, For::NotDesktop},
    {WPMENUID_MOVE, "~Move...", 0, OBJSTYLE_NOMOVE},
    {WPMENUID_COPY, "~Copy...", 0, OBJSTYLE_NOCOPY},
    {WPMENUID_SHADOW, "Create ~shadow...", 0, OBJSTYLE_NOLINK},
    {WPMENUID_DELETE, "~Delete...", 0, OBJSTYLE_NODELETE},
    {WPMENUID_WINDOWLIST, "~Window list", 0, 0, For::Desktop},
    {WPMENUID_HELP, "~Help", 0, 0, For::Desktop},
};

bool isA(WPObject *obj, SOMClass *cls) {
    return cls != nullptr && WPS_CALL(SOMObject, somIsA, obj, cls) != 0;
}

bool offered(const ShellItem &item, WPObject *obj) {
    switch (item.only) {
    case For::Folders: return isFolder(obj);
    case For::NotDesktop: return !isA(obj, WPDesktopClassData.classObject) && !isA(obj, WPShadowClassData.classObject);
    case For::Desktop: return isA(obj, WPDesktopClassData.classObject);
    /* Only where the front end reaches the person's computer. */
    case For::FilesIn: return isFolder(obj) && ShellCore::active() != nullptr && ShellCore::active()->picksFiles();
    case For::FilesOut:
        return isDataFile(obj) && ShellCore::active() != nullptr && ShellCore::active()->savesToComputer();
    default: return true;
    }
}

SHORT menuPosition(ULONG position) {
    return position > 0x7FFFu ? MIT_END : static_cast<SHORT>(position);
}

HWND newMenuWindow(HWND parent, HWND owner, ULONG id) {
    return WinCreateWindow(parent, WC_MENU, "", 0, 0, 0, 0, 0, owner, HWND_TOP, id, nullptr,
                           nullptr);
}

/* One template item (and its submenu) at pos; false when refused. */
bool insertItem(HWND menu, SHORT pos, const res::MenuItem &item, int depth) {
    HWND sub = NULLHANDLE;
    if ((item.style & MIS_SUBMENU) && depth < kMaxMenuDepth) {
        sub = newMenuWindow(menu, WinQueryWindow(menu, QW_OWNER), item.id);
        if (sub == NULLHANDLE) return false;
        for (const res::MenuItem &child : item.submenu) {
            if (!insertItem(sub, MIT_END, child, depth + 1)) return false;
        }
    }
    MENUITEM mi{pos, item.style, item.attribute, item.id, sub, 0};
    MRESULT r = WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(item.text.c_str()));
    return SHORT1FROMMR(r) != static_cast<USHORT>(MIT_ERROR);
}

const res::MenuItem *findSubmenu(const std::vector<res::MenuItem> &items, ULONG id, int depth) {
    if (depth > kMaxMenuDepth) return nullptr;
    for (const res::MenuItem &item : items) {
        if (item.id == id && (item.style & MIS_SUBMENU)) return &item;
        if (const res::MenuItem *inner = findSubmenu(item.submenu, id, depth + 1)) return inner;
    }
    return nullptr;
}

void insertShellItems(HWND menu, std::span<const ShellItem> items, WPObject *obj, ULONG style) {
    for (const ShellItem &item : items) {
        if ((style & item.omittedBy) || !offered(item, obj)) continue;
        USHORT attr = (style & item.disabledBy) ? MIA_DISABLED : 0;
        MENUITEM mi{MIT_END, MIS_TEXT, attr, item.id, NULLHANDLE, 0};
        WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(item.text));
    }
}

std::string itemText(HWND menu, USHORT id) {
    USHORT length = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(id), MPVOID));
    if (length == 0) return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    USHORT got = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMTEXT,
                                         MPFROM2SHORT(id, static_cast<USHORT>(text.size())),
                                         MPFROMP(text.data())));
    text.resize(got);
    return text;
}

/* The items in order.  Items are looked up by id, as the window system's
** menus answer: of two items with one id, both read as the first. */
std::vector<PopupItem> readMenu(HWND menu, int depth) {
    std::vector<PopupItem> items;
    USHORT count = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (USHORT pos = 0; pos < count; ++pos) {
        USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(pos), MPVOID));
        PopupItem item;
        item.id = id;
        item.text = itemText(menu, id);
        USHORT attr = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, FALSE),
                                              MPFROMSHORT(MIA_DISABLED)));
        item.enabled = (attr & MIA_DISABLED) == 0;
        MENUITEM mi{};
        if (WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&mi)) &&
            mi.hwndSubMenu != NULLHANDLE && depth < kMaxMenuDepth)
            item.submenu = readMenu(mi.hwndSubMenu, depth + 1);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

BOOL insertMenuTemplate(HWND hwndMenu, ULONG position, HMODULE hmod, ULONG menuId,
                        ULONG subMenuId) {
    if (hwndMenu == NULLHANDLE || !WinIsWindow(0, hwndMenu)) return FALSE;
    std::optional<res::MenuTemplate> t = pm::templateSource()->menu(hmod, menuId);
    if (!t) return FALSE;
    std::vector<res::MenuItem> chosen;
    if (subMenuId == 0) {
        chosen = t->items;
    } else {
        const res::MenuItem *sub = findSubmenu(t->items, subMenuId, 0);
        if (sub == nullptr) return FALSE;
        chosen.push_back(*sub);
    }
    SHORT pos = menuPosition(position);
    for (const res::MenuItem &item : chosen) {
        if (!insertItem(hwndMenu, pos, item, 0)) return FALSE;
        if (pos != MIT_END) ++pos;
    }
    return TRUE;
}

namespace {

/* The menu window with the shell's items and the class's; 0 when it
** cannot be made. */
HWND makePopupMenu(WPObject *obj, HWND hwndCnr, ULONG classPosition) {
    HWND menu = newMenuWindow(HWND_DESKTOP, hwndCnr, 0);
    if (menu == NULLHANDLE) return NULLHANDLE;
    ULONG style = WPS_CALL(WPObject, wpQueryStyle, obj);
    insertShellItems(menu, kLeadingItems, obj, style);
    insertShellItems(menu, kTrailingItems, obj, style);
    WPS_CALL(WPObject, wpModifyPopupMenu, obj, menu, hwndCnr, classPosition);
    return menu;
}

} // namespace

std::vector<PopupItem> buildPopupMenu(WPObject *obj, HWND hwndCnr, ULONG classPosition) {
    HWND menu = makePopupMenu(obj, hwndCnr, classPosition);
    if (menu == NULLHANDLE) return {};
    std::vector<PopupItem> items = readMenu(menu, 0);
    WinDestroyWindow(menu);
    return items;
}

ULONG trackPopupMenu(WPObject *obj, HWND hwndCnr, ULONG classPosition) {
    HWND menu = makePopupMenu(obj, hwndCnr, classPosition);
    if (menu == NULLHANDLE) return 0;
    /* The menu says whose it is: the first line of the object's title. */
    PSZ title = WPS_CALL(WPObject, wpQueryTitle, obj);
    std::string name = title != nullptr ? title : "";
    WinSetWindowText(menu, name.substr(0, name.find_first_of("\r\n")).c_str());
    ULONG chosen = pm::runMenu(menu);
    WinDestroyWindow(menu);
    if (chosen != 0) noteMenuChoice(obj);
    return chosen;
}

namespace {
std::mutex choiceLock;
WPObject *lastChoice = nullptr;
} // namespace

void noteMenuChoice(WPObject *obj) {
    std::lock_guard guard(choiceLock);
    lastChoice = obj;
}

WPObject *takeMenuChoice() {
    std::lock_guard guard(choiceLock);
    return std::exchange(lastChoice, nullptr);
}

} // namespace wps

using namespace wps;

/* The shell's own items are in the menu before the class is asked; a
** plain object adds none. */
BOOL wpobj_wpModifyPopupMenu(WPObject *, HWND, HWND, ULONG) { return TRUE; }

std::string wps::classNameOf(WPObject *obj) {
    SOMClass *cls = WPS_CALL(SOMObject, somGetClass, obj);
    const char *name = cls != nullptr ? WPS_CALL(SOMClass, somGetName, cls) : nullptr;
    return name != nullptr ? name : "";
}

namespace {

/* Move, copy or link into the folder the person picks. */
BOOL placeByDialog(WPObject *obj, USHORT operation) {
    WPFolder *to = pickTarget(obj, operation);
    if (to == nullptr) return FALSE;
    bool done = operation == DO_MOVE   ? moveObject(obj, to)
                : operation == DO_COPY ? copyObject(obj, to) != nullptr
                                       : shadowObject(obj, to) != nullptr;
    if (!done) WinAlarm(HWND_DESKTOP, WA_WARNING);
    return done ? TRUE : FALSE;
}

/* A new object of the class in the folder, titled as the person says,
** made as a command's create makes it (a replacement in force makes the
** replacing class). */
BOOL createByDialog(const char *caption, std::string_view className, WPFolder *folder, std::string_view proposed) {
    ShellCore *shell = ShellCore::active();
    if (shell == nullptr || folder == nullptr) return FALSE;
    std::optional<std::string> title = askTitle(caption, proposed);
    if (!title) return FALSE;
    if (createObject(*shell, className, {}, folder, nullptr, *title) != nullptr) return TRUE;
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    return FALSE;
}

/* Sort and Arrange: the places the person gave the folder's icons are
** dropped and they flow again, sorted as asked (Arrange keeps the order). */
BOOL arrangeIcons(WPObject *folder, std::optional<ObjectCore::IconOrder> order) {
    if (!isFolder(folder)) return FALSE;
    {
        ObjectCore &core = coreOf(folder);
        std::lock_guard guard(core.lock);
        core.iconPlaces.clear();
        if (order) core.iconOrder = *order;
    }
    if (ShellCore *shell = ShellCore::active()) shell->touch();
    WPS_CALL(WPObject, wpSaveDeferred, folder);
    return TRUE;
}

/* The front end lets the person pick files for the folder; what comes in
** is asked of the folder then, as a drop of files is.  A folder that
** takes no drop (a locked one) takes none. */
BOOL addFilesFromComputer(WPObject *folder) {
    ShellCore *shell = ShellCore::active();
    if (!isFolder(folder) || shell == nullptr || !shell->picksFiles()) return FALSE;
    if (WPS_CALL(WPObject, wpQueryStyle, folder) & OBJSTYLE_NODROP) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return FALSE;
    }
    shell->pickFiles(folder);
    return TRUE;
}

BOOL saveDataFileToComputer(WPObject *obj) {
    ShellCore *shell = ShellCore::active();
    if (!isDataFile(obj) || shell == nullptr || !shell->savesToComputer()) return FALSE;
    shell->saveToComputer(obj);
    return TRUE;
}

} // namespace

/* The shell's commands; FALSE for a command it does not know, so that a
** class sees that its parent did nothing.  Move, copy and shadow ask for
** the target folder, and delete for the person's say. */
BOOL wpobj_wpMenuItemSelected(WPObject *somSelf, HWND, ULONG ulMenuId) {
    switch (ulMenuId) {
    case WPMENUID_OPEN:
        return openObject(somSelf, NULLHANDLE, OPEN_DEFAULT) != NULLHANDLE;
    case WPMENUID_OPENTREE:
    case WPMENUID_OPENDETAILS:
        if (!isFolder(somSelf)) return FALSE;
        return openObject(somSelf, NULLHANDLE, ulMenuId == WPMENUID_OPENTREE ? OPEN_TREE : OPEN_DETAILS) != NULLHANDLE;
    case WPMENUID_PROPERTIES:
        if (WPS_CALL(WPObject, wpQueryStyle, somSelf) & OBJSTYLE_NOSETTINGS) return FALSE;
        return openObject(somSelf, NULLHANDLE, OPEN_SETTINGS) != NULLHANDLE;
    case WPMENUID_MOVE: return placeByDialog(somSelf, DO_MOVE);
    case WPMENUID_COPY: return placeByDialog(somSelf, DO_COPY);
    case WPMENUID_SHADOW: return placeByDialog(somSelf, DO_LINK);
    case WPMENUID_DELETE:
        return WPS_CALL(WPObject, wpDelete, somSelf, CONFIRM_DELETE | CONFIRM_DELETEFOLDER) != 0;
    case WPMENUID_NEWFOLDER:
        if (!isFolder(somSelf)) return FALSE;
        return createByDialog("New folder", "WPFolder", somSelf, "New folder");
    case WPMENUID_WINDOWLIST:
        pm::runWindowList();
        return TRUE;
    case WPMENUID_ADDFILES: return addFilesFromComputer(somSelf);
    case WPMENUID_SAVEFILE: return saveDataFileToComputer(somSelf);
    case WPMENUID_SORTNAME: return arrangeIcons(somSelf, ObjectCore::IconOrder::Name);
    case WPMENUID_SORTCLASS: return arrangeIcons(somSelf, ObjectCore::IconOrder::Class);
    case WPMENUID_ARRANGE: return arrangeIcons(somSelf, std::nullopt);
    case WPMENUID_HELP:
        showHelp();
        return TRUE;
    case WPMENUID_CREATEANOTHER:
        return createByDialog("Create another", classNameOf(somSelf), WPS_CALL(WPObject, wpQueryFolder, somSelf),
                              nameOf(somSelf));
    default:
        return FALSE;
    }
}

BOOL wpobj_wpInsertPopupMenuItems(WPObject *, HWND hwndMenu, ULONG iPosition, HMODULE hmod,
                                  ULONG MenuID, ULONG SubMenuID) {
    return activeViews().insertMenuItems(hwndMenu, iPosition, hmod, MenuID, SubMenuID);
}
