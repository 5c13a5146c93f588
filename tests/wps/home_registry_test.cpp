/*
** home_registry_test.cpp: registering classes and replacing one by another
** in the system profile, with no shell in the process (the calls open the
** home of WORKPLACE_HOME) and with one; and a profile that cannot be
** written.
*/
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <optional>
#include <string>

#include "home_fix.h"
#include "../sqlrows.h"
#include "wps/home/registry.h"
#include "store/profiles.h"
#include "wpshell.h"

namespace {

std::optional<std::string> systemEntry(const std::filesystem::path &dir, const char *app, const char *key) {
    store::HomeDatabase home = testhome::openHome(dir);
    auto value = home.profiles().query(store::Profile::System, app, key);
    EXPECT_TRUE(value) << value.message();
    if (!value || !*value) return std::nullopt;
    return std::string((*value)->begin(), (*value)->end());
}

/* Whether a class library is mapped into this process. */
bool libraryLoaded(const char *file) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(file) != std::string::npos) return true;
    return false;
}

/* With the shell in the process, registering builds the class there. */
TEST(HomeRegistry, RegisteringLoadsTheModuleAndChecksItsClass) {
    HomeDir dir;
    HomeRun run(dir.path());
    ASSERT_TRUE(run.started()) << run.allMessages();
    struct Case {
        const char *className;
        const char *module;
        BOOL        expected;
    };
    const Case cases[] = {
        {"Kivro", "kivro", TRUE},
        {"Kivro", "kivro", TRUE},          /* again: still registered */
        {"Kivro", "no-such-module", FALSE},
        {"Nothing", "kivro", FALSE},       /* the module has no NothingNewClass */
        {"M_Kivro", "kivro", FALSE},       /* a class of classes, not of objects */
        {"", "kivro", FALSE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WinRegisterObjectClass(c.className, c.module), c.expected) << c.className << " " << c.module;
    EXPECT_EQ(WinRegisterObjectClass(nullptr, "kivro"), FALSE);
    run.stop();
    EXPECT_EQ(systemEntry(dir.path(), "Workplace:Classes", "Kivro"), std::string("kivro", 6));
    EXPECT_FALSE(systemEntry(dir.path(), "Workplace:Classes", "Nothing").has_value());
    EXPECT_FALSE(systemEntry(dir.path(), "Workplace:Classes", "M_Kivro").has_value());
}

/* Each request in turn, against what the ones before it left, on a
** running shell: the classes are built and their descent checked. */
TEST(HomeRegistry, ReplacementsAreRecordedOnlyWhenTheyCanBeHonoured) {
    HomeDir dir;
    HomeRun run(dir.path());
    ASSERT_TRUE(run.started()) << run.allMessages();
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    struct Step {
        const char *oldClass;
        const char *newClass;
        BOOL        replace;
        BOOL        expected;
        const char *why;
    };
    const Step steps[] = {
        {"WPFolder", "Kivro", FALSE, FALSE, "restore before any replacement"},
        {"WPFolder", "Nothing", TRUE, FALSE, "new class not registered"},
        {"Nothing", "Kivro", TRUE, FALSE, "old class not registered"},
        {"WPDesktop", "Kivro", TRUE, FALSE, "Kivro does not descend from WPDesktop"},
        {"Kivro", "WPFolder", TRUE, FALSE, "WPFolder does not descend from Kivro"},
        {"WPFolder", "WPFolder", TRUE, FALSE, "a class in its own place"},
        {"WPFolder", "Kivro", TRUE, TRUE, "replace"},
        {"WPFolder", "Kivro", TRUE, TRUE, "replace again"},
        {"WPFolder", "WPDesktop", TRUE, FALSE, "the shell's own classes take no other's place"},
        {"WPFolder", "WPDesktop", FALSE, FALSE, "restore of a replacement not in force"},
        {"WPFolder", "Kivro", FALSE, TRUE, "restore"},
        {"WPFolder", "Kivro", FALSE, FALSE, "restore again"},
        {"WPObject", "Kivro", TRUE, TRUE, "a class further up"},
    };
    for (const Step &s : steps)
        EXPECT_EQ(WinReplaceObjectClass(s.oldClass, s.newClass, s.replace), s.expected) << s.why;
    run.stop();
    EXPECT_FALSE(systemEntry(dir.path(), "Workplace:Replacements", "WPFolder").has_value());
    EXPECT_EQ(systemEntry(dir.path(), "Workplace:Replacements", "WPObject"), std::string("Kivro", 6));
}

/* With no shell anywhere a shell started for the call alone (the
** workplace program, in a process of its own) carries it out with the
** check of a running shell; this process loads no class library. */
TEST(HomeRegistry, WithoutAShellAShellOfItsOwnChecksTheCall) {
    HomeDir dir;
    struct Step {
        const char *oldClass;   /* null: register newClass from module */
        const char *newClass;
        const char *module;
        BOOL        expected;
        const char *why;
    };
    const Step steps[] = {
        {nullptr, "Kivro", "no-such-module", FALSE, "no module file of that name"},
        {nullptr, "Kivro", "kivro", TRUE, "the module makes the class"},
        {nullptr, "Nothing", "kivro", FALSE, "the module has no NothingNewClass"},
        {"WPFolder", "Unregistered", nullptr, FALSE, "new class not registered"},
        {"WPFolder", "WPDesktop", nullptr, FALSE, "the shell's own classes take no other's place"},
        {"WPDesktop", "Kivro", nullptr, FALSE, "Kivro does not descend from WPDesktop"},
        {"WPFolder", "Kivro", nullptr, TRUE, "replace"},
    };
    for (const Step &s : steps) {
        BOOL got = s.oldClass == nullptr ? WinRegisterObjectClass(s.newClass, s.module)
                                         : WinReplaceObjectClass(s.oldClass, s.newClass, TRUE);
        EXPECT_EQ(got, s.expected) << s.why;
    }
    EXPECT_FALSE(libraryLoaded("kivro.so"));
    EXPECT_EQ(systemEntry(dir.path(), "Workplace:Replacements", "WPFolder"), std::string("Kivro", 6));
    EXPECT_FALSE(systemEntry(dir.path(), "Workplace:Replacements", "WPDesktop").has_value());
    EXPECT_FALSE(systemEntry(dir.path(), "Workplace:Classes", "Nothing").has_value());
}

TEST(HomeRegistry, DeregisteringLeavesTheShellsClassesAndClassesInUse) {
    HomeDir dir;
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    ASSERT_TRUE(WinReplaceObjectClass("WPFolder", "Kivro", TRUE));
    EXPECT_FALSE(WinDeRegisterObjectClass("Kivro"));   /* its replacement is in force */
    EXPECT_FALSE(WinDeRegisterObjectClass("WPFolder"));
    EXPECT_FALSE(WinDeRegisterObjectClass("Nothing"));
    ASSERT_TRUE(WinReplaceObjectClass("WPFolder", "Kivro", FALSE));
    ULONG made = 0;
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        WPObject *k = run.shell.create("Kivro", "TITLE=Mine");
        ASSERT_NE(k, nullptr);
        made = handleOf(k);
        EXPECT_FALSE(WinDeRegisterObjectClass("Kivro"));   /* an object of the home is of it */
    }
    EXPECT_FALSE(WinDeRegisterObjectClass("Kivro"));       /* and without a shell */
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        ASSERT_TRUE(run.shell.remove(run.shell.byHandle(made)));
    }
    EXPECT_TRUE(WinDeRegisterObjectClass("Kivro"));
    EXPECT_FALSE(WinDeRegisterObjectClass("Kivro"));
    EXPECT_FALSE(systemEntry(dir.path(), "Workplace:Classes", "Kivro").has_value());
    EXPECT_FALSE(WinReplaceObjectClass("WPFolder", "Kivro", TRUE));   /* no longer registered */
}

/* With a shell in the process the calls use its home, and a class
** registered there is known to the shell at once. */
TEST(HomeRegistry, WithAShellRunningTheCallsUseItsHome) {
    HomeDir dir;
    testhome::TempDir other;
    HomeRun run(other.path());
    ASSERT_TRUE(run.started()) << run.allMessages();
    EXPECT_EQ(run.shell.findClass("Kivro"), nullptr);
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    EXPECT_NE(run.shell.findClass("Kivro"), nullptr);
    ASSERT_TRUE(WinReplaceObjectClass("WPFolder", "Kivro", TRUE));
    run.stop();
    EXPECT_EQ(systemEntry(other.path(), "Workplace:Replacements", "WPFolder"), std::string("Kivro", 6));
    EXPECT_FALSE(systemEntry(dir.path(), "Workplace:Classes", "Kivro").has_value());
}

/* A profile whose file may not grow refuses every change. */
TEST(HomeRegistry, AProfileThatCannotBeWrittenRefusesTheRequest) {
    HomeDir dir;
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    int rc = testhome::inChild([] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, 0};
        ::getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return 10;
        if (WinReplaceObjectClass("WPFolder", "Kivro", TRUE)) return 1;
        if (WinRegisterObjectClass("Kivro", "kivro")) return 2;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(systemEntry(dir.path(), "Workplace:Replacements", "WPFolder").has_value());
    EXPECT_TRUE(WinReplaceObjectClass("WPFolder", "Kivro", TRUE));
}

/* A registry entry that does not read as it was written is damage, named,
** never a class that is not there: each of these, put in the place of
** Kivro's module name, makes the lookup an error naming the entry. */
TEST(HomeRegistry, AnEntryThatDoesNotReadAsWrittenIsDamageNeverAbsence) {
    HomeDir dir;
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    const std::string kDamaged[] = {
        std::string("kivro", 5),          /* its terminator gone */
        std::string("kivro\x01", 6),      /* its terminator's bit flipped */
        std::string("kiv\x12o\0", 6),     /* a byte no name holds */
        std::string("kiv\0o\0", 6),       /* cut inside */
        std::string("\0", 1),             /* empty */
    };
    auto text = [] {
        auto profile = wps::registry::SystemProfile::openHomeUnlessShellRuns();
        EXPECT_TRUE(profile) << profile.message();
        return profile->text(wps::registry::kClassesApp, "Kivro");
    };
    for (const std::string &bytes : kDamaged) {
        {
            store::HomeDatabase home = testhome::openHome(dir.path());
            const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
            ASSERT_TRUE(home.profiles().write(store::Profile::System, wps::registry::kClassesApp, "Kivro",
                                              std::span<const std::uint8_t>(data, bytes.size())));
        }
        auto found = text();
        ASSERT_FALSE(found) << "read as " << (found && *found ? **found : "absent");
        EXPECT_EQ(found.message(), "the system profile is damaged: its entry Kivro of Workplace:Classes does not "
                                   "read as it was written");
        /* And a start has no class from it. */
        EXPECT_FALSE(WinReplaceObjectClass("WPFolder", "Kivro", TRUE));
    }
    /* The bytes held as another type than written. */
    sqlRows(dir.path() / "profiles.db",
            "UPDATE entry SET value=CAST(X'6B6976726F00' AS TEXT) WHERE app='Workplace:Classes' AND key='Kivro'");
    auto found = text();
    ASSERT_FALSE(found);
    EXPECT_NE(found.message().find("the entry Kivro of Workplace:Classes is damaged"), std::string::npos)
        << found.message();
    sqlRows(dir.path() / "profiles.db",
            "UPDATE entry SET value=X'6B6976726F00' WHERE app='Workplace:Classes' AND key='Kivro'");
    found = text();
    ASSERT_TRUE(found) << found.message();
    EXPECT_EQ(*found, std::optional<std::string>("kivro"));
}

} // namespace
