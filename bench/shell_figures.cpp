/*
** shell_figures.cpp: the Kivro class in the shell at scale.  What making
** 100,000 Kivro folders costs against as many plain folders; what starting
** a shell on a home of 100,000 Kivro folders costs against one of 100,000
** plain folders; and how long the shell takes to save all 100,000 Kivro
** folders after each was changed.  The Kivro class comes from its module,
** as the shell loads it.
**
** Making a folder is timed without and with its first save (at the end of
** the event); the saves go to a sink that drops them, so that only the
** shell and the class are timed.  A start is timed up to the end of its
** first event, when the saves that waking asked for have run and the shell
** is idle.
*/
#include "bench.h"
#include "frame/kivro.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "access/access.h"
#include "basedos.h"
#include "store/homedb.h"
#include "wps/home/shellhome.h"
#include "wps/host/shell.h"
#include "wpshell.h"
#include "somcall.hpp"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr ULONG kFolders = 100000;
constexpr ULONG kDesktop = 1;
constexpr ULONG kTopFolders = 100;
constexpr int kRepetitions = 3;
constexpr int kCreateRepetitions = 5;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/* ---- Making folders ------------------------------------------------- */

class DroppingSink : public wps::StateSink {
public:
    void objectSaved(const wps::SavedObject &) override {}
};

/* A shell with the Kivro class loaded and the default password's
** verifier made (by a first folder), so that no digest is timed. */
struct BareShell {
    DroppingSink sink;
    wps::FakeViewHost views;
    wps::Shell shell;
    bool ok = false;

    BareShell() {
        wps::ShellConfig config;
        config.sink = &sink;
        config.views = &views;
        config.dialogActive = [] { return false; };
        ok = shell.start(config) && shell.loadClass("Kivro", "kivro") != nullptr &&
             shell.create("Kivro", "TITLE=First") != nullptr;
        shell.endOfEvent();
    }
    ~BareShell() { shell.shutdown(); }
};

/* Milliseconds to make kFolders folders of the class (somNew, wpInitData,
** the setup string), and to that the first save of each. */
struct CreateTime {
    double madeMs = 0, savedMs = 0;
};

CreateTime timeCreate(const char *className, const std::vector<std::string> &setups) {
    BareShell bare;
    if (!bare.ok) return {failed(), failed()};
    size_t before = bare.shell.objectCount();
    auto start = std::chrono::steady_clock::now();
    for (const std::string &setup : setups) bare.shell.create(className, setup);
    CreateTime t;
    t.madeMs = msSince(start);
    size_t saved = bare.shell.endOfEvent();
    t.savedMs = msSince(start);
    if (bare.shell.objectCount() != before + setups.size() || saved != setups.size()) {
        std::fprintf(stderr, "kivro-bench: not every %s folder was made and saved\n", className);
        return {failed(), failed()};
    }
    return t;
}

struct CreateTimes {
    CreateTime kivro{1e300, 1e300}, folder{1e300, 1e300};
};

/* A failed round fails the figure. */
void keepBest(CreateTime &best, const CreateTime &t) {
    if (std::isnan(best.madeMs) || std::isnan(t.madeMs)) {
        best = {failed(), failed()};
        return;
    }
    best.madeMs = std::min(best.madeMs, t.madeMs);
    best.savedMs = std::min(best.savedMs, t.savedMs);
}

/* Both classes in turn, round after round; each keeps its best round. */
const CreateTimes &createTimes() {
    static CreateTimes times = [] {
        std::vector<std::string> setups;
        for (ULONG i = 0; i < kFolders; ++i) setups.push_back("TITLE=Folder " + std::to_string(i));
        CreateTimes t;
        for (int round = 0; round < kCreateRepetitions; ++round) {
            keepBest(t.folder, timeCreate("WPFolder", setups));
            keepBest(t.kivro, timeCreate("Kivro", setups));
        }
        return t;
    }();
    return times;
}

/* ---- Homes of folders ----------------------------------------------- */

/* A directory that goes when the program ends. */
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "kivro-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

store::ObjectRecord folderRecord(ULONG handle, ULONG in, const char *className, const std::string &verifier) {
    store::ObjectRecord o;
    o.handle = handle;
    o.className = className;
    o.folder = in;
    o.title = "Folder " + std::to_string(handle);
    o.state.setText("WPObject", 1, o.title);
    o.state.setNumber("WPObject", 2, 0);
    if (!verifier.empty()) {
        o.state.setText("Kivro", 1, verifier);
        for (std::uint32_t key = 2; key <= 5; ++key) o.state.setNumber("Kivro", key, 0);
    }
    return o;
}

/* A home whose desktop holds kTopFolders folders that hold the rest, all
** of the class; Kivro folders carry the verifier of the default password,
** as every new one does, and the class is registered in the home. */
std::unique_ptr<ScratchDir> makeHome(const char *className) {
    auto dir = std::make_unique<ScratchDir>();
    if (dir->path().empty()) return nullptr;
    std::string verifier;
    if (std::string(className) == "Kivro") {
        KivroInfo info{};
        kivro_DefaultVerifier(info.szPassword);
        verifier = info.szPassword;
        if (verifier.empty()) return nullptr;
    }
    std::vector<store::ObjectRecord> all;
    all.push_back(folderRecord(kDesktop, 0, "WPDesktop", {}));
    for (ULONG h = 2; h <= kFolders + 1; ++h)
        all.push_back(folderRecord(h, h <= kTopFolders + 1 ? kDesktop : 2 + h % kTopFolders, className, verifier));
    {
        auto home = store::HomeDatabase::open(dir->path());
        if (!home || !home->objects().saveObjects(all)) return nullptr;
    }
    if (!verifier.empty()) {
        ::setenv("WORKPLACE_HOME", dir->path().c_str(), 1);
        bool registered = WinRegisterObjectClass("Kivro", "kivro");
        ::unsetenv("WORKPLACE_HOME");
        if (!registered) return nullptr;
    }
    return dir;
}

/* A shell started on a home; the start itself is timed. */
struct HomeShell {
    std::unique_ptr<wps::ShellHome> home;
    wps::FakeViewHost views;
    wps::Shell shell;
    double startMs = 0;
    bool ok = false;

    explicit HomeShell(const fs::path &dir) {
        ::setenv("WORKPLACE_HOME", dir.c_str(), 1);
        auto opened = wps::ShellHome::open(dir);
        if (!opened) {
            std::fprintf(stderr, "kivro-bench: %s\n", opened.message().c_str());
            return;
        }
        home = std::move(*opened);
        wps::ShellConfig config;
        config.home = home.get();
        config.views = &views;
        config.dialogActive = [] { return false; };
        auto start = std::chrono::steady_clock::now();
        ok = shell.start(config);
        shell.endOfEvent();
        startMs = msSince(start);
        ok = ok && shell.objectCount() == kFolders + 1;
        if (!ok) std::fprintf(stderr, "kivro-bench: the shell did not wake every folder\n");
    }
    ~HomeShell() {
        shell.shutdown();
        home.reset();
        ::unsetenv("WORKPLACE_HOME");
    }
};

struct WakeTimes {
    bool ok = false;
    double kivroMs = 1e300, folderMs = 1e300;
};

const WakeTimes &wakeTimes() {
    static WakeTimes times = [] {
        WakeTimes t;
        auto kivroHome = makeHome("Kivro");
        auto folderHome = makeHome("WPFolder");
        if (!kivroHome || !folderHome) {
            std::fprintf(stderr, "kivro-bench: the homes of 100,000 folders could not be made\n");
            return t;
        }
        t.ok = true;
        for (int round = 0; round < kRepetitions; ++round) {
            {
                HomeShell s(folderHome->path());
                t.ok = t.ok && s.ok;
                t.folderMs = std::min(t.folderMs, s.startMs);
            }
            {
                HomeShell s(kivroHome->path());
                t.ok = t.ok && s.ok;
                t.kivroMs = std::min(t.kivroMs, s.startMs);
            }
        }
        return t;
    }();
    return times;
}

/* The module's first export: the class object and the tokens in release order. */
using KivroRecord = KivroClassDataStructure;

KivroRecord *kivroRecord(HMODULE &hmod) {
    CHAR failName[64] = {};
    PFN first = nullptr;
    if (DosLoadModule(failName, sizeof failName, "kivro", &hmod) != NO_ERROR ||
        DosQueryProcAddr(hmod, 1, nullptr, &first) != NO_ERROR)
        return nullptr;
    return reinterpret_cast<KivroRecord *>(first);
}

} // namespace

double createRatio() {
    const CreateTimes &t = createTimes();
    return t.kivro.madeMs / t.folder.madeMs;
}

double createSavedRatio() {
    const CreateTimes &t = createTimes();
    return t.kivro.savedMs / t.folder.savedMs;
}

double wakeRatio() {
    const WakeTimes &t = wakeTimes();
    return t.ok ? t.kivroMs / t.folderMs : failed();
}

double wakeUsKivro() {
    const WakeTimes &t = wakeTimes();
    return t.ok ? t.kivroMs * 1000.0 / kFolders : failed();
}

double wakeUsFolder() {
    const WakeTimes &t = wakeTimes();
    return t.ok ? t.folderMs * 1000.0 / kFolders : failed();
}

/* Every Kivro folder of a home is locked (a change and a save request
** each), then the end of the event saves them all. */
double saveAllS() {
    auto dir = makeHome("Kivro");
    if (!dir) return failed();
    HomeShell s(dir->path());
    HMODULE hmod = NULLHANDLE;
    KivroRecord *kivro = kivroRecord(hmod);
    if (!s.ok || kivro == nullptr) return failed();
    size_t locked = 0;
    for (ULONG h = 2; h <= kFolders + 1; ++h) {
        WPObject *f = s.shell.byHandle(h);
        if (f != nullptr && som::resolve<somTD_Kivro_LockF>(f, kivro->LockF)(f)) ++locked;
    }
    auto start = std::chrono::steady_clock::now();
    size_t saved = s.shell.endOfEvent();
    double seconds = msSince(start) / 1000.0;
    DosFreeModule(hmod);
    if (locked != kFolders || saved != kFolders || s.home->unsavedCount() != 0) {
        std::fprintf(stderr, "kivro-bench: %zu folders locked, %zu saved\n", locked, saved);
        return failed();
    }
    return seconds;
}

} // namespace bench
