/*
** wps_class_test.cpp: the shell's classes as the object model sees them,
** the NewClass version check, registration and loading of a class
** library, and a class library's overrides reached from the shell.
*/
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "shellfix.h"

namespace {

// Filled by the two hooks below. The hooks are plain functions that receive no context pointer, so
// what they see has to go into globals.
std::vector<int> gErrors;
std::string gOutput;

void recordError(int code, const char *, int) { gErrors.push_back(code); }
void recordOutput(const char *text, size_t length) { gOutput.append(text, length); }

/* Replaces the error routine and output for one test. */
class Recording {
public:
    // The current hooks are saved in the initialiser list, before the body replaces them, and the
    // logs are emptied so that each Recording starts from nothing.
    Recording() : error_(SOMError), output_(SOMOutputRoutine) {
        gErrors.clear();
        gOutput.clear();
        SOMError = recordError;
        SOMOutputRoutine = recordOutput;
    }
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so later
    // tests never inherit the recording hooks.
    ~Recording() {
        SOMError = error_;
        SOMOutputRoutine = output_;
    }

private:
    somTD_SOMError  *error_;
    somTD_SOMOutput *output_;
};

TEST(NewClass, VersionCheck) {
    struct Case {
        LONG major, minor;
        bool ok;
    };
    // The class is at version 1.2. A request passes when its major is 1 and its minor is at most
    // 2, so 1.-3 passes and 1.3 does not; 0.0 passes as well, although its major differs.
    const Case cases[] = {{0, 0, true},  {1, 0, true},  {1, 1, true},   {1, 2, true},
                          {1, -3, true}, {2, 0, false}, {1, 3, false},  {-1, 0, false}};
    struct Function {
        const char *name;
        SOMClass *(*newClass)(LONG, LONG);
    };
    const Function functions[] = {{"WPFolderNewClass", WPFolderNewClass},
                                  {"M_WPFolderNewClass", M_WPFolderNewClass}};
    for (const Function &f : functions) {
        // Built before any recording starts, so the cases below run against an existing class: an
        // accepted request must hand back this same object, and a refused one must give null even
        // though the class is there.
        SOMClass *built = f.newClass(1, 2);
        ASSERT_NE(built, nullptr);
        for (const Case &c : cases) {
            // Made anew for each case, so an error left by one version pair cannot count against
            // the next.
            Recording rec;
            SOMClass *cls = f.newClass(c.major, c.minor);
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(c.major) + "." +
                         std::to_string(c.minor));
            if (c.ok) {
                EXPECT_EQ(cls, built);
                EXPECT_TRUE(gErrors.empty());
                EXPECT_EQ(gOutput, "");
            } else {
                EXPECT_EQ(cls, nullptr);
                // Comparing the whole vector also proves that the error was raised exactly once.
                EXPECT_EQ(gErrors, std::vector<int>{20079});
                EXPECT_EQ(gOutput, std::string(f.name) + ": Error, bad version numbers.\n");
            }
        }
    }
}

TEST(ShellClasses, ParentsMetaclassesAndVersions) {
    // Has to come before the table: building the desktop class brings its ancestors and their
    // metaclasses into being, and the table copies the classObject pointers as they stand at that
    // moment.
    ASSERT_NE(WPDesktopNewClass(1, 2), nullptr);
    struct Case {
        SOMClass *cls, *parent, *metaclass;
    };
    // WPDesktop is expected to share M_WPFolder with its parent rather than have a metaclass of
    // its own.
    const Case cases[] = {
        {WPObjectClassData.classObject, SOMObjectClassData.classObject, M_WPObjectClassData.classObject},
        {WPFolderClassData.classObject, WPObjectClassData.classObject, M_WPFolderClassData.classObject},
        {WPDesktopClassData.classObject, WPFolderClassData.classObject, M_WPFolderClassData.classObject},
        {M_WPFolderClassData.classObject, M_WPObjectClassData.classObject, SOMClassClassData.classObject},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.cls, nullptr);
        EXPECT_EQ(SOM_RESOLVE(SOMClass, somGetParent, c.cls)(c.cls), c.parent);
        EXPECT_EQ(SOM_GetClass(c.cls), c.metaclass);
        LONG major = 0, minor = 0;
        SOM_RESOLVE(SOMClass, somGetVersionNumbers, c.cls)(c.cls, &major, &minor);
        EXPECT_EQ(major, 1);
        EXPECT_EQ(minor, 2);
    }
    /* Every method has its own token. */
    const somMToken *first = &WPObjectClassData.wpInitData;
    // The walk treats the token fields as an array, so it relies on wpInitData being the first,
    // wpQueryHandle the last and nothing but tokens lying between. A token declared after
    // wpQueryHandle would go unchecked.
    const somMToken *last = &WPObjectClassData.wpQueryHandle;
    std::map<somMToken, int> seen;
    // The post-increment yields the count before this visit: 0 for a new token, 1 for a repeated
    // one, which fails.
    for (const somMToken *t = first; t <= last; ++t) EXPECT_EQ(seen[*t]++, 0);
    EXPECT_EQ(seen.count(nullptr), 0u);
}

TEST(ShellClasses, ClassMethods) {
    ASSERT_NE(WPDesktopNewClass(1, 2), nullptr);
    struct Case {
        SOMClass   *cls;
        const char *title;
        ULONG       defaultView;
    };
    const Case cases[] = {{WPObjectClassData.classObject, "Object", OPEN_SETTINGS},
                          {WPFolderClassData.classObject, "Folder", OPEN_CONTENTS},
                          {WPDesktopClassData.classObject, "Desktop", OPEN_CONTENTS}};
    for (const Case &c : cases) {
        EXPECT_STREQ(SOM_RESOLVE(M_WPObject, wpclsQueryTitle, c.cls)(c.cls), c.title);
        EXPECT_EQ(SOM_RESOLVE(M_WPObject, wpclsQueryDefaultView, c.cls)(c.cls), c.defaultView);
    }
    SOMClass *folder = WPFolderClassData.classObject;
    EXPECT_EQ(SOM_RESOLVE(M_WPObject, wpclsQueryStyle, folder)(folder), 0u);
    SOMClass *desktop = WPDesktopClassData.classObject;
    // Only the one bit is tested, so the desktop class may carry other style bits too.
    EXPECT_NE(SOM_RESOLVE(M_WPObject, wpclsQueryStyle, desktop)(desktop) & OBJSTYLE_NODELETE, 0u);

    /* Size query, too small, and the part up to resid filled. */
    auto iconData = SOM_RESOLVE(M_WPObject, wpclsQueryIconData, folder);
    // The offset of cbIconData equals the size of all the fields ahead of it, which is the size
    // the method reports and the least it accepts in cb.
    const ULONG filled = offsetof(ICONINFO, cbIconData);
    EXPECT_EQ(iconData(folder, nullptr), filled);
    ICONINFO info{};
    // One byte short: the call must return 0 and write nothing, which the marker 77 in fFormat
    // shows.
    info.cb = filled - 1;
    info.fFormat = 77;
    EXPECT_EQ(iconData(folder, &info), 0u);
    EXPECT_EQ(info.fFormat, 77u);
    info.cb = sizeof info;
    // A marker just past the filled part. It must survive even though cb now covers the whole
    // structure.
    info.cbIconData = 5;
    EXPECT_EQ(iconData(folder, &info), filled);
    EXPECT_EQ(info.fFormat, static_cast<ULONG>(ICON_CLEAR));
    EXPECT_EQ(info.cbIconData, 5u);
}

/* Dispatch by name reaches the shell's methods through their apply stubs,
** and a redispatch stub comes back through dispatch to the procedure. */
TEST_F(ShellTest, DispatchByNameAndStubs) {
    WPObject *obj = make("WPFolder");
    SOMClass *cls = SOM_GetClass(obj);
    somId setStyleId = somIdFromString("wpSetStyle");
    somId descriptor = SOM_RESOLVE(SOMClass, somGetMethodDescriptor, cls)(cls, setStyleId);
    // The style travels as a variadic argument that the descriptor describes, and the method's
    // BOOL comes back as the dispatch result.
    EXPECT_EQ(SOMObjectCClassData.somDispatchL(obj, setStyleId, descriptor, 0x123u), TRUE);
    EXPECT_EQ(styleOf(obj), 0x123u);

    // The stub is cast to the method's own procedure type, so it is called just like the method
    // and should read back the 0x123 set above.
    auto *rd = reinterpret_cast<somTD_WPObject_wpQueryStyle *>(
        SOM_RESOLVE(SOMClass, somGetRdStub, cls)(cls, somIdFromString("wpQueryStyle")));
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(rd(obj), 0x123u);
    /* A pointer does not travel as a 32-bit result. */
    EXPECT_EQ(SOM_RESOLVE(SOMClass, somGetApplyStub, cls)(cls, somIdFromString("wpQueryTitle")), nullptr);
}

TEST_F(ShellTest, DesktopAtStart) {
    WPFolder *desktop = shell.desktop();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(shell.byObjectId("<WP_DESKTOP>"), desktop);
    // Object ids are looked up without regard to case.
    EXPECT_EQ(shell.byObjectId("<wp_desktop>"), desktop);
    EXPECT_EQ(SOM_GetClass(desktop), WPDesktopClassData.classObject);
    EXPECT_EQ(titleOf(desktop), "Desktop");
    EXPECT_EQ(folderOf(desktop), nullptr);
    EXPECT_TRUE(styleOf(desktop) & OBJSTYLE_NODELETE);
    EXPECT_FALSE(shell.remove(desktop));
}

/* The class library's overrides are where the shell's calls land. */
TEST_F(ShellTest, OverridesReachedFromTheShell) {
    Vault *v = make("Vault", "TITLE=Cellar");
    ASSERT_NE(v, nullptr);
    VaultData *d = vaultData(v);
    EXPECT_EQ(titleOf(v), "Cellar");
    // Already 1 before any rename, because the TITLE keyword in the setup string goes through the
    // overridden wpSetTitle; the rename below makes it 2.
    EXPECT_EQ(d->titlesSet, 1u);

    EXPECT_NE(shell.open(v), NULLHANDLE);
    EXPECT_EQ(d->opens, 1u);
    EXPECT_TRUE(shell.rename(v, "Attic"));
    EXPECT_EQ(d->titlesSet, 2u);
    EXPECT_TRUE(shell.saveNow(v));
    EXPECT_EQ(d->saves, 1u);

    /* The new method, by token and by name through its apply stub. */
    EXPECT_EQ(Vault_Knock(v, 2), 2u);
    somId knock = somIdFromString("Knock");
    SOMClass *cls = SOM_GetClass(v);
    // Knock returns a running total: 2 from the call by token, then 3 more by name give 5.
    EXPECT_EQ(SOMObjectCClassData.somDispatchL(
                  v, knock, SOM_RESOLVE(SOMClass, somGetMethodDescriptor, cls)(cls, knock), 3u),
              5u);
    EXPECT_STREQ(SOM_RESOLVE(M_WPObject, wpclsQueryTitle, cls)(cls), "Vault");
}

TEST(ShellRegistration, ClassInitOnceAndUnInitAtShutdown) {
    SOMClass *vault = VaultNewClass(1, 1);
    // The counters last for the whole process and other tests move them too, so only the
    // differences from these values are compared.
    int inits = vaultClassInits, unInits = vaultClassUnInits;
    {
        // The inner block ends the shell's life through its destructor, which is what must bring
        // about the class tear-down counted after it.
        wps::Shell shell;
        ASSERT_TRUE(shell.start());
        EXPECT_EQ(shell.registerClass(vault), vault);
        // Registering again returns the class but must not run its set-up a second time.
        EXPECT_EQ(shell.registerClass(vault), vault);
        EXPECT_EQ(vaultClassInits, inits + 1);
        EXPECT_EQ(shell.findClass("Vault"), vault);
        /* Not a class of objects of the shell. */
        EXPECT_EQ(shell.registerClass(SOMClassClassData.classObject), nullptr);
        wps::Shell second;
        // A second shell cannot start while the first is running.
        EXPECT_FALSE(second.start());
    }
    EXPECT_EQ(vaultClassUnInits, unInits + 1);
}

/* Class libraries come from modules by name; this loader serves them from
** this process. */
class TestModules : public wps::ModuleLoader {
public:
    HMODULE load(std::string_view name, std::string &why) override {
        // Any nonzero handle would do, as long as procAddress knows it; 0 reports failure, with
        // the reason in why.
        if (name == "vaultlib") return 7;
        why = "no such module";
        return 0;
    }
    PFN procAddress(HMODULE hmod, std::string_view proc) override {
        // Noted before the answer is chosen, so requests that fail are recorded as well.
        asked.emplace_back(proc);
        if (hmod == 7 && proc == "VaultNewClass") return reinterpret_cast<PFN>(&VaultNewClass);
        return nullptr;
    }
    std::vector<std::string> asked;
};

TEST(ShellRegistration, LoadClassFromModule) {
    // Declared ahead of the shell and so destroyed after it, since the configuration holds only a
    // pointer to the loader.
    TestModules modules;
    wps::ShellConfig config;
    config.modules = &modules;
    wps::Shell shell;
    ASSERT_TRUE(shell.start(config));
    int inits = vaultClassInits;
    EXPECT_EQ(shell.loadClass("Vault", "nosuchlib"), nullptr);
    // The module loads, but it has no OtherNewClass, the name formed from the class name plus
    // "NewClass".
    EXPECT_EQ(shell.loadClass("Other", "vaultlib"), nullptr);
    SOMClass *cls = shell.loadClass("Vault", "vaultlib");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, VaultClassData.classObject);
    // Loading also registers the class, so its set-up has run and create works below without a
    // call to registerClass.
    EXPECT_EQ(vaultClassInits, inits + 1);
    // The attempt with "nosuchlib" leaves no entry, because without a module no procedure is asked
    // for.
    EXPECT_EQ(modules.asked, (std::vector<std::string>{"OtherNewClass", "VaultNewClass"}));
    EXPECT_NE(shell.create("Vault"), nullptr);
}

} // namespace
