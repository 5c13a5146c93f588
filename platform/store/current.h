/*
** current.h: the process-wide home that the profile functions of prf.h use.
**
** The shell host sets it after opening its home and clears it before closing
** the home.  While none is set, the profile functions work on profiles in
** memory, so that any part of the platform can use them without a home.
*/
#ifndef STORE_CURRENT_H
#define STORE_CURRENT_H

#include <shared_mutex>

#include "store/homedb.h"

namespace store {

/* Not owned; the HomeDatabase must stay where it is while it is current.  Waits until no profile call is using the previous home, so
** the caller may close that home as soon as this returns. */
void setCurrentHome(HomeDatabase *home);
/* Clears the current home and starts the in-memory profiles afresh. */
void useMemoryProfiles();

/* Holds the current profiles for the length of one profile call. */
class CurrentProfiles {
public:
    CurrentProfiles();
    /* Null only when not even the in-memory profiles could be made. */
    Profiles *get() const noexcept { return profiles_; }

private:
    std::shared_lock<std::shared_mutex> lock_;
    Profiles *profiles_ = nullptr;
};

} // namespace store

#endif /* STORE_CURRENT_H */
