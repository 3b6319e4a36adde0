// Reconnect after an unplug, as the main window does it: a virtual reader at a stable link is
// destroyed (its link goes, as an unplugged adapter's device does) and a new one made at the
// same link. (a) From the new link's creation to the port open again, median of 10 returns
// (target <= 1 s). (b) CPU of the whole program while it waits for the device, over 10 s
// (target <= 0.2 % of a core).
#include "BenchPrompts.h"
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int Returns = 10;
constexpr int LostSeconds = 10;
constexpr double TargetMs = 1000;
constexpr double TargetCpuPercent = 0.2;

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Serves events until done() or timeoutMs, looking every millisecond; false on timeout.
template <typename F> bool serveUntil(F done, int timeoutMs)
{
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    look.start(1);
    if (!done())
        loop.exec();
    return done();
}

// Serves events for ms, sleeping in between as the program's own event loop does.
void serveFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("com1"));
    qputenv("QK4710_COM1", link.toLocal8Bit());
    for (int n = 2; n <= 4; ++n)
        qputenv(("QK4710_COM" + QByteArray::number(n)).constData(),
                QStringLiteral("/nonexistent/ttyQK%1").arg(n).toLocal8Bit());
    BenchPrompts prompts;
    Prompts::install(&prompts);

    auto reader = std::make_unique<VirtualReader>(19200);
    if (!reader->isValid() || !reader->linkAt(link)) {
        std::fprintf(stderr, "cannot start a virtual reader at %s\n", qPrintable(link));
        return 1;
    }
    QPointer<frmMain> &slot = Forms::slot<frmMain>();
    slot = new frmMain();
    frmMain &main = *slot;
    MSComm &port = main.port();
    port.setCommPort(1);
    port.setSettings(QStringLiteral("19200,n,8,1"));
    if (!port.setPortOpen(true)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(link));
        return 1;
    }

    std::vector<double> returnMs;
    double cpuPercent = -1;
    for (int round = 0; round < Returns; ++round) {
        reader.reset();
        if (!serveUntil([&] { return main.linkLost(); }, 5000)) {
            std::fprintf(stderr, "the loss was not seen\n");
            return 1;
        }
        if (round == 0) {
            serveFor(200); // the loss's own handling is over
            QElapsedTimer wall;
            wall.start();
            const double cpu0 = cpuSeconds();
            serveFor(LostSeconds * 1000);
            cpuPercent = 100.0 * (cpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
        } else {
            serveFor(300);
        }
        reader = std::make_unique<VirtualReader>(19200);
        QElapsedTimer clock;
        clock.start();
        if (!reader->linkAt(link)) {
            std::fprintf(stderr, "cannot link %s\n", qPrintable(link));
            return 1;
        }
        if (!serveUntil([&] { return port.PortOpen(); }, 5000)) {
            std::fprintf(stderr, "the port did not reopen within 5 s\n");
            return 1;
        }
        returnMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Only the one identification request that asks whether the reader is back.
        if (port.Settings() != QLatin1String("19200,n,8,1") ||
            reader->receivedBytes() != QByteArray("\x1b\x00\x0d", 3)) {
            std::fprintf(stderr, "reopened at %s, %lld bytes sent\n", qPrintable(port.Settings()),
                         qlonglong(reader->receivedBytes().size()));
            return 1;
        }
        std::printf("return %d: port open after %.1f ms\n", round + 1, returnMs.back());
    }
    const auto [lo, hi] = std::minmax_element(returnMs.begin(), returnMs.end());
    const double med = median(returnMs);
    std::printf("return to port open: median %.1f ms (min %.1f, max %.1f) of %d\n", med, *lo, *hi,
                Returns);
    std::printf("CPU while lost: %.4f %% of a core over %d s\n", cpuPercent, LostSeconds);
    std::printf("reconnect: return to open %.1f ms (%.3fx of %.0f ms), CPU while lost %.4f %% "
                "(%.3fx of %.1f %%)\n",
                med, med / TargetMs, TargetMs, cpuPercent, cpuPercent / TargetCpuPercent,
                TargetCpuPercent);
    delete slot.data();
    Prompts::install(nullptr);
    return prompts.asked == 0 ? 0 : 1;
}
