/*
** datapicture.cpp: a picture's view (PNG, JPEG, GIF, WebP): one picture
** control (SS_PICTURE) that fills the frame's client and names the data
** file's content.  A front end that draws pictures (the browser's page)
** draws it fitted to the control, its proportions kept; the terminal's
** shows the control's text, the picture's size and type.  The control
** follows the frame's size (layoutDataView), so a sized or maximized
** window shows the picture fitted again.
*/
#include "pmwin.h"
#include "ui.h"
#include "wps/classes/procs.h"

namespace wps {

HWND makePictureView(HWND frame, const DataFileFacts &facts, const std::string &about) {
    HWND picture = WinCreateWindow(frame, WC_STATIC, about.c_str(), WS_VISIBLE | SS_PICTURE, 0, 0, kDataViewCx,
                                   kDataViewCy, frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
    if (picture == NULLHANDLE) return NULLHANDLE;
    if (!WinSendMsg(picture, SM_SETPICTURE, MPFROMP(facts.content.c_str()), MPFROMP(facts.type.c_str()))) {
        WinDestroyWindow(picture);
        return NULLHANDLE;
    }
    return picture;
}

} // namespace wps
