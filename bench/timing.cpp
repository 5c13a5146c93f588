/*
** timing.cpp: the best-of-n wall clock shared by every figure.  The best
** run is the one least disturbed by the rest of the machine.
*/
#include "bench.h"

#include <chrono>
#include <limits>

namespace bench {

double failed() { return std::numeric_limits<double>::quiet_NaN(); }

double bestOfMs(int repetitions, const std::function<void()> &run) {
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < repetitions; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
    }
    return best;
}

} // namespace bench
