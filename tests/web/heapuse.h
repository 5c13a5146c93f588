// heapuse.h: the bytes the process has taken from its allocator and not
// given back, for tests that bound what a server keeps.  The sanitizers
// bring their own allocator and say it themselves.
#ifndef TESTS_WEB_HEAPUSE_H
#define TESTS_WEB_HEAPUSE_H

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
/* The sanitizer runtime's own interface; its header is not always installed. */
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

namespace testmem {

inline size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

} // namespace testmem

#endif /* TESTS_WEB_HEAPUSE_H */
