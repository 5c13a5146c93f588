// anchor.cpp: WinQueryAnchorBlock.  The process has one anchor block, which
// every window shares; it lives here, beside WinUpper that takes it, and
// the window system's files leave both functions to this directory.
#include "pmwin.h"

namespace {

constexpr HAB kProcessAnchor = 1;

} // namespace

// The anchor of any window, the desktop and object windows included; no
// anchor for the null handle.  Which handles name live windows is the window
// system's business (WinIsWindow), not this call's.
HAB WinQueryAnchorBlock(HWND hwnd)
{
    return hwnd == NULLHANDLE ? NULLHANDLE : kProcessAnchor;
}
