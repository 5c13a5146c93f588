/*
** home_faults_test.cpp: a home that cannot take a save.  On a full disk
** (the file size limit of a child process) every save of Kivro folders is
** refused with a message that names the file and the cause, the home keeps
** each folder as it was last saved (locked folders stay locked, passwords
** stay as they were), and once there is room the changes are written.  A
** home in a directory that cannot be written opens for looking: a new
** object is refused with the cause, and none of its objects is lost.
*/
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../otheruser.h"
#include "faults_fix.h"
#include "wpshell.h"

namespace {

using namespace faults;
using testhome::inChild;

bool has(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

/* Four folders: two locked, one with "Always locked", all saved. */
std::vector<ULONG> makeFolders(const std::filesystem::path &dir) {
    std::vector<ULONG> handles;
    HomeRun run(dir);
    if (!run.started() || run.shell.loadClass("Kivro", "kivro") == nullptr) return handles;
    for (int i = 0; i < 4; ++i) {
        WPObject *f = run.shell.create("Kivro", "TITLE=Box " + std::to_string(i) + (i == 3 ? ";CLOSELOCK=YES" : ""));
        if (f == nullptr) return {};
        if (i < 2) lock(f);
        handles.push_back(handleOf(f));
    }
    run.shell.endOfEvent();
    return handles;
}

TEST(HomeFaults, FullDiskRefusesSavesAndKeepsKivroFoldersAsLastSaved) {
    HomeDir dir;
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    std::vector<ULONG> handles = makeFolders(dir.path());
    ASSERT_EQ(handles.size(), 4u);
    std::vector<store::ObjectRecord> before;
    {
        HomeRun look(dir.path());
        ASSERT_TRUE(look.started()) << look.allMessages();
        for (ULONG h : handles) before.push_back(*look.stored(h));
    }

    /* No file of the home may grow at all: every save fails. */
    int rc = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        rlimit none{0, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return 11;
        WPObject *locked = run.shell.byHandle(handles[0]);
        WPObject *open = run.shell.byHandle(handles[2]);
        if (locked == nullptr || open == nullptr) return 12;
        EXPECT_TRUE(unlock(locked));   /* an immediate save */
        EXPECT_TRUE(run.shell.setup(open, "PASSWORD=another;CLOSELOCK=YES"));
        EXPECT_TRUE(lock(open));
        run.shell.endOfEvent();
        std::string messages = run.allMessages();
        EXPECT_TRUE(has(messages, "objects.db")) << messages;
        /* The limit stands for a full disk; the system says which it is. */
        EXPECT_TRUE(has(messages, "the disk is full") || has(messages, "the file may grow no further")) << messages;
        EXPECT_GE(run.home().unsavedCount(), 2u);
        return ::testing::Test::HasFailure() ? 1 : 0;
        /* The shutdown tries once more and fails again. */
    });
    ASSERT_EQ(rc, 0);
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        for (size_t i = 0; i < handles.size(); ++i) EXPECT_EQ(*run.stored(handles[i]), before[i]) << i;
        WPObject *f = run.shell.byHandle(handles[0]);
        EXPECT_EQ(info(f).fLocked, 1u);
        EXPECT_EQ(titleOf(f), "Box 0\n<Private>");
        EXPECT_EQ(info(run.shell.byHandle(handles[2])).fLocked, 0u);
    }

    /* Room again within the same run: what was refused is written. */
    rc = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        HomeRun run(dir.path());
        if (!run.started()) return 10;
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        rlimit none{0, limit.rlim_max};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return 11;
        EXPECT_TRUE(unlock(run.shell.byHandle(handles[1])));
        EXPECT_GE(run.home().unsavedCount(), 1u);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        run.shell.rename(run.shell.byHandle(handles[3]), "Box three");
        run.shell.endOfEvent();
        EXPECT_EQ(run.home().unsavedCount(), 0u);
        EXPECT_TRUE(has(run.allMessages(), "saves again")) << run.allMessages();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(rc, 0);
    HomeRun run(dir.path());
    ASSERT_TRUE(run.started()) << run.allMessages();
    EXPECT_EQ(info(run.shell.byHandle(handles[1])).fLocked, 0u);
    EXPECT_EQ(titleOf(run.shell.byHandle(handles[1])), "Box 1");
    EXPECT_EQ(titleOf(run.shell.byHandle(handles[3])), "Box three");
    EXPECT_EQ(info(run.shell.byHandle(handles[3])).fCloseLock, 1u);
}

TEST(HomeFaults, ReadOnlyHomeOpensForLookingAndLosesNoObject) {
    HomeDir dir;
    testfs::TempDir scratch;
    int rc = inChild([&] {
        if (!testfs::becomeOtherUser(scratch.path(), {dir.path()})) return 10;
        std::vector<ULONG> handles;
        {
            HomeRun run(dir.path());
            if (!run.started()) return 11;
            for (const char *title : {"Letters", "Bills", "Photos"})
                handles.push_back(handleOf(run.shell.create("WPFolder", std::string("TITLE=") + title)));
        }
        auto looks = [&](const char *cause) {
            HomeRun run(dir.path());
            EXPECT_TRUE(run.started()) << run.allMessages();
            if (!run.started()) return;
            EXPECT_EQ(titleOf(run.shell.byHandle(handles[0])), "Letters");
            EXPECT_EQ(titleOf(run.shell.byHandle(handles[2])), "Photos");
            EXPECT_EQ(run.shell.create("WPFolder", "TITLE=More"), nullptr);
            std::string messages = run.allMessages();
            EXPECT_TRUE(has(messages, "no object was created")) << messages;
            EXPECT_TRUE(has(messages, cause)) << messages;
        };
        ::chmod(dir.path().c_str(), 0500);
        looks("not writable");
        ::chmod(dir.path().c_str(), 0700);
        ::chmod(dir.objectsFile().c_str(), 0400);
        looks("read-only");
        ::chmod(dir.objectsFile().c_str(), 0600);
        HomeRun run(dir.path());
        EXPECT_TRUE(run.started()) << run.allMessages();
        if (!run.started()) return 12;
        EXPECT_EQ(run.shell.objectCount(), 4u);
        EXPECT_EQ(titleOf(run.shell.byHandle(handles[1])), "Bills");
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
