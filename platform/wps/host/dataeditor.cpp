/*
** dataeditor.cpp: the editor view of a text data file: its frame holds a
** multi-line entry field of the window system with the text (valid UTF-8,
** at most kEditedBytes) and a "Save" push button; Ctrl+S saves as well.
**
** Save writes the text, only when it changed, into a new content file
** (written, synced, renamed into place) that one save of the object then
** names (replaceContents); when either fails the person is told why and
** the old contents stay whole.  Closing the window with unsaved changes
** asks Save / Discard / Cancel; so does the person's own lock of its
** folder, whose Cancel keeps the text as below.  A view that closes in
** any other way (a lock, the lock-up, the end of the shell, a command)
** never loses what was typed: the text is kept as a new data file
** "TITLE (unsaved)" beside the original before the window goes.
**
** Everything here runs on the shell's thread, as the field's text lives
** in the window system there.
*/
#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "actions.h"
#include "pm/frontend.h"
#include "pmwin.h"
#include "shellcore.h"
#include "store/contentmove.h"
#include "ui.h"
#include "wps/classes/calls.h"
#include "wps/classes/procs.h"

namespace wps {
namespace {

constexpr ULONG kSaveButton = 0x0101;
constexpr LONG kButtonCx = 48, kButtonCy = 12;

struct Editor {
    WPObject *obj = nullptr;
    HWND field = NULLHANDLE;
};

thread_local int unsavedTextGoes = 0;

std::mutex editorsLock;
std::map<HWND, Editor> editors;   /* by frame; only touched on the shell's thread, locked for the shows */

std::optional<Editor> editorOf(HWND frame) {
    std::lock_guard guard(editorsLock);
    auto at = editors.find(frame);
    if (at == editors.end()) return std::nullopt;
    return at->second;
}

std::string fieldText(HWND field) {
    ULONG n = LONGFROMMR(WinSendMsg(field, MLM_QUERYTEXTLENGTH, MPVOID, MPVOID));
    std::string text(n + 1, '\0');
    text.resize(WinQueryWindowText(field, static_cast<LONG>(n + 1), text.data()));
    return text;
}

bool unsaved(const Editor &e) { return LONGFROMMR(WinSendMsg(e.field, MLM_QUERYCHANGED, MPVOID, MPVOID)) != 0; }

void tell(HWND frame, const std::string &text, const char *caption) {
    WinMessageBox(HWND_DESKTOP, frame, text.c_str(), caption, 0, MB_OK | MB_WARNING);
}

/* The field's text in a new content file.  It is a text whatever its
** first bytes or its name say (a picture's signature typed, an emptied
** one named "x.pdf"): the field holds UTF-8 alone, and so it opens in the
** editor again. */
base::Result<store::Stored> storeText(const store::ContentFiles &files, const std::string &text,
                                      const std::string &name) {
    auto stored = store::storeBytes(files, text, name);
    if (stored) stored->type = store::kTypeText;
    return stored;
}

/* The text as the object's new contents, in one change; false with why. */
bool store(const Editor &e, const std::string &text, std::string &why) {
    std::optional<store::ContentFiles> files = homeContentFiles();
    if (!files) {
        why = "it is no data file of a home";
        return false;
    }
    auto stored = storeText(*files, text, nameOf(e.obj));
    if (!stored) {
        why = stored.message();
        return false;
    }
    return replaceContents(e.obj, *stored, why);
}

/* Saves the field's text when it changed; false (the person told why)
** when it could not be saved. */
bool save(HWND frame, const Editor &e) {
    if (!unsaved(e)) return true;
    std::string why;
    if (!store(e, fieldText(e.field), why)) {
        tell(frame, "The changes to \"" + nameOf(e.obj) + "\" were not saved: " + why +
                        ". Its saved contents are as they were.", "Not saved");
        return false;
    }
    WinSendMsg(e.field, MLM_SETCHANGED, MPFROMLONG(FALSE), MPVOID);
    return true;
}

bool ctrlS(MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    return !(fs & KC_KEYUP) && (fs & KC_CHAR) && (fs & KC_CTRL) && !(fs & KC_VIRTUALKEY) &&
           (SHORT1FROMMP(mp2) | 0x20) == 's';
}

} // namespace

HWND makeDataEditor(HWND frame, WPObject *obj, const std::string &text) {
    SWP swp{};
    WinQueryWindowPos(frame, &swp);
    LONG cx = swp.cx > 0 ? swp.cx : 300, cy = swp.cy > 0 ? swp.cy : 200;
    HWND field = WinCreateWindow(frame, WC_MLE, "", WS_VISIBLE | WS_TABSTOP, 0, 0, cx, cy - kButtonCy - 4, frame,
                                 HWND_TOP, FID_CLIENT, nullptr, nullptr);
    if (field == NULLHANDLE) return NULLHANDLE;
    WinSendMsg(field, MLM_SETTEXTLIMIT, MPFROMLONG(kEditedBytes), MPVOID);
    WinSetWindowText(field, text.c_str());
    HWND button = WinCreateWindow(frame, WC_BUTTON, "~Save", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 2,
                                  cy - kButtonCy - 2, kButtonCx, kButtonCy, frame, HWND_TOP, kSaveButton, nullptr,
                                  nullptr);
    if (button == NULLHANDLE) {
        WinDestroyWindow(field);
        return NULLHANDLE;
    }
    std::lock_guard guard(editorsLock);
    editors[frame] = Editor{obj, field};
    return field;
}

void layoutDataEditor(HWND frame) {
    SWP swp{};
    if (!WinQueryWindowPos(frame, &swp)) return;
    HWND field = WinWindowFromID(frame, FID_CLIENT);
    HWND button = WinWindowFromID(frame, kSaveButton);
    if (field == NULLHANDLE || button == NULLHANDLE) return;
    /* The field takes what the button leaves, never less than a line. */
    LONG cy = std::max<LONG>(swp.cy - kButtonCy - 4, 1);
    WinSetWindowPos(field, HWND_TOP, 0, 0, swp.cx, cy, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(button, HWND_TOP, 2, swp.cy - kButtonCy - 2, kButtonCx, kButtonCy, SWP_MOVE | SWP_SIZE);
}

bool isDataEditor(HWND client) {
    std::lock_guard guard(editorsLock);
    for (const auto &[frame, e] : editors)
        if (e.field == client) return true;
    return false;
}

std::string dataEditorText(HWND client) { return fieldText(client); }

bool dataEditorMessage(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::optional<Editor> e = editorOf(frame);
    if (!e) return false;
    switch (msg) {
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) != kSaveButton) return false;
        save(frame, *e);
        WinSetFocus(HWND_DESKTOP, e->field);
        return true;
    case WM_CHAR:
        if (!ctrlS(mp1, mp2)) return false;
        save(frame, *e);
        return true;
    case WM_CLOSE: {
        if (pm::runsModally(frame) || !unsaved(*e)) return false;
        std::string question = "Save the changes to \"" + nameOf(e->obj) + "\" before its window closes?";
        switch (WinMessageBox(HWND_DESKTOP, frame, question.c_str(), "Unsaved changes", 0,
                              MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case MBID_YES: return !save(frame, *e);   /* a failed save keeps the window */
        case MBID_NO: WinSendMsg(e->field, MLM_SETCHANGED, MPFROMLONG(FALSE), MPVOID); return false;
        default: return true;
        }
    }
    default:
        return false;
    }
}

void askBeforeLockCloses(HWND frame, WPObject *folder) {
    std::optional<Editor> e = editorOf(frame);
    if (!e || !unsaved(*e)) return;
    /* The folder is locked now: nothing of the text shows while it asks. */
    WinShowWindow(frame, FALSE);
    std::string question = "\"" + nameOf(folder) + "\" is locked, and the window of \"" + nameOf(e->obj) +
                           "\" inside it closes. Save its changes first? Cancel keeps them in a new file beside it.";
    /* Only a No discards: Escape, and a box that the end of input closes,
    ** answer Cancel, and the text is kept as the window closes. */
    switch (WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, question.c_str(), "Unsaved changes", 0,
                          MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case MBID_YES: save(frame, *e); break;   /* what it could not save is kept as it closes */
    case MBID_NO: WinSendMsg(e->field, MLM_SETCHANGED, MPFROMLONG(FALSE), MPVOID); break;
    default: break;
    }
}

UnsavedTextGoes::UnsavedTextGoes() { ++unsavedTextGoes; }
UnsavedTextGoes::~UnsavedTextGoes() { --unsavedTextGoes; }

void keepUnsavedText(HWND frame) {
    std::optional<Editor> e;
    {
        std::lock_guard guard(editorsLock);
        auto at = editors.find(frame);
        if (at == editors.end()) return;
        e = at->second;
        editors.erase(at);
    }
    if (!unsaved(*e) || unsavedTextGoes > 0) return;
    ShellCore *shell = ShellCore::active();
    std::optional<store::ContentFiles> files = homeContentFiles();
    std::string title = nameOf(e->obj) + " (unsaved)";
    if (shell == nullptr || !files) return;
    auto stored = storeText(*files, fieldText(e->field), title);
    if (!stored) {
        shell->report("the unsaved text of " + nameOf(e->obj) + " was not kept: " + stored.message());
        return;
    }
    /* The shell keeps what was inside the folder: no drop is asked for,
    ** so a folder locked already takes it too. */
    WPFolder *folder = WPS_CALL(WPObject, wpQueryFolder, e->obj);
    DataFileFacts facts{stored->name, stored->size, stored->type, static_cast<std::int64_t>(std::time(nullptr))};
    WPObject *kept = shell->make(shell->classFor("WPDataFile"), folder, 0, nullptr, {}, "WPDataFile", {},
                                 [&](WPObject *made) {
                                     setDataFileFacts(made, facts);
                                     WPS_CALL(WPObject, wpSetTitle, made, title.c_str());
                                 });
    if (kept == nullptr) {
        files->remove(stored->name);
        shell->report("the unsaved text of " + nameOf(e->obj) + " was not kept: the home did not take it");
    }
}

} // namespace wps
