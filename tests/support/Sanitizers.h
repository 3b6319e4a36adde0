#pragma once

// ThreadSanitizer cannot follow a process started from a test that runs threads (the virtual
// reader's): Qt starts it with vfork, the child's fork bookkeeping lands in the test's memory,
// and the test dies at its next new thread. Under it, a test that starts programs skips.
#if defined(__SANITIZE_THREAD__)
#define QK4710_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QK4710_UNDER_TSAN 1
#endif
#endif

#ifdef QK4710_UNDER_TSAN
#define QK_SKIP_PROCESSES_UNDER_TSAN()                                                             \
    QSKIP("starts a program: ThreadSanitizer cannot follow it from a test with threads")
#else
#define QK_SKIP_PROCESSES_UNDER_TSAN() (void)0
#endif
