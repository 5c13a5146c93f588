// frontend.cpp: the installed front end, the default one (which closes
// every window at once), and the count behind dialogActive().
#include "pm/frontend.h"
#include "pm/modal.h"
#include "pm/window.h"

#include <atomic>
#include <mutex>

namespace pm {
namespace {

class ClosingFrontEnd final : public FrontEnd {
public:
    // Returns without blocking; deliver() turns EndOfInput into WM_CLOSE for the window.
    Input next(const WindowView &) override { return Input::of(Key::EndOfInput); }
    Input nextForMessageBox(const MessageBoxView &) override { return Input::of(Key::EndOfInput); }
};

struct Installed {
    std::mutex mutex;
    std::shared_ptr<FrontEnd> frontEnd;
};

// Built on first call, so static initialisers elsewhere can already install a front end.
Installed &installed() {
    static Installed i;
    return i;
}

std::atomic<int> g_active{0};

}  // namespace

std::shared_ptr<FrontEnd> setFrontEnd(std::shared_ptr<FrontEnd> fe) {
    std::lock_guard<std::mutex> g(installed().mutex);
    // After the swap `fe` holds the previous front end, so its last reference is never dropped
    // under the lock.
    std::swap(installed().frontEnd, fe);
    return fe;
}

std::shared_ptr<FrontEnd> frontEnd() {
    static auto closing = std::make_shared<ClosingFrontEnd>();
    std::lock_guard<std::mutex> g(installed().mutex);
    // The returned copy shares ownership: a caller's front end outlives its replacement by another
    // thread.
    return installed().frontEnd ? installed().frontEnd : closing;
}

bool dialogActive() { return g_active.load() > 0; }

bool runsModally(HWND hwnd) {
    // Held until return, because `w` points into the table.
    detail::Guard g(detail::tableMutex());
    const detail::Window *w = detail::find(hwnd);
    return w && w->modalDepth > 0;
}

namespace detail {

// Scopes nest: a second raises the count from 1 to 2, and its end leaves 1, still active.
ActiveScope::ActiveScope() { ++g_active; }
ActiveScope::~ActiveScope() { --g_active; }

}  // namespace detail
}  // namespace pm
