// module_test.cpp: the module loader on the test module wptestmod: finding
// it by name in any case, references, entry points by ordinal and by name,
// its description, its resources, and loads racing on several threads.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "basedos.h"
#include "dos/module.h"
#include "pm/resources.h"
#include "res/templates.h"
#include "wptestmod.h"

namespace {

namespace fs = std::filesystem;

// Tests compare reported names with this path, copy the file into private directories under other
// names, and ask the dynamic linker whether it is still mapped.
const fs::path kModuleFile = WPTESTMOD_FILE;

// An empty string stands for a failed query, so a comparison with the expected path fails instead
// of reading an unset buffer.
std::string moduleName(HMODULE h) {
    char buf[1024];
    if (DosQueryModuleName(h, sizeof buf, buf) != NO_ERROR) return "";
    return buf;
}

// True while the dynamic linker still has the file mapped.
bool mapped(const fs::path &file) {
    // RTLD_NOLOAD gives a handle only if the file is already resident, and that handle counts as a
    // reference. Without the dlclose below, the check itself would keep the module mapped.
    void *dl = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (dl) dlclose(dl);
    return dl != nullptr;
}

// A private directory, removed at the end of the test, and LIBPATH reset.
class TempDir {
public:
    // mkdtemp writes the final name over the six X's in place, so the pattern has to be a writable
    // string and not a literal.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "wpmodXXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    // Runs even when an ASSERT leaves the test early, so a changed search path cannot reach later
    // tests in the same process. The error_code overload keeps a failed removal from throwing out
    // of the destructor.
    ~TempDir() {
        unsetenv("LIBPATH");
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

TEST(DosModule, LoadsByNameInAnyCaseAndCountsReferences) {
    char fail[100] = "";
    HMODULE first = 0, second = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "WPTESTMOD", &first), NO_ERROR);
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "wpTestMod", &second), NO_ERROR);
    EXPECT_NE(first, NULLHANDLE);
    EXPECT_EQ(first, second);
    // Found in ../lib beside the test program.
    EXPECT_EQ(fs::path(moduleName(first)), fs::weakly_canonical(kModuleFile));

    // Both variables hold the same handle with two references on it. Giving one back must leave
    // entry points reachable and the file mapped.
    ASSERT_EQ(DosFreeModule(first), NO_ERROR);
    PFN fn = nullptr;
    EXPECT_EQ(DosQueryProcAddr(second, 2, nullptr, &fn), NO_ERROR);
    EXPECT_TRUE(mapped(kModuleFile));

    // The last reference goes here: the handle turns invalid for queries and for a further free,
    // and the linker lets go of the file.
    ASSERT_EQ(DosFreeModule(second), NO_ERROR);
    EXPECT_EQ(DosQueryProcAddr(second, 2, nullptr, &fn), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFreeModule(second), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(mapped(kModuleFile));

    // A new load is a new module with a new handle.
    HMODULE third = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "wptestmod", &third), NO_ERROR);
    // A handle kept from the earlier load must not come to name the new module.
    EXPECT_NE(third, first);
    EXPECT_EQ(DosFreeModule(third), NO_ERROR);
}

TEST(DosModule, SearchesLibpathFirstAndIgnoresCaseOfFileNames) {
    TempDir dir;
    fs::create_directory(dir.path() / "a");
    // Real copies and not links: the dynamic linker tells files apart by device and inode, so
    // links to one file would come back as one loaded object.
    fs::copy_file(kModuleFile, dir.path() / "a" / "WpCaseMod.so");
    fs::copy_file(kModuleFile, dir.path() / "a" / "wptestmod.so");
    // Mixes both separators, ':' and ';', and puts two directories that do not exist ahead of the
    // real one. The search has to pass over them and go on.
    std::string libpath = "/nonexistent/one:" + (dir.path() / "missing").string() + ";" +
                          (dir.path() / "a").string();
    setenv("LIBPATH", libpath.c_str(), 1);

    char fail[100] = "";
    HMODULE mixed = 0, plain = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "wpcasemod", &mixed), NO_ERROR);
    EXPECT_EQ(fs::path(moduleName(mixed)), dir.path() / "a" / "WpCaseMod.so");
    // LIBPATH comes before the program's ../lib.
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "WPTESTMOD", &plain), NO_ERROR);
    EXPECT_EQ(fs::path(moduleName(plain)), dir.path() / "a" / "wptestmod.so");
    // The two files have the same contents, yet they are separate modules with separate handles.
    EXPECT_NE(mixed, plain);

    // A loaded module is found by its name whatever LIBPATH now says.
    unsetenv("LIBPATH");
    HMODULE again = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "WpCaseMod", &again), NO_ERROR);
    EXPECT_EQ(again, mixed);

    PFN fn = nullptr;
    ASSERT_EQ(DosQueryProcAddr(mixed, 2, nullptr, &fn), NO_ERROR);
    // Ordinal 2 is WpTestAdd, so the call goes into the copied module's own code: 20 + 22 = 42.
    EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(fn)(20, 22), 42);
    // mixed and again are one handle loaded twice, so that handle is freed twice here, and each
    // free must succeed.
    for (HMODULE h : {mixed, plain, again}) EXPECT_EQ(DosFreeModule(h), NO_ERROR);
}

TEST(DosModule, FindsEntryPointsByOrdinalAndByName) {
    char fail[100] = "";
    HMODULE h = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "wptestmod", &h), NO_ERROR);

    PFN add = nullptr, byName = nullptr, name = nullptr, value = nullptr;
    ASSERT_EQ(DosQueryProcAddr(h, 2, nullptr, &add), NO_ERROR);
    EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(add)(2, 3), 5);
    // Ordinal 0 makes the name decide. It has to lead to the same address as ordinal 2.
    ASSERT_EQ(DosQueryProcAddr(h, 0, "WpTestAdd", &byName), NO_ERROR);
    EXPECT_EQ(byName, add);
    ASSERT_EQ(DosQueryProcAddr(h, 5, nullptr, &name), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<const char *(*)()>(name)(), "wptestmod");
    ASSERT_EQ(DosQueryProcAddr(h, 1, nullptr, &value), NO_ERROR);
    // Ordinal 1 exports a variable, so the address is read through as an int and not called.
    EXPECT_EQ(*reinterpret_cast<int *>(value), 4242);

    // One lookup that must fail. A row with an ordinal of 0 and a name is a search by name; with
    // neither, the expected answer is still the ordinal error.
    struct Miss {
        ULONG ordinal;
        const char *name;
        APIRET rc;
    };
    const Miss misses[] = {
        {3, nullptr, ERROR_INVALID_ORDINAL},          // the gap between 2 and 5
        {0, nullptr, ERROR_INVALID_ORDINAL},
        {6, nullptr, ERROR_INVALID_ORDINAL},
        {0, "WpTestHidden", ERROR_PROC_NOT_FOUND},    // defined, not exported
        {0, "DosLoadModule", ERROR_PROC_NOT_FOUND},   // the platform's, not the module's
        {0, "printf", ERROR_PROC_NOT_FOUND},
        {0, "wptestadd", ERROR_PROC_NOT_FOUND},       // entry point names keep their case
    };
    for (const Miss &m : misses) {
        // Fresh and null for each row, so the check after the call shows that a failed lookup
        // hands out no address.
        PFN fn = nullptr;
        EXPECT_EQ(DosQueryProcAddr(h, m.ordinal, m.name, &fn), m.rc)
            << "ordinal " << m.ordinal << " name " << (m.name ? m.name : "(none)");
        EXPECT_EQ(fn, nullptr);
    }
    // The ordinal is a good one here, so the error can only come from the null place for the
    // result.
    EXPECT_EQ(DosQueryProcAddr(h, 2, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosFreeModule(h), NO_ERROR);
}

TEST(DosModule, FailedLoadReportsTheModuleName) {
    TempDir dir;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(dir.path() / "junkmod.so") << "not a module";
    setenv("LIBPATH", dir.path().c_str(), 1);

    struct Case {
        const char *name;
        // The size told to the loader, not the real size of the buffer. With 8, seven characters
        // and the terminator fit, so "nosuchmodule" comes back as "nosuchm".
        ULONG cb;
        APIRET rc;
        const char *failName;
    };
    const Case cases[] = {
        {"nosuchmodule", 100, ERROR_MOD_NOT_FOUND, "nosuchmodule"},
        {"nosuchmodule", 8, ERROR_MOD_NOT_FOUND, "nosuchm"},   // cut to fit, terminated
        {"junkmod", 100, ERROR_BAD_FORMAT, "junkmod"},
        {"../lib/wptestmod", 100, ERROR_INVALID_PARAMETER, "../lib/wptestmod"},
        {"", 100, ERROR_INVALID_PARAMETER, ""},
    };
    for (const Case &c : cases) {
        char fail[100];
        // Filled with a visible character so that an untouched buffer cannot pass for an empty
        // name: the row with the empty name needs the loader to write a terminator.
        std::memset(fail, 'x', sizeof fail);
        HMODULE h = 0;
        EXPECT_EQ(DosLoadModule(fail, c.cb, c.name, &h), c.rc) << c.name;
        EXPECT_STREQ(fail, c.failName) << c.name;
    }
    HMODULE h = 0;
    // A null buffer of size 0 is allowed: the search still runs and gives its own result. A null
    // module name is refused.
    EXPECT_EQ(DosLoadModule(nullptr, 0, "nosuchmodule", &h), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(DosLoadModule(nullptr, 0, nullptr, &h), ERROR_INVALID_PARAMETER);
}

// Each cause of a failed load comes back as the platform's code for it,
// and its text names the file and says the system's message.
TEST(DosModule, FailedLoadKeepsTheSystemsCause) {
    TempDir dir;
    fs::create_directory(dir.path() / "a");
    fs::copy_file(kModuleFile, dir.path() / "a" / "causemod.so");
    {
        // What a linker leaves while it writes the module anew.
        std::ifstream whole(kModuleFile, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        std::ofstream(dir.path() / "a" / "halfmod.so", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    // A link that points to itself: resolving it gives ELOOP, even for a superuser, whom
    // permission bits would not stop.
    fs::create_directory_symlink("loop", dir.path() / "loop");
    const std::string a = (dir.path() / "a").string(), file = a + "/causemod.so";

    struct Case {
        const char *libpath;   // "a": the directory a alone
        const char *fault;     // the loader's test hook, or none
        const char *name;
        APIRET rc;
        // Searched for as a substring, so a row may stop early. The first one ends after the
        // directory, whatever the message adds behind it.
        std::string text;      // a part of DosQueryModuleFailure's text
    };
    const Case cases[] = {
        {"a", nullptr, "nosuchmod", ERROR_MOD_NOT_FOUND, "no file nosuchmod.so in the module search path (" + a},
        {"a", nullptr, "halfmod", ERROR_BAD_FORMAT, a + "/halfmod.so: the file ends before its sections"},
        {"a", "open:EMFILE", "causemod", ERROR_TOO_MANY_OPEN_FILES, file + ": " + std::strerror(EMFILE)},
        {"a", "open:ENFILE", "causemod", ERROR_TOO_MANY_OPEN_FILES, file + ": " + std::strerror(ENFILE)},
        {"a", "mmap:ENOMEM", "causemod", ERROR_NOT_ENOUGH_MEMORY, file + ": " + std::strerror(ENOMEM)},
        {"a", "open:EACCES", "causemod", ERROR_ACCESS_DENIED, file + ": " + std::strerror(EACCES)},
        {"a", "open:ENOENT", "causemod", ERROR_MOD_NOT_FOUND, file + ": " + std::strerror(ENOENT)},
        // A directory of the path that cannot be read is no directory passed
        // over: the module found further on is not loaded in its place.
        {"loop", nullptr, "causemod", ERROR_ACCESS_DENIED,
         "the directory " + (dir.path() / "loop").string() + " of the module search path cannot be read: " +
             std::strerror(ELOOP)},
    };
    for (const Case &c : cases) {
        // For "loop" this makes "<dir>/loop:<dir>/a", so causemod.so does exist in the second
        // directory, and loading it from there would be the wrong answer.
        std::string libpath = std::string(c.libpath) == "a" ? a : (dir.path() / c.libpath).string() + ":" + a;
        setenv("LIBPATH", libpath.c_str(), 1);
        // The environment lasts from row to row. Without the unsetenv, the "loop" row would still
        // run with the open:ENOENT of the row before it.
        if (c.fault) setenv("WORKPLACE_TEST_LOADER_FAULT", c.fault, 1);
        else unsetenv("WORKPLACE_TEST_LOADER_FAULT");
        char fail[100] = "";
        HMODULE h = 0;
        EXPECT_EQ(DosLoadModule(fail, sizeof fail, c.name, &h), c.rc) << c.name << " " << (c.fault ? c.fault : "");
        EXPECT_STREQ(fail, c.name);
        char text[1024] = "";
        EXPECT_EQ(DosQueryModuleFailure(sizeof text, text), NO_ERROR);
        EXPECT_TRUE(std::string(text).find(c.text) != std::string::npos) << text << "\n  wanted: " << c.text;
    }
    // Cut to fit, and terminated.
    char small[8];
    // Still the text of the last row, which starts with "the directory": seven characters and the
    // terminator fill the 8 bytes. A new row after "loop" would change the expected string below.
    EXPECT_EQ(DosQueryModuleFailure(sizeof small, small), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(std::string(small), std::string("the dir"));

    // The cause gone, the same module loads; a count in the hook fails only
    // that many calls.
    setenv("LIBPATH", a.c_str(), 1);
    setenv("WORKPLACE_TEST_LOADER_FAULT", "open:EMFILE:1", 1);
    char fail[100] = "";
    HMODULE h = 0;
    // The hook stays set across both loads. The first uses up its count of 1, and the second
    // succeeds, so the failure was not remembered against the module.
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, "causemod", &h), ERROR_TOO_MANY_OPEN_FILES);
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, "causemod", &h), NO_ERROR);
    // TempDir resets only LIBPATH, so the hook has to be cleared here for the tests that follow.
    unsetenv("WORKPLACE_TEST_LOADER_FAULT");
    EXPECT_EQ(DosFreeModule(h), NO_ERROR);
}

TEST(DosModule, TellsNameAndDescriptionWithinTheBuffer) {
    char fail[100] = "";
    HMODULE h = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "wptestmod", &h), NO_ERROR);
    const std::string description = "Module loader test module";
    char buf[64];
    ASSERT_EQ(DosQueryModuleDescription(h, sizeof buf, buf), NO_ERROR);
    EXPECT_EQ(buf, description);
    // The size counts the terminator: the description has 25 characters, so 26 bytes are enough
    // and 25 overflow.
    ULONG exact = static_cast<ULONG>(description.size() + 1);
    EXPECT_EQ(DosQueryModuleDescription(h, exact, buf), NO_ERROR);
    EXPECT_EQ(DosQueryModuleDescription(h, exact - 1, buf), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryModuleName(h, 4, buf), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosFreeModule(h), NO_ERROR);
    EXPECT_EQ(DosQueryModuleDescription(h, sizeof buf, buf), ERROR_INVALID_HANDLE);
}

TEST(DosModule, GivesResourcesThroughTheHandle) {
    char fail[100] = "";
    HMODULE h = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "wptestmod", &h), NO_ERROR);

    ULONG size = 0;
    PVOID bytes = nullptr;
    ASSERT_EQ(DosQueryResourceSize(h, RT_DIALOG, ID_TESTDLG, &size), NO_ERROR);
    ASSERT_EQ(DosGetResource(h, RT_DIALOG, ID_TESTDLG, &bytes), NO_ERROR);
    // DosGetResource gives only an address, so the length from DosQueryResourceSize is needed to
    // bound what the reader may parse.
    auto span = std::span(static_cast<const uint8_t *>(bytes), size);
    auto dlg = res::readDialog(span);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->frame.text, "Test dialog");
    // A negative position must keep its sign on the way through the resource's bytes.
    EXPECT_EQ(dlg->frame.y, -20);
    EXPECT_EQ(dlg->frameCreateFlags, 3u);
    ASSERT_EQ(dlg->frame.children.size(), 2u);
    ASSERT_EQ(dlg->frame.children[0].children.size(), 1u);
    EXPECT_EQ(dlg->frame.children[0].children[0].text, "Inner");
    EXPECT_EQ(dlg->frame.children[1].className, "TestClass");
    // A child whose class is given by name has 0 for its class number.
    EXPECT_EQ(dlg->frame.children[1].windowClass, 0u);

    // The accessor sees the same bytes.
    auto direct = dos::moduleResource(h, RT_DIALOG, ID_TESTDLG);
    ASSERT_TRUE(direct);
    // Compares addresses and not contents: both ways lead to the same place in memory.
    EXPECT_EQ(direct->data(), bytes);
    EXPECT_EQ(direct->size(), size);

    auto menu = dos::moduleResource(h, RT_MENU, ID_TESTMENU);
    ASSERT_TRUE(menu);
    auto m = res::readMenu(*menu);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->items.size(), 3u);
    ASSERT_EQ(m->items[2].submenu.size(), 1u);
    EXPECT_EQ(m->items[2].submenu[0].attribute, 0x4000);
    auto ptr = dos::moduleResource(h, RT_POINTER, ID_TESTICON);
    ASSERT_TRUE(ptr);
    EXPECT_TRUE(res::readPointer(*ptr));

    // Type and id together pick a resource. Id 40 exists as a dialog, so asking for it as a menu
    // or a bitmap finds nothing.
    EXPECT_EQ(DosGetResource(h, RT_MENU, ID_TESTDLG, &bytes), ERROR_RESOURCE_NOT_FOUND);
    EXPECT_EQ(DosQueryResourceSize(h, RT_DIALOG, 999, &size), ERROR_RESOURCE_NOT_FOUND);
    EXPECT_FALSE(dos::moduleResource(h, RT_BITMAP, ID_TESTDLG));
    EXPECT_EQ(DosGetResource(h + 1000, RT_DIALOG, ID_TESTDLG, &bytes), ERROR_INVALID_HANDLE);

    // One free answers the one successful DosGetResource; the second is refused although
    // moduleResource also gave out this address, so the accessor takes no count of its own.
    EXPECT_EQ(DosFreeResource(const_cast<uint8_t *>(direct->data())), NO_ERROR);
    EXPECT_EQ(DosFreeResource(const_cast<uint8_t *>(direct->data())), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosFreeModule(h), NO_ERROR);
    EXPECT_FALSE(dos::moduleResource(h, RT_DIALOG, ID_TESTDLG));
}

// The window system's own template source reaches the module's resources
// through the module handle.
TEST(DosModule, WindowSystemFindsTheModulesTemplates) {
    char fail[100] = "";
    HMODULE h = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "wptestmod", &h), NO_ERROR);
    auto source = pm::templateSource();
    auto dlg = source->dialog(h, ID_TESTDLG);
    ASSERT_TRUE(dlg);
    // The source must give the same template as parsing the module's raw bytes directly.
    EXPECT_EQ(dlg, res::readDialog(*dos::moduleResource(h, RT_DIALOG, ID_TESTDLG)));
    auto menu = source->menu(h, ID_TESTMENU);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->items.size(), 3u);
    auto ptr = source->pointer(h, ID_TESTICON);
    ASSERT_TRUE(ptr);
    EXPECT_EQ(ptr->images.size(), 2u);
    EXPECT_FALSE(source->dialog(h, ID_TESTMENU));
    EXPECT_EQ(DosFreeModule(h), NO_ERROR);
    // This same source and handle gave the dialog above. After the free it must find nothing, and
    // not answer from what it read before.
    EXPECT_FALSE(source->dialog(h, ID_TESTDLG));
}

// Loads and frees racing on several threads, with and without a reference
// that keeps the module loaded throughout.
TEST(DosModule, LoadsAndFreesFromManyThreads) {
    // With a keeper the count cannot fall to zero, so the threads share one loaded module. Without
    // it the last free may unload the module while another thread is loading it.
    for (bool held : {true, false}) {
        char fail[100] = "";
        HMODULE keeper = 0;
        if (held) {
            ASSERT_EQ(DosLoadModule(fail, sizeof fail, "wptestmod", &keeper), NO_ERROR);
        }
        // The threads only count failures, and the main thread judges the sum after the joins.
        std::atomic<int> errors{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // The lambda captures by reference, so errors, held and keeper must outlive the
            // threads; the joins below come before any of them leaves scope.
            threads.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    char buf[100];
                    HMODULE h = 0;
                    PFN fn = nullptr;
                    if (DosLoadModule(buf, sizeof buf, "WpTestMod", &h) != NO_ERROR) ++errors;
                    // Checked only with a keeper: otherwise the module may be unloaded and loaded
                    // anew between rounds, and its handle may change.
                    if (held && h != keeper) ++errors;
                    // The || calls through fn only when the query succeeded. This round's own
                    // reference keeps the code mapped during the call, so the free has to come
                    // after it.
                    if (DosQueryProcAddr(h, 2, nullptr, &fn) != NO_ERROR ||
                        reinterpret_cast<int (*)(int, int)>(fn)(i, 1) != i + 1)
                        ++errors;
                    if (DosFreeModule(h) != NO_ERROR) ++errors;
                }
            });
        }
        for (auto &th : threads) th.join();
        EXPECT_EQ(errors.load(), 0) << (held ? "held" : "not held");
        if (held) {
            EXPECT_EQ(DosFreeModule(keeper), NO_ERROR);
        }
        // Both rounds end with the references given back. A file still mapped here means that a
        // racing load or free lost count.
        EXPECT_FALSE(mapped(kModuleFile));
    }
}

}  // namespace
