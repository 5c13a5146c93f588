/*
** ui.h: what the shell's menu, view and page code shares: inserting a
** module's menu template into a menu window, building an object's pop-up
** menu, the shell's own page templates with the module handle they are
** found under, and the record of a window view host.
*/
#ifndef WPS_UI_H
#define WPS_UI_H

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pm/resources.h"
#include "shell.h"
#include "wps/classes/procs.h"

namespace wps {

/* ---- Menus (menus.cpp) ---- */

/* Inserts the items of menu template menuId of the module at position
** (MIT_END or any position past the last item: at the end).  subMenuId 0
** inserts the template's items themselves; otherwise the template's
** submenu item of that id is inserted as one pull-right item.  TRUE when
** every item went in. */
BOOL insertMenuTemplate(HWND hwndMenu, ULONG position, HMODULE hmod, ULONG menuId,
                        ULONG subMenuId);
/* The shell's items, then the object's wpModifyPopupMenu with the class
** items' position; the items as they then stand.  The menu window is gone
** when this returns. */
std::vector<PopupItem> buildPopupMenu(WPObject *obj, HWND hwndCnr, ULONG classPosition);
/* The same menu run through the window system's front end (pm::runMenu);
** the id chosen, 0 for none. */
ULONG trackPopupMenu(WPObject *obj, HWND hwndCnr, ULONG classPosition);
/* The object whose menu item the person chose last (a menu that ran, a
** command's choice), taken once: what a lock it carried out was. */
void noteMenuChoice(WPObject *obj);
WPObject *takeMenuChoice();

/* ---- The shell's own pages (pagetemplates.cpp, pages.cpp) ---- */

/* No module loader hands out this handle: it counts up from a small one. */
constexpr HMODULE kShellModule = 0xFFFFFF00u;
constexpr USHORT  kGeneralPageDlg = 1;
constexpr USHORT  kViewPageDlg = 2;
/* Controls of the General page. */
constexpr USHORT  kTitleLabelId = 10;
constexpr USHORT  kTitleFieldId = 11;
/* The longest title the General page edits (the entry field's limit). */
constexpr USHORT  kTitleFieldLimit = 255;
/* A data file's General page: the title, then its size, type and change. */
constexpr USHORT  kDataFilePageDlg = 7;
constexpr USHORT  kFileSizeId = 12;
constexpr USHORT  kFileTypeId = 13;
constexpr USHORT  kFileChangedId = 14;
/* The data file's icon, a pointer of the shell's own module. */
constexpr ULONG   kDataFileIconId = 1;

/* ---- The desktop's lock-up (lockup.cpp) ---- */

constexpr USHORT  kLockupPageDlg = 3;
constexpr USHORT  kLockupDlg = 4;
constexpr USHORT  kLockupCurrentId = 31;
constexpr USHORT  kLockupNewId = 32;
constexpr USHORT  kLockupVerifyId = 33;
constexpr USHORT  kLockupMinutesId = 34;
constexpr USHORT  kLockupPasswordId = 35;
/* The record holds at most this many characters. */
constexpr USHORT  kLockupFieldLimit = 22;

MRESULT lockupPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

/* ---- The shell's own dialogs (shelldialogs.cpp, targetdialog.cpp, titledialog.cpp) ---- */

/* Move, copy or shadow: the folders to pick the target from. */
constexpr USHORT  kTargetDlg = 5;
constexpr USHORT  kTargetLabelId = 50;
constexpr USHORT  kTargetListId = 51;
/* A title for a new object. */
constexpr USHORT  kTitleDlg = 6;
constexpr USHORT  kNewTitleLabelId = 60;
constexpr USHORT  kNewTitleFieldId = 61;

void addShellDialogs(pm::TemplateTable &table);
/* The shell's own dialogs open in the middle of the desktop, whatever its
** size (called from their WM_INITDLG). */
void centreOnDesktop(HWND dlg);
/* An entry field's control data with its limit (pagetemplates.cpp). */
std::vector<uint8_t> entryFieldData(USHORT limit);
/* A dialog's creation parameter: taken at WM_INITDLG and kept in the
** window word, handed back for every message after it. */
void *dialogRequest(HWND hwnd, ULONG msg, MPARAM mp2);
/* The folder the person picked for moving, copying or linking the object
** (DO_MOVE, DO_COPY, DO_LINK), each pick asked of the folder as a drag of
** the object would be (a refusal sounds the alarm and the dialog stays);
** null when the person cancelled. */
WPFolder *pickTarget(WPObject *obj, USHORT operation);
/* The title the person typed (code page), proposing `proposed`; nullopt
** when the person cancelled. */
std::optional<std::string> askTitle(const char *caption, std::string_view proposed);
/* Covers the desktop and asks for the lock-up password until it is typed,
** above any dialog that runs; nothing when no lock-up password is set.
** The views of "Always locked" folders and of everything inside them
** close first, or, inside a modal loop, once that loop has unwound
** (closeAfterLockUp); every other window stays as it was. */
void lockUpDesktop();
bool desktopLockedUp();
/* Between events: the views a lock-up inside a modal loop left to close. */
void closeAfterLockUp();
/* The name of the object's class (menus.cpp). */
std::string classNameOf(WPObject *obj);
/* The keys and what the lock does (help.cpp). */
void showHelp();

/* Serves the shell's page templates under kShellModule and hands every
** other request to `below`. */
std::shared_ptr<pm::TemplateSource> makeShellTemplates(std::shared_ptr<pm::TemplateSource> below);

MRESULT generalPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT viewPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

/* ---- Window view host (windowviews.cpp, settingsnotebook.cpp) ---- */

struct WindowViewHost::State {
    enum class PageState { Waiting, Creating, Made, Failed };
    struct Page {
        PAGEINFO  info{};           /* pszName and the help texts cleared */
        PageState state = PageState::Waiting;
        HWND      window = NULLHANDLE;
    };
    struct View {
        WPObject *obj = nullptr;
        ULONG     view = 0;
        bool      folderView = false;
        HWND      notebook = NULLHANDLE;   /* Settings views */
        HWND      container = NULLHANDLE;  /* folder views: the icons */
        HWND      data = NULLHANDLE;       /* a data file's contents */
        bool      dataLines = false;       /* ... as a list box of lines */
        PFNWP     below = nullptr;         /* the frame's own procedure */
        std::map<ULONG, Page> pages;       /* by page id */
    };

    mutable std::mutex   lock;      /* never held while a window or method is called */
    std::map<HWND, View> views;     /* by frame window */
    /* The desktop's icons: a container on the desktop, and the object
    ** window that owns it and hears what the person does there. */
    HWND desktopIcons = NULLHANDLE;
    HWND desktopOwner = NULLHANDLE;
    /* What the views were last brought up to date with. */
    unsigned long shownChanges = 0;
    bool viewsChanged = true;
    std::shared_ptr<pm::TemplateSource> layer;
    std::shared_ptr<pm::TemplateSource> previous;
};

/* The procedure of a view's frame (and of the desktop view's owner):
** what the person does in the view (viewframe.cpp). */
MRESULT viewFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/* The records of a view's container from its folder's contents. */
void fillContainer(HWND container, WPObject *folder, const std::set<WPObject *> &inUse);

/* A data file's contents in the frame (dataview.cpp): a list box of a
** text's lines, else a line of its size and type; 0 when none was made. */
HWND makeDataView(HWND frame, WPObject *obj, bool &lines);
/* What it shows, a line each. */
std::string dataViewShows(HWND client, bool lines);
/* Its first size, and the ids of the other view's button and line. */
inline constexpr LONG kDataViewCx = 300, kDataViewCy = 200;
inline constexpr ULONG kSaveToComputerId = 0x8010, kDataHintId = 0x8011;
/* A picture's view (datapicture.cpp): a picture control of the content,
** its text `about`. */
HWND makePictureView(HWND frame, const DataFileFacts &facts, const std::string &about);
/* Any other file's (dataother.cpp): the line `about`, and "Save to
** computer" where the front end reaches the person's computer, else a
** line naming `workplace export`. */
HWND makeOtherView(HWND frame, const std::string &about);
/* The data view's windows laid out in its frame's size, as it opens and
** whenever it is sized. */
void layoutDataView(HWND frame);
/* A data view's button chosen: true when it was its own. */
bool dataViewCommand(WPObject *obj, USHORT id);
/* The other view's line naming `workplace export`, empty where there is none. */
std::string dataViewHint(HWND frame);

/* ---- The editor of a text data file (dataeditor.cpp) ---- */
/* The largest text edited; a larger one is only shown. */
inline constexpr std::size_t kEditedBytes = std::size_t(4) << 20;
/* The frame's multi-line entry field (its client) with the text and a
** Save button; 0 when none was made. */
HWND makeDataEditor(HWND frame, WPObject *obj, const std::string &text);
bool isDataEditor(HWND client);
/* The field and its Save button follow the frame's size. */
void layoutDataEditor(HWND frame);
/* The field's text, UTF-8. */
std::string dataEditorText(HWND client);
/* A message of an editor's frame (Save, Ctrl+S, closing with unsaved
** changes): true when the editor took it. */
bool dataEditorMessage(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2);
/* The person locked `folder` and the editor in `frame` inside it closes:
** it asks whether to save unsaved changes, with the text hidden. */
void askBeforeLockCloses(HWND frame, WPObject *folder);
/* As a view's frame goes: an editor's unsaved text kept as a new data
** file "TITLE (unsaved)" beside its original. */
void keepUnsavedText(HWND frame);
/* While one lives on this thread, an editor that closes keeps nothing: a
** delete takes the unsaved text with the object (the tree it checked
** must not grow as its views close). */
class UnsavedTextGoes {
public:
    UnsavedTextGoes();
    ~UnsavedTextGoes();
    UnsavedTextGoes(const UnsavedTextGoes &) = delete;
    UnsavedTextGoes &operator=(const UnsavedTextGoes &) = delete;
};

/* The insertion record of one of the shell's own pages (a major tab). */
PAGEINFO shellPage(WPObject *obj, PFNWP proc, USHORT dlgid, USHORT order, PSZ tab);

} // namespace wps

#endif /* WPS_UI_H */
