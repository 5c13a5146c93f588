// ownedmutex_test.cpp: the mutex that knows its holder, which the asserts
// of "the lock is held" rest on: held only on the thread that holds it, at
// every depth of a recursive one, and not once it is let go.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "base/ownedmutex.h"

namespace {

template <class M>
bool heldElsewhere(const M &mutex) {
    std::atomic<bool> held{true};
    std::thread([&] { held = mutex.heldHere(); }).join();
    return held;
}

TEST(OwnedMutex, HeldOnlyOnTheThreadThatHoldsIt) {
    base::OwnedMutex mutex;
    EXPECT_FALSE(mutex.heldHere());
    {
        std::lock_guard guard(mutex);
        EXPECT_TRUE(mutex.heldHere());
        EXPECT_FALSE(heldElsewhere(mutex));
    }
    EXPECT_FALSE(mutex.heldHere());
    std::thread([&] {
        std::unique_lock lock(mutex, std::try_to_lock);
        ASSERT_TRUE(lock.owns_lock());
        EXPECT_TRUE(mutex.heldHere());
    }).join();
    EXPECT_FALSE(mutex.heldHere());
}

TEST(OwnedMutex, RecursiveOneIsHeldUntilItsLastUnlock) {
    base::OwnedRecursiveMutex mutex;
    mutex.lock();
    mutex.lock();
    mutex.unlock();
    EXPECT_TRUE(mutex.heldHere());
    EXPECT_FALSE(heldElsewhere(mutex));
    mutex.unlock();
    EXPECT_FALSE(mutex.heldHere());
}

} // namespace
