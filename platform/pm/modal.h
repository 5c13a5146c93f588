// modal.h: what the modal loops share: the count of running dialogs and
// message boxes, and the delivery of one input to a running window.
#pragma once

#include "pm/frontend.h"
#include "res/templates.h"

#include <functional>

namespace pm::detail {

// Counts a running dialog or message box for dialogActive().
class ActiveScope {
public:
    ActiveScope();
    ~ActiveScope();
    ActiveScope(const ActiveScope &) = delete;
    ActiveScope &operator=(const ActiveScope &) = delete;
};

// Carries out one input on the window `root` runs: keys become WM_CHAR to
// the focus, Close becomes WM_CLOSE, Activate focuses and presses.
void deliver(HWND root, const Input &in);

// What a modal loop tells its front end: that it opened, the next input,
// that it closed.
struct ModalCalls {
    std::function<void()> opened;
    std::function<Input()> next;
    std::function<void()> closed;
};
// Builds a dialog from a template held in memory and sends it WM_INITDLG
// with `params` (the first tab stop focused unless the procedure says it
// set the focus); NULLHANDLE when it cannot be built.
HWND loadDialog(HWND parent, HWND owner, PFNWP proc, const res::DialogTemplate &t, PVOID params);

// Runs the window modally until it is dismissed, destroyed, or given up
// after a second end of input (then DID_ERROR); its result.
ULONG processModal(HWND hwnd, const ModalCalls &calls);

}  // namespace pm::detail
