/*
** ownedmutex.h: a mutex that knows which thread holds it, so that code that
** must run with it held can assert so (heldHere) instead of saying it in a
** comment.  Locks like the mutex it wraps (plain or recursive) and works
** with std::lock_guard and std::unique_lock; the owner is kept with relaxed
** atomics, so asking from a thread that does not hold it is no race.
*/
#ifndef BASE_OWNEDMUTEX_H
#define BASE_OWNEDMUTEX_H

#include <atomic>
#include <cassert>
#include <mutex>
#include <thread>

namespace base {

template <class Mutex>
class Owned {
public:
    Owned() = default;
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;

    void lock() {
        mutex_.lock();
        taken();
    }
    bool try_lock() {
        if (!mutex_.try_lock()) return false;
        taken();
        return true;
    }
    void unlock() {
        assert(heldHere() && depth_ > 0);
        if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }

    /* True on the thread that holds it, and only there. */
    bool heldHere() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    void taken() {
        if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    Mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0; /* under mutex_ */
};

using OwnedMutex = Owned<std::mutex>;
using OwnedRecursiveMutex = Owned<std::recursive_mutex>;

} // namespace base

#endif /* BASE_OWNEDMUTEX_H */
