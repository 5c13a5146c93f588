// What survives other processes and failures: two processes saving into one
// home, a saver killed at a random moment, and a disk that fills up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <random>

#include "test_home.h"

namespace {

namespace fs = std::filesystem;
using store::ObjectHandle;
using store::ObjectRecord;
using testhome::TempDir;

// Large enough that one save spans several pages of the file.
ObjectRecord bulky(ObjectHandle handle, std::uint32_t generation)
{
    ObjectRecord o = testhome::sampleObject(handle, generation, 12);
    o.state.setText("Pad", 1, std::string(6000, char('a' + generation % 26)) + std::to_string(generation));
    return o;
}

bool readAll(int fd, void *buf, std::size_t n)
{
    auto *p = static_cast<char *>(buf);
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got <= 0)
            return false;
        p += got;
        n -= std::size_t(got);
    }
    return true;
}

TEST(Durability, TwoProcessesSavingIntoOneHomeLoseNothing)
{
    TempDir tmp; // the two processes also race to make the home
    constexpr int kEach = 150;
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char go;
            (void)::read(gate[0], &go, 1); // both start together
            auto home = store::HomeDatabase::open(tmp.path());
            if (!home)
                ::_exit(1);
            for (int i = 0; i < kEach; ++i) {
                ObjectRecord o = bulky(0, std::uint32_t(c + 1));
                auto h = home->objects().createObject(o);
                if (!h || !home->objects().saveObject(bulky(*h, std::uint32_t(c + 1))))
                    ::_exit(2);
                std::string key = std::to_string(c) + "-" + std::to_string(i);
                if (!home->profiles().write(store::Profile::User, "Race", key,
                                            {reinterpret_cast<const std::uint8_t *>(key.data()), key.size()}))
                    ::_exit(3);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    store::HomeDatabase home = testhome::openHome(tmp.path());
    auto all = home.objects().loadObjects();
    ASSERT_TRUE(all) << all.message();
    ASSERT_EQ(all->size(), std::size_t(2 * kEach));
    for (const ObjectRecord &o : *all)
        EXPECT_EQ(o, bulky(o.handle, o.style));
    auto keys = home.profiles().keys(store::Profile::User, "Race");
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), std::size_t(2 * kEach));
}

// The child saves every object again and again, one transaction per object
// and, every other round, all in one batch; after each round it reports the
// round.  Killed at a random moment, it must leave each object whole and at
// least as new as the last round it reported.
TEST(Durability, SaverKilledAtAnyMomentLeavesEveryObjectWhole)
{
    TempDir tmp;
    constexpr ObjectHandle kObjects = 30;
    std::mt19937 rng(20240607);
    std::uint32_t generation = 0;
    for (int round = 0; round < 8; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            auto home = store::HomeDatabase::open(tmp.path());
            if (!home)
                ::_exit(1);
            for (std::uint32_t gen = generation + 1;; ++gen) {
                if (gen % 2 == 1) {
                    for (ObjectHandle h = 1; h <= kObjects; ++h)
                        if (!home->objects().saveObject(bulky(h, gen)))
                            ::_exit(2);
                } else {
                    std::vector<ObjectRecord> batch;
                    for (ObjectHandle h = 1; h <= kObjects; ++h)
                        batch.push_back(bulky(h, gen));
                    if (!home->objects().saveObjects(batch))
                        ::_exit(3);
                }
                if (::write(fds[1], &gen, sizeof(gen)) != sizeof(gen))
                    ::_exit(4);
            }
        }
        ::close(fds[1]);
        std::uint32_t reported = 0, gen = 0;
        while (reported < generation + 2 && readAll(fds[0], &gen, sizeof(gen)))
            reported = gen;
        ::usleep(useconds_t(rng() % 30000));   // not a wait: where in a save the kill lands
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped on its own: " << status;
        while (readAll(fds[0], &gen, sizeof(gen)))
            reported = gen;
        ::close(fds[0]);

        store::HomeDatabase home = testhome::openHome(tmp.path());
        auto all = home.objects().loadObjects();
        ASSERT_TRUE(all) << all.message();
        ASSERT_EQ(all->size(), std::size_t(kObjects));
        for (const ObjectRecord &o : *all) {
            EXPECT_EQ(o, bulky(o.handle, o.style)) << "object " << o.handle << " is not whole";
            EXPECT_GE(o.style, reported) << "object " << o.handle << " lost a reported save";
            generation = std::max(generation, o.style);
        }
    }
}

// Writes that fail for want of space report it and leave what was saved.
TEST(Durability, FullDiskFailsTheSaveAndKeepsEarlierSaves)
{
    TempDir tmp;
    {
        store::HomeDatabase home = testhome::openHome(tmp.path());
        ASSERT_TRUE(home.objects().saveObject(bulky(1, 1)));
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int rc = testhome::inChild([&]() -> int {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        auto home = store::HomeDatabase::open(tmp.path());
        if (!home)
            return 1;
        // Files may grow only so far from here on.
        rlimit limit{1 << 20, 1 << 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        for (std::uint32_t gen = 2; gen < 10000; ++gen) {
            std::vector<ObjectRecord> both{bulky(1, gen), bulky(gen, gen)};
            base::Status s = home->objects().saveObjects(both);
            if (!s)
                return s.message().find("objects.db") != std::string::npos ? 0 : 3;
            if (::write(fds[1], &gen, sizeof(gen)) != sizeof(gen))
                return 4;
        }
        return 5; // the limit never bit
    });
    ::close(fds[1]);
    std::uint32_t last = 1, gen = 0;
    while (readAll(fds[0], &gen, sizeof(gen)))
        last = gen;
    ::close(fds[0]);
    ASSERT_EQ(rc, 0);
    ASSERT_GT(last, 2u);

    store::HomeDatabase home = testhome::openHome(tmp.path());
    auto all = home.objects().loadObjects();
    ASSERT_TRUE(all) << all.message();
    ASSERT_EQ(all->size(), std::size_t(last)); // object 1 and one per saved round
    for (const ObjectRecord &o : *all)
        EXPECT_EQ(o, bulky(o.handle, o.handle == 1 ? last : o.handle));
}

} // namespace
