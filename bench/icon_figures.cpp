/*
** icon_figures.cpp: what a view of icons costs the window system with
** 100,000 records against 1,000 (either fills the part shown): what a front end is shown of it after each
** event (viewOf: the icons in sight and a margin), scrolled half-way down,
** with the icons flowed and with every one placed by the person (found by
** their place).  The browser desktop draws from this view.
*/
#include "bench.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pm/container.h"
#include "pm/frontend.h"
#include "pmwin.h"

namespace bench {
namespace {

constexpr int kViewCx = 580, kViewCy = 380;   /* dialog units: a large window */
constexpr int kCalls = 200;

size_t g_sink;

/* Microseconds per view of a container of `count` records. */
double viewUs(ULONG count, bool placed) {
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Bench", WS_VISIBLE | FS_SIZEBORDER, 0, 0, kViewCx + 20,
                                 kViewCy + 20, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    HWND cnr = WinCreateWindow(frame, WC_CONTAINER, "", WS_VISIBLE | WS_TABSTOP, 0, 0, kViewCx, kViewCy, frame,
                               HWND_TOP, FID_CLIENT, nullptr, nullptr);
    std::vector<pm::Record> records;
    records.reserve(count);
    /* Placed ones scattered over as much room as the flowed ones take. */
    int perRow = kViewCx / pm::kIconCellCx, rows = static_cast<int>((count + perRow - 1) / perRow);
    unsigned spread = 12345;
    for (ULONG i = 1; i <= count; ++i) {
        pm::Record r{i, "Note " + std::to_string(i), 0};
        if (placed) {
            spread = spread * 1103515245u + 12345u;
            r.x = static_cast<int>(spread % static_cast<unsigned>(kViewCx - pm::kIconCellCx));
            r.y = static_cast<int>((spread >> 8) % static_cast<unsigned>(rows * pm::kIconCellCy));
        }
        records.push_back(std::move(r));
    }
    if (!pm::setRecords(cnr, std::move(records))) {
        WinDestroyWindow(frame);
        std::fprintf(stderr, "kivro-bench: the container took no records\n");
        return failed();
    }
    pm::Input scrolled = pm::Input::pointer(pm::Key::Scrolled, cnr);
    scrolled.y = pm::viewOf(cnr).contentCy / 2;
    pm::deliverInput(frame, scrolled);
    size_t shown = pm::viewOf(cnr).items.size();
    double ms = bestOfMs(7, [&] {
        for (int i = 0; i < kCalls; ++i) g_sink += pm::viewOf(cnr).items.size();
    });
    WinDestroyWindow(frame);
    if (shown == 0 || shown > 1000) {
        std::fprintf(stderr, "kivro-bench: a view of %lu icons showed %zu\n", static_cast<unsigned long>(count), shown);
        return failed();
    }
    return ms * 1000.0 / kCalls;
}

double cached(ULONG count, bool placed) {
    static std::map<std::pair<ULONG, bool>, double> times;
    auto key = std::make_pair(count, placed);
    if (!times.contains(key)) times[key] = viewUs(count, placed);
    return times[key];
}

} // namespace

double iconViewUs100k() { return cached(100000, false); }
double iconViewRatio() { return cached(100000, false) / cached(1000, false); }
double iconViewPlacedUs100k() { return cached(100000, true); }
double iconViewPlacedRatio() { return cached(100000, true) / cached(1000, true); }

} // namespace bench
