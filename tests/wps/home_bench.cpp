// home_bench.cpp: the shell on a home of 100,000 folders: waking them all
// at a start, saving them all after one change each at the end of an event,
// and putting them out of memory at shutdown.  A benchmark, not a test.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "../store/test_home.h"
#include "wps/home/shellhome.h"
#include "wps/host/shell.h"

namespace {

constexpr store::ObjectHandle kFolders = 100000;
constexpr store::ObjectHandle kDesktop = 1;
constexpr store::ObjectHandle kTopFolders = 100;

store::ObjectRecord folder(store::ObjectHandle handle, store::ObjectHandle in, const char *cls = "WPFolder") {
    store::ObjectRecord o;
    o.handle = handle;
    o.className = cls;
    o.folder = in;
    o.title = "Folder " + std::to_string(handle);
    o.state.setText("WPObject", 1, o.title);
    o.state.setNumber("WPObject", 2, 0);
    return o;
}

// A desktop holding 100 folders that hold the rest, written once.
const std::filesystem::path &populatedHome() {
    static testhome::TempDir dir;
    static bool made = [] {
        std::vector<store::ObjectRecord> all;
        all.push_back(folder(kDesktop, 0, "WPDesktop"));
        for (store::ObjectHandle h = 2; h <= kFolders + 1; ++h)
            all.push_back(folder(h, h <= kTopFolders + 1 ? kDesktop : 2 + h % kTopFolders));
        auto home = store::HomeDatabase::open(dir.path());
        return home && home->objects().saveObjects(all).ok();
    }();
    if (!made) std::abort();
    return dir.path();
}

struct Run {
    Run() {
        auto opened = wps::ShellHome::open(populatedHome());
        if (!opened) std::abort();
        home = std::move(*opened);
        wps::ShellConfig config;
        config.home = home.get();
        if (!shell.start(config) || shell.objectCount() != kFolders + 1) std::abort();
    }
    std::unique_ptr<wps::ShellHome> home;
    wps::Shell shell;
};

void WakeAndShutDown(benchmark::State &state) {
    for (auto _ : state) {
        Run run;
        run.shell.shutdown();
    }
}
BENCHMARK(WakeAndShutDown)->Unit(benchmark::kMillisecond);

void SaveEveryFolderAtTheEndOfAnEvent(benchmark::State &state) {
    Run run;
    std::vector<WPObject *> all;
    for (WPObject *top : run.shell.contents(run.shell.desktop())) {
        all.push_back(top);
        for (WPObject *inner : run.shell.contents(top)) all.push_back(inner);
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (WPObject *obj : all) run.shell.requestSave(obj);
        state.ResumeTiming();
        if (run.shell.endOfEvent() != kFolders) state.SkipWithError("not every folder was saved");
    }
}
BENCHMARK(SaveEveryFolderAtTheEndOfAnEvent)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
