/*
** home_kivro_test.cpp: the real Kivro module on a home.  A locked Kivro
** folder comes back locked in the next run; with WPFolder replaced by
** Kivro, folders and the desktop are Kivro objects that the home still
** records as WPFolder and WPDesktop, and undoing the replacement gives
** plain folders that keep their Kivro values for the next replacement.
**
** The desktop's class is built once per process, so every start runs in
** a child of the test and the test itself never builds it.
*/
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "basedos.h"
#include "frame/kivro.h"
#include "home_fix.h"
#include "wpshell.h"
#include "somcall.hpp"

namespace {

using testhome::inChild;

constexpr ULONG kLockStyle = OBJSTYLE_NOMOVE | OBJSTYLE_NOLINK | OBJSTYLE_NOCOPY | OBJSTYLE_NODELETE |
                             OBJSTYLE_NODRAG | OBJSTYLE_NORENAME | OBJSTYLE_NODROP;

/* The module's first export: the class object and the tokens in release order. */
using KivroRecord = KivroClassDataStructure;

KivroRecord *kivroRecord() {
    CHAR failName[64] = {};
    HMODULE hmod = NULLHANDLE;
    if (DosLoadModule(failName, sizeof failName, "kivro", &hmod) != NO_ERROR) return nullptr;
    PFN record = nullptr;
    if (DosQueryProcAddr(hmod, 1, nullptr, &record) != NO_ERROR) return nullptr;
    return reinterpret_cast<KivroRecord *>(record);
}

BOOL lockF(WPObject *folder) {
    using LockProc = BOOL(SOMObject *);
    return som::resolve<LockProc>(folder, kivroRecord()->LockF)(folder);
}

std::optional<ULONG> storedLong(HomeRun &run, ULONG handle, const char *classKey, ULONG key) {
    auto record = run.stored(handle);
    return record ? testhome::storedLong(*record, classKey, key) : std::nullopt;
}

TEST(HomeKivro, ALockedFolderIsLockedInTheNextRun) {
    HomeDir dir;
    ASSERT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        SOMClass *kivro = run.shell.loadClass("Kivro", "kivro");
        if (kivro == nullptr) return 11;
        EXPECT_EQ(kivroRecord()->classObject, kivro);
        /* Recorded, so that the next start can wake Kivro objects. */
        EXPECT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
        WPObject *f = run.shell.create("Kivro", "TITLE=Diary");
        if (f == nullptr) return 12;
        EXPECT_TRUE(lockF(f));
        EXPECT_EQ(titleOf(f), "Diary\n<Private>");
        run.shell.endOfEvent();
        EXPECT_EQ(storedLong(run, handleOf(f), "Kivro", 2), 1u);
        return ::testing::Test::HasFailure() ? 1 : 0;
    }), 0);
    ASSERT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        auto inside = run.shell.contents(run.shell.desktop());
        if (inside.size() != 1) return 11;
        WPObject *f = inside.front();
        EXPECT_TRUE(isA(f, kivroRecord()->classObject));
        EXPECT_EQ(titleOf(f), "Diary\n<Private>");
        EXPECT_EQ(styleOf(f) & kLockStyle, kLockStyle);
        EXPECT_FALSE(lockF(f));   /* locked already */
        EXPECT_FALSE(run.shell.rename(f, "Open diary"));
        EXPECT_FALSE(run.shell.remove(f));
        return ::testing::Test::HasFailure() ? 1 : 0;
    }), 0);
}

/* A folder goes whole or not at all: one that holds a locked folder, or an
** "Always locked" one whose view locks it as it closes, stays with all
** it holds, in the shell and in the home, and the refusal names it. */
TEST(HomeKivro, AFolderHoldingALockedFolderIsNotDeletedInPart) {
    HomeDir dir;
    ASSERT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started() || run.shell.loadClass("Kivro", "kivro") == nullptr) return 10;
        for (bool closeLock : {false, true}) {
            WPObject *outer = run.shell.create("WPFolder", "TITLE=Outer");
            WPObject *plain = run.shell.create("WPFolder", "TITLE=Plain", outer);
            WPObject *inner = run.shell.create("Kivro", closeLock ? "TITLE=Inner;CLOSELOCK=YES" : "TITLE=Inner", outer);
            if (outer == nullptr || plain == nullptr || inner == nullptr) return 11;
            if (closeLock) EXPECT_NE(run.shell.open(inner), NULLHANDLE);
            else EXPECT_TRUE(lockF(inner));
            run.shell.endOfEvent();
            std::vector<ULONG> handles{handleOf(outer), handleOf(plain), handleOf(inner)};
            wps::Shell::Refusal why;
            EXPECT_FALSE(run.shell.remove(outer, &why)) << closeLock;
            EXPECT_EQ(why.object, inner) << closeLock;
            EXPECT_EQ(why.why, "its style forbids it") << closeLock;
            for (ULONG h : handles) {
                EXPECT_NE(run.shell.byHandle(h), nullptr) << closeLock;
                EXPECT_TRUE(run.stored(h).has_value()) << closeLock;
            }
            EXPECT_EQ(run.shell.contents(outer).size(), 2u) << closeLock;
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    }), 0);
}

/* While the home expects Kivro and this run cannot have it, a folder that
** holds Kivro's values sleeps, named with why; the desktop and a plain
** folder wake.  A class the home no longer expects (the replacement undone
** and the class deregistered) leaves its values kept and the folder plain. */
TEST(HomeKivro, AFolderHoldingKivrosValuesSleepsWhileKivroCannotBeHad) {
    HomeDir dir;
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    ULONG plain = 0, plans = 0;
    ASSERT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        WPObject *p = run.shell.create("WPFolder", "TITLE=Plain");
        if (p == nullptr) return 11;
        return 0;
    }), 0);
    ASSERT_TRUE(WinReplaceObjectClass("WPFolder", "Kivro", TRUE));
    ASSERT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        WPObject *f = run.shell.create("WPFolder", "TITLE=Plans");
        if (f == nullptr || !lockF(f)) return 11;
        return 0;
    }), 0);
    {
        auto records = testhome::openHome(dir.path()).objects().loadObjects();
        ASSERT_TRUE(records);
        for (const store::ObjectRecord &r : *records) {
            if (r.title == "Plain") plain = r.handle;
            if (r.title == "Plans\n<Private>") plans = r.handle;
        }
        ASSERT_NE(plain, 0u);
        ASSERT_NE(plans, 0u);
    }
    auto setEntry = [&](const char *app, const char *key, const char *text) {
        store::HomeDatabase home = testhome::openHome(dir.path());
        if (text == nullptr) {
            ASSERT_TRUE(home.profiles().removeKey(store::Profile::System, app, key));
            return;
        }
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(text);
        ASSERT_TRUE(home.profiles().write(store::Profile::System, app, key,
                                          std::span<const std::uint8_t>(bytes, std::strlen(text) + 1)));
    };
    struct Case {
        const char *module;        /* Kivro's registration, null: none */
        const char *replacement;   /* of WPFolder, null: none */
        const char *why;           /* a part of why Plans sleeps; null: it wakes plain */
    };
    const Case cases[] = {
        {"nosuchmod", "Kivro", "class Kivro cannot be loaded: module nosuchmod: the module's file is missing"},
        {nullptr, "Kivro", "class Kivro cannot be loaded: it is not registered"},
        {"nosuchmod", nullptr, "class Kivro cannot be loaded: module nosuchmod"},
        {nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        setEntry("Workplace:Classes", "Kivro", c.module);
        setEntry("Workplace:Replacements", "WPFolder", c.replacement);
        EXPECT_EQ(inChild([&] {
            HomeRun run(dir.path());
            if (!run.started()) return 10;
            EXPECT_NE(run.shell.desktop(), nullptr);
            EXPECT_NE(run.shell.byHandle(plain), nullptr);
            WPObject *f = run.shell.byHandle(plans);
            if (c.why == nullptr) {
                if (f == nullptr) return 11;
                EXPECT_EQ(classNameOf(f), "WPFolder");
                EXPECT_TRUE(run.shell.asleep().empty());
                return ::testing::Test::HasFailure() ? 1 : 0;
            }
            EXPECT_EQ(f, nullptr);
            std::vector<wps::Shell::Asleep> asleep = run.shell.asleep();
            if (asleep.size() != 1) return 12;
            EXPECT_EQ(asleep[0].handle, plans);
            EXPECT_EQ(asleep[0].title, "Plans");
            EXPECT_NE(asleep[0].why.find(c.why), std::string::npos) << asleep[0].why;
            return ::testing::Test::HasFailure() ? 1 : 0;
        }), 0) << (c.module ? c.module : "-") << " " << (c.replacement ? c.replacement : "-");
        /* Its row is as it was: locked. */
        auto record = testhome::openHome(dir.path()).objects().loadObjects();
        ASSERT_TRUE(record);
        for (const store::ObjectRecord &r : *record)
            if (r.handle == plans) {
                EXPECT_EQ(testhome::storedLong(r, "Kivro", 2), 1u);
            }
    }
    /* Kivro back in its place: Plans wakes locked. */
    setEntry("Workplace:Classes", "Kivro", "kivro");
    setEntry("Workplace:Replacements", "WPFolder", "Kivro");
    EXPECT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        WPObject *f = run.shell.byHandle(plans);
        if (f == nullptr) return 11;
        EXPECT_EQ(classNameOf(f), "Kivro");
        EXPECT_EQ(titleOf(f), "Plans\n<Private>");
        return ::testing::Test::HasFailure() ? 1 : 0;
    }), 0);
}

TEST(HomeKivro, ReplacingWPFolderMakesKivroFoldersUntilItIsUndone) {
    HomeDir dir;
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    ASSERT_TRUE(WinReplaceObjectClass("WPFolder", "Kivro", TRUE));
    ULONG plans = 0;
    ASSERT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        SOMClass *kivro = kivroRecord()->classObject;
        WPFolder *desktop = run.shell.desktop();
        EXPECT_TRUE(isA(desktop, kivro));
        EXPECT_TRUE(isA(desktop, WPDesktopClassData.classObject));
        EXPECT_EQ(classNameOf(desktop), "WPDesktop");
        EXPECT_EQ(parentClassNameOf(desktop), "Kivro");
        EXPECT_EQ(run.stored(handleOf(desktop))->className, "WPDesktop");
        /* A desktop that is a Kivro gets neither lock command nor Access page. */
        for (const wps::PopupItem &item : run.shell.popupMenu(desktop)) {
            EXPECT_NE(item.text, "~Lock access");
            EXPECT_NE(item.text, "~Unlock access");
        }
        std::vector<std::string> tabs = run.shell.settingsTabs(run.shell.open(desktop, OPEN_SETTINGS));
        EXPECT_FALSE(tabs.empty());
        EXPECT_EQ(std::count(tabs.begin(), tabs.end(), "Access"), 0);

        WPObject *f = run.shell.create("WPFolder", "TITLE=Plans");
        if (f == nullptr) return 11;
        EXPECT_EQ(classNameOf(f), "Kivro");
        EXPECT_EQ(run.stored(handleOf(f))->className, "WPFolder");
        bool offered = false;
        for (const wps::PopupItem &item : run.shell.popupMenu(f)) offered |= item.text == "~Lock access";
        EXPECT_TRUE(offered);
        EXPECT_TRUE(lockF(f));
        return ::testing::Test::HasFailure() ? 1 : 0;
    }), 0);
    {
        /* Read without a shell: a start here would build the desktop's class. */
        auto records = testhome::openHome(dir.path()).objects().loadObjects();
        ASSERT_TRUE(records);
        for (const store::ObjectRecord &r : *records) {
            if (r.className == "WPFolder") plans = r.handle;
        }
        ASSERT_NE(plans, 0u);
    }

    ASSERT_TRUE(WinReplaceObjectClass("WPFolder", "Kivro", FALSE));
    ASSERT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        EXPECT_EQ(parentClassNameOf(run.shell.desktop()), "WPFolder");
        /* Still registered, and Plans holds its values: the start makes sure
        ** the class can be had before Plans wakes as less. */
        EXPECT_NE(run.shell.findClass("Kivro"), nullptr);
        WPObject *f = run.shell.byHandle(plans);
        if (f == nullptr) return 11;
        EXPECT_EQ(classNameOf(f), "WPFolder");
        EXPECT_EQ(titleOf(f), "Plans\n<Private>");   /* the title is WPObject's */
        SOM_RESOLVE(WPObject, wpSetTitle, f)(f, "Plans\n<Private>\n");
        run.shell.endOfEvent();
        EXPECT_EQ(storedLong(run, plans, "Kivro", 2), 1u);
        return ::testing::Test::HasFailure() ? 1 : 0;
    }), 0);

    ASSERT_TRUE(WinReplaceObjectClass("WPFolder", "Kivro", TRUE));
    ASSERT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        WPObject *f = run.shell.byHandle(plans);
        if (f == nullptr) return 11;
        EXPECT_EQ(classNameOf(f), "Kivro");
        EXPECT_FALSE(lockF(f));   /* it came back locked */
        EXPECT_EQ(parentClassNameOf(run.shell.desktop()), "Kivro");
        return ::testing::Test::HasFailure() ? 1 : 0;
    }), 0);
}

/* The style a folder had of its own when it was locked comes back exactly
** when it is unlocked in another process. */
TEST(HomeKivro, TheStyleFromBeforeTheLockComesBackInTheNextRun) {
    HomeDir dir;
    ASSERT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        if (run.shell.loadClass("Kivro", "kivro") == nullptr) return 11;
        EXPECT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
        WPObject *f = run.shell.create("Kivro", "TITLE=Diary;NODELETE=YES;");
        if (f == nullptr) return 12;
        ULONG before = styleOf(f);
        EXPECT_TRUE(before & OBJSTYLE_NODELETE);
        EXPECT_TRUE(lockF(f));
        run.shell.endOfEvent();
        EXPECT_EQ(storedLong(run, handleOf(f), "Kivro", 3), before);
        return ::testing::Test::HasFailure() ? 1 : 0;
    }), 0);
    ASSERT_EQ(inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        WPObject *f = run.shell.byTitle("Diary\n<Private>");
        if (f == nullptr) return 11;
        std::optional<ULONG> saved = storedLong(run, handleOf(f), "Kivro", 3);
        if (!saved) return 12;
        using UnLockProc = BOOL(SOMObject *);
        EXPECT_TRUE(som::resolve<UnLockProc>(f, kivroRecord()->UnLockF)(f));
        EXPECT_EQ(styleOf(f), *saved);
        EXPECT_EQ(styleOf(f) & kLockStyle, ULONG(OBJSTYLE_NODELETE));
        return ::testing::Test::HasFailure() ? 1 : 0;
    }), 0);
}

/* A desktop built on Kivro takes none of Kivro's keywords: it has no way
** to be unlocked, so nothing may make it lock itself. */
TEST(HomeKivro, TheDesktopIsLeftAloneByKivrosKeywords) {
    HomeDir dir;
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    ASSERT_TRUE(WinReplaceObjectClass("WPFolder", "Kivro", TRUE));
    int status = inChild([&] {
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        WPFolder *desktop = run.shell.desktop();
        if (!isA(desktop, kivroRecord()->classObject)) return 11;
        std::string title = titleOf(desktop);
        ULONG style = styleOf(desktop);
        EXPECT_TRUE(run.shell.setup(desktop, "CLOSELOCK=YES;COMMONPWD=YES;PASSWORD=snapdragon;"));
        run.shell.endOfEvent();
        /* Saved as 0, or not at all (the desktop was made before the
        ** replacement, by the shell that checked it). */
        EXPECT_EQ(storedLong(run, handleOf(desktop), "Kivro", 4).value_or(0), 0u);
        EXPECT_EQ(storedLong(run, handleOf(desktop), "Kivro", 5).value_or(0), 0u);
        HWND view = run.shell.open(desktop);
        EXPECT_NE(view, NULLHANDLE);
        run.shell.closeView(desktop, view);
        EXPECT_EQ(titleOf(desktop), title);
        EXPECT_EQ(styleOf(desktop), style);
        run.shell.endOfEvent();
        EXPECT_EQ(storedLong(run, handleOf(desktop), "Kivro", 2).value_or(0), 0u);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    ASSERT_TRUE(WinReplaceObjectClass("WPFolder", "Kivro", FALSE));
    EXPECT_EQ(status, 0);
}

} // namespace
