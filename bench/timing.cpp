/*
** timing.cpp: the wall clocks shared by every figure: the best of n runs
** (the one least disturbed by the rest of the machine) for work inside
** this process, the median for whole processes, whose starts vary more.
*/
#include "bench.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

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

double medianOfMs(int repetitions, const std::function<void()> &run) {
    std::vector<double> took;
    for (int i = 0; i < repetitions; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (took.empty()) return failed();
    std::nth_element(took.begin(), took.begin() + took.size() / 2, took.end());
    return took[took.size() / 2];
}

} // namespace bench
