// Timings of the paths that must stay fast: waking 100,000 objects from the
// home, saving them all in one batch at the end of a run, and one save.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "test_home.h"

namespace {

constexpr store::ObjectHandle kObjects = 100000;

std::vector<store::ObjectRecord> population(std::uint32_t generation)
{
    std::vector<store::ObjectRecord> all;
    all.reserve(kObjects);
    for (store::ObjectHandle h = 1; h <= kObjects; ++h)
        all.push_back(testhome::sampleObject(h, generation));
    return all;
}

// One home with the population in it, shared by the benchmarks.
const std::filesystem::path &populatedHome()
{
    static testhome::TempDir dir;
    static bool made = [] {
        auto home = store::HomeDatabase::open(dir.path());
        return home && home->objects().saveObjects(population(1)).ok();
    }();
    if (!made)
        std::abort();
    return dir.path();
}

void WakeUp(benchmark::State &state)
{
    const auto &dir = populatedHome();
    for (auto _ : state) {
        auto home = store::HomeDatabase::open(dir);
        auto all = home->objects().loadObjects();
        if (!all || all->size() != kObjects)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(WakeUp)->Unit(benchmark::kMillisecond);

void SaveAllInOneBatch(benchmark::State &state)
{
    auto home = store::HomeDatabase::open(populatedHome());
    std::uint32_t generation = 2;
    for (auto _ : state) {
        state.PauseTiming();
        auto all = population(generation++);
        state.ResumeTiming();
        if (!home->objects().saveObjects(all))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(SaveAllInOneBatch)->Unit(benchmark::kMillisecond);

void SaveOne(benchmark::State &state)
{
    auto home = store::HomeDatabase::open(populatedHome());
    std::uint32_t generation = 1000;
    for (auto _ : state)
        if (!home->objects().saveObject(testhome::sampleObject(77, generation++)))
            state.SkipWithError("save failed");
}
BENCHMARK(SaveOne)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
