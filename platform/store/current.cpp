/*
** current.cpp: the current home and the in-memory profiles behind it.
*/
#include "store/current.h"

#include <cassert>
#include <mutex>
#include <optional>

namespace store {

namespace {

struct Current {
    std::shared_mutex mutex;
    HomeDatabase *home = nullptr;
    std::optional<HomeDatabase> memory; /* made on first use */
};

Current &current()
{
    static Current c;
    return c;
}

void resetMemory(Current &c, [[maybe_unused]] const std::unique_lock<std::shared_mutex> &exclusive)
{
    assert(exclusive.owns_lock() && exclusive.mutex() == &c.mutex);
    c.memory.reset();
    if (auto made = HomeDatabase::openInMemory())
        c.memory.emplace(std::move(*made));
}

} // namespace

void setCurrentHome(HomeDatabase *home)
{
    Current &c = current();
    std::unique_lock lock(c.mutex);
    c.home = home;
}

void useMemoryProfiles()
{
    Current &c = current();
    std::unique_lock lock(c.mutex);
    c.home = nullptr;
    resetMemory(c, lock);
}

CurrentProfiles::CurrentProfiles()
{
    Current &c = current();
    for (;;) {
        lock_ = std::shared_lock(c.mutex);
        if (c.home != nullptr) {
            profiles_ = &c.home->profiles();
            return;
        }
        if (c.memory) {
            profiles_ = &c.memory->profiles();
            return;
        }
        /* First use without a home: make the memory profiles once. */
        lock_.unlock();
        {
            std::unique_lock exclusive(c.mutex);
            if (!c.memory && c.home == nullptr)
                resetMemory(c, exclusive);
            if (!c.memory && c.home == nullptr)
                return; /* could not be made; profiles_ stays null */
        }
    }
}

} // namespace store
