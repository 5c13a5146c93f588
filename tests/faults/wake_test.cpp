/*
** wake_test.cpp: a start on a home of Kivro folders writes nothing back.
** Each folder's wpInitData asks for a save, also when the folder is woken;
** its saved values replace the initial ones at once, so such a save would
** only write back what the home holds, for every folder at every start.
** A change made after the start is still saved.
*/
#include <string>
#include <vector>

#include "faults_fix.h"
#include "wpshell.h"

namespace {

using namespace faults;

TEST(WakeSaves, AStartOnKivroFoldersWritesNothingBack) {
    HomeDir dir;
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    std::vector<ULONG> handles;
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        ASSERT_NE(run.shell.loadClass("Kivro", "kivro"), nullptr);
        for (int i = 0; i < 50; ++i) handles.push_back(handleOf(run.shell.create("Kivro", "TITLE=Box " + std::to_string(i))));
        lock(run.shell.byHandle(handles[7]));
    }
    HomeRun run(dir.path());
    ASSERT_TRUE(run.started()) << run.allMessages();
    EXPECT_EQ(run.shell.pendingSaves(), 0u);
    EXPECT_EQ(run.shell.endOfEvent(), 0u);
    WPObject *locked = run.shell.byHandle(handles[7]);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(info(locked).fLocked, 1u);
    EXPECT_TRUE(unlock(locked));   /* saved at once */
    EXPECT_TRUE(run.shell.rename(run.shell.byHandle(handles[8]), "Renamed"));
    EXPECT_EQ(run.shell.endOfEvent(), 1u);
    EXPECT_EQ(storedLong(*run.stored(handles[7]), "Kivro", kKeyLocked), 0u);
    EXPECT_EQ(run.stored(handles[8])->title, "Renamed");
}

} // namespace
