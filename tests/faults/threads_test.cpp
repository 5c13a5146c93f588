/*
** threads_test.cpp: Kivro folders under load.  Eight threads create,
** lock, unlock, rename and save folders of the real Kivro module on one
** shell and one home at once.  Every change reaches the home, and the next
** start wakes each folder as it was left; the default password's verifier
** is made once for all of them, so every folder holds the same text.
*/
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "faults_fix.h"
#include "wpshell.h"

namespace {

using namespace faults;

constexpr int kThreads = 8;
constexpr int kFoldersEach = 24;

/* What a folder must be once its thread is done. */
struct Expected {
    std::string title;
    bool locked = false;
    bool closeLock = false;
};

/* Folder i of a thread: made, given "Always locked" when i % 3 == 0, locked,
** unlocked again when i is even and then renamed, and saved at once. */
Expected work(wps::Shell &shell, int thread, int i, ULONG &handle, std::string &why) {
    std::string name = "T" + std::to_string(thread) + "-" + std::to_string(i);
    Expected e{name, false, i % 3 == 0};
    WPObject *f = shell.create("Kivro", "TITLE=" + name + (e.closeLock ? ";CLOSELOCK=YES" : ""));
    if (f == nullptr) {
        why = name + " was not made";
        return e;
    }
    handle = handleOf(f);
    if (!lock(f)) why = name + " did not lock";
    e.locked = true;
    if (i % 2 == 0) {
        if (!unlock(f)) why = name + " did not unlock";
        e.locked = false;
        e.title = "Renamed " + name;
        if (!shell.rename(f, e.title)) why = name + " was not renamed";
    }
    if (!shell.saveNow(f)) why = name + " was not saved";
    return e;
}

void expectFolder(WPObject *f, const Expected &e, const std::string &verifier) {
    ASSERT_NE(f, nullptr) << e.title;
    Info i = info(f);
    EXPECT_EQ(titleOf(f), e.locked ? e.title + "\n<Private>" : e.title);
    EXPECT_EQ(i.fLocked, e.locked ? 1u : 0u) << e.title;
    EXPECT_EQ(i.fCloseLock, e.closeLock ? 1u : 0u) << e.title;
    EXPECT_EQ((styleOf(f) & kLockStyle) == kLockStyle, e.locked) << e.title;
    EXPECT_EQ(std::string(i.szPassword), verifier) << e.title;
}

TEST(KivroThreads, EightThreadsCreateLockUnlockAndSaveLosingNothing) {
    HomeDir dir;
    ASSERT_TRUE(WinRegisterObjectClass("Kivro", "kivro"));
    std::map<ULONG, Expected> expected;
    std::string verifier;
    {
        HomeRun run(dir.path());
        ASSERT_TRUE(run.started()) << run.allMessages();
        ASSERT_NE(run.shell.loadClass("Kivro", "kivro"), nullptr);
        ASSERT_NE(kivroRecord(), nullptr);

        std::mutex lock;
        std::vector<std::string> problems;
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                /* All start together, so that the first folders race for
                ** the default password's verifier. */
                ready.fetch_add(1);
                while (ready.load() < kThreads) std::this_thread::yield();
                for (int i = 0; i < kFoldersEach; ++i) {
                    ULONG handle = 0;
                    std::string why;
                    Expected e = work(run.shell, t, i, handle, why);
                    std::lock_guard guard(lock);
                    if (!why.empty()) problems.push_back(why);
                    if (handle != 0 && !expected.emplace(handle, e).second)
                        problems.push_back("handle " + std::to_string(handle) + " handed out twice");
                }
            });
        }
        for (std::thread &th : threads) th.join();
        ASSERT_TRUE(problems.empty()) << problems.front();
        ASSERT_EQ(expected.size(), size_t(kThreads * kFoldersEach));
        run.shell.endOfEvent();

        verifier = info(run.shell.byHandle(expected.begin()->first)).szPassword;
        ASSERT_TRUE(isVerifierText(verifier)) << verifier;
        for (const auto &[handle, e] : expected) expectFolder(run.shell.byHandle(handle), e, verifier);

        /* The home has every folder's last state already, before shutdown
        ** writes anything more. */
        for (const auto &[handle, e] : expected) {
            auto record = run.stored(handle);
            ASSERT_TRUE(record) << e.title;
            EXPECT_EQ(record->title, e.locked ? e.title + "\n<Private>" : e.title);
            EXPECT_EQ(storedLong(*record, "Kivro", kKeyLocked), e.locked ? 1u : 0u) << e.title;
            EXPECT_EQ(storedLong(*record, "Kivro", kKeyCloseLock), e.closeLock ? 1u : 0u) << e.title;
            EXPECT_EQ(storedText(*record, "Kivro", kKeyPassword), verifier) << e.title;
        }
        EXPECT_EQ(run.home().unsavedCount(), 0u);
    }

    HomeRun again(dir.path());
    ASSERT_TRUE(again.started()) << again.allMessages();
    EXPECT_EQ(again.shell.contents(again.shell.desktop()).size(), expected.size());
    for (const auto &[handle, e] : expected) expectFolder(again.shell.byHandle(handle), e, verifier);
}

} // namespace
