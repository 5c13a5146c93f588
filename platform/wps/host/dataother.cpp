/*
** dataother.cpp: the view of a data file that is neither a text the
** shell shows nor a picture: a line of its size and type and, where the
** front end reaches the person's computer (ShellConfig::saveToComputer),
** a "Save to computer" push button that hands the bytes there; elsewhere
** a line that names `workplace export`.  Both keep to the top of the
** frame as it is sized (layoutDataView).
*/
#include <algorithm>

#include "pmwin.h"
#include "shellcore.h"
#include "ui.h"
#include "wps/classes/procs.h"

namespace wps {
namespace {

constexpr LONG kMargin = 4, kLineCy = 10, kButtonCx = 96, kButtonCy = 14;

} // namespace

HWND makeOtherView(HWND frame, const std::string &about) {
    HWND line = WinCreateWindow(frame, WC_STATIC, about.c_str(), WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP, 0, 0,
                                kDataViewCx, kDataViewCy, frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
    if (line == NULLHANDLE) return NULLHANDLE;
    ShellCore *shell = ShellCore::active();
    HWND second = shell != nullptr && shell->savesToComputer()
                      ? WinCreateWindow(frame, WC_BUTTON, "Save to ~computer", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                        0, 0, kButtonCx, kButtonCy, frame, HWND_TOP, kSaveToComputerId, nullptr,
                                        nullptr)
                      : WinCreateWindow(frame, WC_STATIC, "workplace export OBJECT PATH saves it to a file.",
                                        WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP, 0, 0, kDataViewCx, kLineCy, frame,
                                        HWND_TOP, kDataHintId, nullptr, nullptr);
    if (second == NULLHANDLE) {
        WinDestroyWindow(line);
        return NULLHANDLE;
    }
    return line;
}

void layoutDataView(HWND frame) {
    SWP swp{};
    if (!WinQueryWindowPos(frame, &swp)) return;
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    HWND button = WinWindowFromID(frame, kSaveToComputerId);
    HWND hint = WinWindowFromID(frame, kDataHintId);
    if (client == NULLHANDLE) return;
    if (isDataEditor(client)) return layoutDataEditor(frame);
    if (button == NULLHANDLE && hint == NULLHANDLE) {
        /* A picture or a list of lines fills the window. */
        WinSetWindowPos(client, HWND_TOP, 0, 0, swp.cx, swp.cy, SWP_MOVE | SWP_SIZE);
        return;
    }
    LONG width = std::max<LONG>(swp.cx - 2 * kMargin, kButtonCx);
    LONG top = swp.cy - kMargin - kLineCy;
    WinSetWindowPos(client, HWND_TOP, kMargin, top, width, kLineCy, SWP_MOVE | SWP_SIZE);
    if (button != NULLHANDLE)
        WinSetWindowPos(button, HWND_TOP, kMargin, top - kMargin - kButtonCy, kButtonCx, kButtonCy, SWP_MOVE | SWP_SIZE);
    if (hint != NULLHANDLE)
        WinSetWindowPos(hint, HWND_TOP, kMargin, top - kLineCy, width, kLineCy, SWP_MOVE | SWP_SIZE);
}

bool dataViewCommand(WPObject *obj, USHORT id) {
    if (id != kSaveToComputerId || !isDataFile(obj)) return false;
    if (ShellCore *shell = ShellCore::active()) shell->saveToComputer(obj);
    return true;
}

std::string dataViewHint(HWND frame) {
    HWND hint = WinWindowFromID(frame, kDataHintId);
    if (hint == NULLHANDLE) return {};
    char line[128] = {};
    WinQueryWindowText(hint, sizeof line, line);
    return std::string(line) + "\n";
}

} // namespace wps
