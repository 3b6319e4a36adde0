#pragma once

#include <QtGlobal>

#include <ctime>

// Processor time (user and system, every thread, those ended included) from the kernel's
// process clocks, to the nanosecond: the same measure for this process and for a child.
namespace CpuClock {

inline double seconds(clockid_t clock)
{
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0)
        return -1;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline double own()
{
    return seconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The calling thread's alone.
inline double thread()
{
    return seconds(CLOCK_THREAD_CPUTIME_ID);
}

inline double of(qint64 pid)
{
    clockid_t clock{};
    if (clock_getcpuclockid(pid_t(pid), &clock) != 0)
        return -1;
    return seconds(clock);
}

} // namespace CpuClock
