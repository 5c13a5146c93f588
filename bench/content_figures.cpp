/*
** content_figures.cpp: data files.  A 256 MB file brought in by
** `workplace import` (a one-shot run: the shell's start, the copy into a
** content file, its sync and the row) against `cp` of the same file on
** the same disk followed by `sync` of the copy; and a start of a home
** that holds 1 GB of data files (`workplace list`: wake, sweep, list)
** against one that holds the same objects empty.  KIVRO_BENCH_CONTENT_MB
** sets the imported size (and a quarter of the home's), so that a check
** of the bench itself stays quick.
*/
#include "bench.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "programs.h"
#include "store/contentfiles.h"
#include "store/homedb.h"

namespace bench {
namespace {

constexpr int kImportRepetitions = 3;
constexpr int kWakeRepetitions = 11;
constexpr unsigned kFiles = 64;

std::uint64_t importBytes() {
    const char *mb = std::getenv("KIVRO_BENCH_CONTENT_MB");
    unsigned long value = mb != nullptr ? std::strtoul(mb, nullptr, 10) : 0;
    return static_cast<std::uint64_t>(value > 0 ? value : 256) << 20;
}

/* Bytes that are no text: the import reads them as any file's. */
bool writeSample(const fs::path &file, std::uint64_t size) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 2654435761u) >> 13 | 0x80);
    bool ok = true;
    for (std::uint64_t done = 0; ok && done < size; done += chunk.size())
        ok = ::write(fd, chunk.data(), std::min<std::uint64_t>(chunk.size(), size - done)) > 0;
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

double seconds(const std::function<void()> &run) { return bestOfMs(1, run) / 1000.0; }

struct ImportFigures {
    bool ok = false;
    double importS = 0, copyS = 0, mb = 0;
};

ImportFigures measureImport() {
    ImportFigures f;
    Scratch s;
    fs::path sample = s.dir / "sample.bin", copy = s.dir / "copy.bin";
    std::uint64_t size = importBytes();
    f.mb = static_cast<double>(size) / (1 << 20);
    if (s.dir.empty() || !writeSample(sample, size) || finish(start(s, {"info", "<WP_DESKTOP>"}, -1)) != 0) {
        std::fprintf(stderr, "kivro-bench: the home or the sample file could not be made\n");
        return f;
    }
    bool ok = true;
    double bestImport = INFINITY, bestCopy = INFINITY;
    /* In turn, so that the machine's load weighs on both alike. */
    for (int i = 0; i < kImportRepetitions; ++i) {
        bestCopy = std::min(bestCopy, seconds([&] {
            ok = finish(start(s, {sample.string(), copy.string()}, -1, "/bin/cp")) == 0 && ok;
            ok = finish(start(s, {copy.string()}, -1, "/bin/sync")) == 0 && ok;
        }));
        fs::remove(copy);
        bestImport = std::min(bestImport, seconds([&] {
            ok = finish(start(s, {"import", sample.string()}, -1)) == 0 && ok;
        }));
        ok = finish(start(s, {"delete", "sample.bin"}, -1)) == 0 && ok;
    }
    if (!ok) std::fprintf(stderr, "kivro-bench: an import or a copy failed\n");
    f.ok = ok;
    f.importS = bestImport;
    f.copyS = bestCopy;
    return f;
}

const ImportFigures &importFigures() {
    static ImportFigures f = measureImport();
    return f;
}

/* A home of kFiles data files on the desktop; with `full`, each names a
** content file of its share of four times the imported size. */
bool fillDataFiles(const Scratch &s, bool full) {
    std::vector<store::ObjectRecord> all = desktopHolding(kFiles, "WPDataFile", "File");
    auto opened = store::HomeDatabase::open(s.home);
    store::ContentFiles files(s.home);
    if (!opened || !files.ensure()) return false;
    std::uint64_t each = importBytes() * 4 / kFiles;
    for (store::ObjectRecord &o : all) {
        if (o.handle == 1) continue;
        auto draft = files.draft();
        if (!draft) return false;
        if (full && ::posix_fallocate(draft->fd(), 0, static_cast<off_t>(each)) != 0) return false;
        o.content = draft->name();
        o.state.setText("WPDataFile", 1, o.content);
        o.state.setText("WPDataFile", 2, std::to_string(full ? each : 0));
        o.state.setText("WPDataFile", 3, "application/octet-stream");
        if (!draft->keep()) return false;
    }
    return static_cast<bool>(opened->objects().saveObjects(all));
}

struct WakeFigures {
    bool ok = false;
    double fullMs = 0, emptyMs = 0;
};

WakeFigures measureWake() {
    WakeFigures f;
    Scratch full, empty;
    if (full.dir.empty() || empty.dir.empty() || !fillDataFiles(full, true) || !fillDataFiles(empty, false)) {
        std::fprintf(stderr, "kivro-bench: the homes of data files could not be made\n");
        return f;
    }
    bool ok = true;
    std::vector<double> withContents, without;
    for (int i = 0; i < kWakeRepetitions; ++i) {
        without.push_back(bestOfMs(1, [&] { ok = finish(start(empty, {"list"}, -1)) == 0 && ok; }));
        withContents.push_back(bestOfMs(1, [&] { ok = finish(start(full, {"list"}, -1)) == 0 && ok; }));
    }
    auto median = [](std::vector<double> &v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    if (!ok) std::fprintf(stderr, "kivro-bench: a start on a home of data files failed\n");
    f.ok = ok;
    f.fullMs = median(withContents);
    f.emptyMs = median(without);
    return f;
}

} // namespace

double importMbS() { return importFigures().ok ? importFigures().mb / importFigures().importS : failed(); }
double importCpRatio() {
    return importFigures().ok ? importFigures().importS / importFigures().copyS : failed();
}
double wakeContentRatio() {
    static WakeFigures f = measureWake();
    return f.ok ? f.fullMs / f.emptyMs : failed();
}

} // namespace bench
