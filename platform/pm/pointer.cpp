// pointer.cpp: pointers loaded from module resources.  Every load makes a
// new 32-bit handle, also for a resource loaded before.
#include "pm/pointer.h"
#include "pm/resources.h"
#include "pmwin.h"

#include <map>
#include <mutex>

namespace {

// Keeps a copy of each loaded pointer's images under its handle, from WinLoadPointer until
// WinDestroyPointer. One mutex guards both the map and the next handle to try.
struct Pointers {
    std::mutex mutex;
    std::map<HPOINTER, res::Pointer> live;
    HPOINTER next = 0x10000;
};

Pointers &pointers() {
    static Pointers p;
    return p;
}

}  // namespace

namespace pm {

bool pointerAlive(HPOINTER hptr) {
    std::lock_guard<std::mutex> g(pointers().mutex);
    return pointers().live.count(hptr) != 0;
}

std::optional<res::Pointer> pointerImages(HPOINTER hptr) {
    std::lock_guard<std::mutex> g(pointers().mutex);
    auto it = pointers().live.find(hptr);
    if (it == pointers().live.end()) return std::nullopt;
    // The caller gets a copy, which outlives the handle's destruction.
    return it->second;
}

}  // namespace pm

extern "C" {

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres) {
    if (hmod == NULLHANDLE) return NULLHANDLE;
    // Fetched before the mutex is taken, so other threads do not wait on the loading.
    auto p = pm::templateSource()->pointer(hmod, idres);
    if (!p) return NULLHANDLE;
    auto &ps = pointers();
    std::lock_guard<std::mutex> g(ps.mutex);
    while (ps.next == NULLHANDLE || ps.live.count(ps.next)) ++ps.next;
    // The loop above has passed over zero and any handle still live, which matters once the
    // counter wraps.
    HPOINTER h = ps.next++;
    ps.live.emplace(h, std::move(*p));
    return h;
}

BOOL WinDestroyPointer(HPOINTER hptr) {
    std::lock_guard<std::mutex> g(pointers().mutex);
    return pointers().live.erase(hptr) ? TRUE : FALSE;
}

}  // extern "C"
