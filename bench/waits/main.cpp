// CPU use and overshoot of the two waits: 100 x Delay(10) and a WaitReply(..., 800) that times
// out on an open port whose peer stays silent. The reference is the classic busy poll, which
// keeps one core at 100 %.
#include "BenchPorts.h"
#include "VirtualReader.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

// User and system time of the whole process, its threads included, counted since it started. Only
// the difference between two calls is of use.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures
{
    double cpuPercent;
    double medianOvershootMs;
    double worstOvershootMs;
};

// Times each call of wait on its own for the overshoot, and the whole loop for processor use.
// rounds must be at least 1, as the results are read from the sorted list: with 100 rounds the
// median is entry 50, the upper of the two middle ones, and with 3 it is entry 1.
Figures measure(int rounds, int requestedMs, const std::function<void()> &wait)
{
    std::vector<double> overshoot;
    QElapsedTimer wall;
    wall.start();
    // Read after the wall clock starts, and read again before that clock is, so the processor time
    // falls within the wall time it is divided by.
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer one;
        one.start();
        wait();
        // A wait of 10.25 ms for 10 requested gives 0.25; a negative figure means that the wait
        // returned early.
        overshoot.push_back(double(one.nsecsElapsed()) / 1e6 - requestedMs);
    }
    const double cpu = cpuSeconds() - cpu0;
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    std::sort(overshoot.begin(), overshoot.end());
    return {100.0 * cpu / seconds, overshoot[overshoot.size() / 2], overshoot.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes before any port object exists, so the environment is settled by the time a COM number
    // could be looked up.
    mapComPortsAway();
    QCoreApplication app(argc, argv);

    const Figures delay = measure(100, 10, [] { Module1::Delay(10); });
    std::printf("Delay(10) x100:        cpu %.2f %% of a core, overshoot median %.3f ms, "
                "worst %.3f ms\n",
                delay.cpuPercent, delay.medianOvershootMs, delay.worstOvershootMs);

    VirtualReader reader;
    // An answer would end WaitReply before its 800 ms and spoil the overshoot.
    reader.setBehaviour(VirtualReader::Behaviour::Silent);
    MSComm port;
    port.setCommDevice(reader.devicePath());
    if (!port.setPortOpen(true)) {
        std::fprintf(stderr, "cannot open the virtual reader: %s\n",
                     qPrintable(port.errorDescription()));
        return 1;
    }
    const Figures reply =
        measure(3, 800, [&] { Module1::WaitReply(port, QStringLiteral("0"), 800); });
    std::printf("WaitReply(800) x3:     cpu %.2f %% of a core, overshoot median %.3f ms, "
                "worst %.3f ms\n",
                reply.cpuPercent, reply.medianOvershootMs, reply.worstOvershootMs);

    // The higher of the two gives the more modest comparison with the busy poll: 0.5 % prints as
    // 200x. A measured zero prints 0x instead of dividing by it.
    const double worstCpu = std::max(delay.cpuPercent, reply.cpuPercent);
    std::printf("waits: Delay cpu %.2f %%, WaitReply cpu %.2f %%, Delay overshoot median "
                "%.3f ms worst %.3f ms; busy poll 100 %% = %.0fx the cpu (target <= 1 %%, "
                "median <= 1 ms)\n",
                delay.cpuPercent, reply.cpuPercent, delay.medianOvershootMs, delay.worstOvershootMs,
                worstCpu > 0 ? 100.0 / worstCpu : 0.0);
    return 0;
}
