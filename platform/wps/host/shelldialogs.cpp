/*
** shelldialogs.cpp: the templates of the shell's own dialogs, built in
** memory and served under the shell's module handle with its pages: the
** target dialog of Move, Copy and Create shadow (the folders as a list of
** the desktop's tree), and the small dialog that asks a new object's
** title.
*/
#include "pm/frontend.h"
#include "pmwin.h"
#include "ui.h"

namespace wps {
namespace {

constexpr uint32_t kFrameClass = 1, kButtonClass = 3, kStaticClass = 5, kEntryClass = 6, kListClass = 7;
constexpr uint32_t kDialogStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER;
constexpr uint32_t kLabelStyle = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT | DT_TOP;
constexpr uint32_t kOkStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT;
constexpr uint32_t kCancelStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

res::DialogItem item(uint32_t cls, std::string text, uint32_t style, int16_t x, int16_t y,
                     int16_t cx, int16_t cy, uint16_t id) {
    return res::dialogItem(cls, std::move(text), style, x, y, cx, cy, id);
}

res::DialogTemplate targetDialog() {
    res::DialogTemplate t;
    t.frameCreateFlags = FCF_TITLEBAR;
    t.frame = item(kFrameClass, "Target folder", kDialogStyle, 60, 40, 200, 140, kTargetDlg);
    t.frame.children = {
        item(kStaticClass, "Target folder:", kLabelStyle, 8, 124, 184, 8, kTargetLabelId),
        item(kListClass, "", WS_VISIBLE | WS_TABSTOP | LS_NOADJUSTPOS, 8, 28, 184, 92, kTargetListId),
        item(kButtonClass, "OK", kOkStyle, 30, 6, 60, 14, DID_OK),
        item(kButtonClass, "Cancel", kCancelStyle, 110, 6, 60, 14, DID_CANCEL),
    };
    return t;
}

res::DialogTemplate titleDialog() {
    res::DialogTemplate t;
    t.frameCreateFlags = FCF_TITLEBAR;
    t.frame = item(kFrameClass, "Title", kDialogStyle, 60, 80, 200, 48, kTitleDlg);
    res::DialogItem field = item(kEntryClass, "", WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOSCROLL | ES_MARGIN,
                                 40, 28, 152, 8, kNewTitleFieldId);
    field.controlData = entryFieldData(kTitleFieldLimit);
    t.frame.children = {
        item(kStaticClass, "Title:", kLabelStyle, 8, 28, 30, 8, kNewTitleLabelId),
        std::move(field),
        item(kButtonClass, "OK", kOkStyle, 30, 6, 60, 14, DID_OK),
        item(kButtonClass, "Cancel", kCancelStyle, 110, 6, 60, 14, DID_CANCEL),
    };
    return t;
}

} // namespace

void centreOnDesktop(HWND dlg) {
    int cx = 0, cy = 0;
    pm::desktopSize(cx, cy);
    SWP swp{};
    if (!WinQueryWindowPos(dlg, &swp)) return;
    int bar = pm::viewOf(dlg).titleBar ? pm::kTitleBarHeight : 0;
    WinSetWindowPos(dlg, NULLHANDLE, (cx - swp.cx) / 2, (cy - swp.cy - bar) / 2, 0, 0, SWP_MOVE);
}

void addShellDialogs(pm::TemplateTable &table) {
    table.add(kShellModule, kTargetDlg, targetDialog());
    table.add(kShellModule, kTitleDlg, titleDialog());
}

} // namespace wps
