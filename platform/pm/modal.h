// modal.h: what the modal loops share: the count of running dialogs and
// message boxes, and the delivery of one input to a running window.
#pragma once

#include "pm/frontend.h"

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

}  // namespace pm::detail
