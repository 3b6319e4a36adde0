// The RS232 view under a flood: the virtual reader sends at the line rate of 115200 baud as
// 1,000 small reads a second for 60 s, token lines in text mode for the first half and the same
// bytes in hex mode for the second (the display then passes the text it keeps). Prints the
// processor time of the window's thread as a share of a core, the growth of the resident set,
// the display updates a second, and whether the text shown is the end of the text sent.
// Then, the display past its cap of kept text, token lines go on in text mode for
// afterCapSeconds: once the box holds only them (about 100 s) and after a warm-up of 30 s, the
// growth of the resident set as the least-squares slope of samples taken every second,
// extrapolated to ten minutes (target: at most 1 MB); the heap's bytes in use likewise.
//   bench-receive-flood [seconds [afterCapSeconds]]     (60 and 250 unless given)
#include "BenchPorts.h"
#include "BenchPrompts.h"
#include "MainControls.h"
#include "ReceiveRig.h"
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRadioButton>
#include <QTextDocument>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr double LineRate = 11520.0; // bytes per second at 115200 baud, 8n1
constexpr int ReadsPerSecond = 1000;
constexpr int DefaultSeconds = 60;
constexpr double CpuTarget = 0.10;             // of one core
constexpr double RssTarget = 20.0 * (1 << 20); // bytes over the minute
constexpr qsizetype Kept = 1'000'000;          // the display keeps at least this much
constexpr int DefaultAfterCapSeconds = 250;
// Token-line bytes that replace everything the box keeps (a byte is about a character).
constexpr qint64 ReplacedBytes = 1'150'000;
constexpr int WarmUpSeconds = 30;                  // after the cap, before the slope is taken
constexpr double AfterCapTarget = 1.0 * (1 << 20); // bytes in ten minutes past the cap

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

qint64 processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The heap's bytes in use: what the resident set follows, without the allocator's slack.
double heapBytes()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd); // in the heap and mapped on their own
#else
    return 0;
#endif
}

double rssBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// Token lines as a reader in text mode sends them, with a GBK word: 读卡器.
QByteArray lines(qsizetype size, QString *shown)
{
    QByteArray data;
    for (int i = 0; data.size() < size; ++i) {
        data += "0123456789ABCDEF " + QByteArray::number(i) + " \xb6\xc1\xbf\xa8\xc6\xf7\r\n";
        *shown += QStringLiteral("0123456789ABCDEF %1 读卡器\n").arg(i);
    }
    return data;
}

QString hexText(const QByteArray &bytes)
{
    QString s;
    for (const char b : bytes)
        s += QString::number(uchar(b), 16).toUpper() + QLatin1Char(' ');
    return s;
}

// Sends bytes from..to at the line rate, a small piece every millisecond.
void sendPaced(VirtualReader &reader, const QByteArray &data, qsizetype from, qsizetype to,
               timespec &tick, qint64 &ticks)
{
    qsizetype at = from;
    while (at < to) {
        tick.tv_nsec += 1'000'000'000 / ReadsPerSecond;
        if (tick.tv_nsec >= 1'000'000'000) {
            tick.tv_nsec -= 1'000'000'000;
            ++tick.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr);
        ++ticks;
        const qsizetype due = qMin(to, from + qsizetype(double(ticks) * LineRate / ReadsPerSecond));
        if (due > at) {
            reader.send(data.mid(at, due - at));
            at = due;
        }
    }
}

// Least-squares slope of y over x.
double slope(const std::vector<double> &x, const std::vector<double> &y)
{
    const double n = double(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

// Text mode past the cap: the resident set must stay flat while old text goes from the top.
// read: the bytes the window has read so far, counted as the port raises the receive event.
bool pastTheCap(frmMain &w, VirtualReader &reader, const qint64 &read, int seconds)
{
    const MainControls ui(w);
    ui.Option3->click();
    // Past the cap already (the hex part passed it), or brought there first.
    QString ignored;
    const QByteArray fill = lines(qsizetype(LineRate * 100), &ignored);
    const QByteArray data = lines(qsizetype(LineRate * seconds), &ignored);
    const qint64 wanted =
        read + (ui.Text2->toolTip().isEmpty() ? fill.size() + data.size() : data.size());
    const qsizetype start = ui.Text2->toolTip().isEmpty() ? 0 : fill.size();
    const QByteArray all = fill + data;

    std::atomic<bool> done = false;
    std::mutex mutex;
    std::vector<double> at;  // seconds since the cap
    std::vector<double> rss; // bytes
    std::vector<double> heap;
    std::atomic<qint64> capNs = -1;
    QElapsedTimer clock;
    clock.start();
    std::thread sampler([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const qint64 cap = capNs;
            if (cap < 0)
                continue;
            const std::lock_guard lock(mutex);
            at.push_back(double(clock.nsecsElapsed() - cap) / 1e9);
            rss.push_back(rssBytes());
            heap.push_back(heapBytes());
        }
    });
    std::thread sender([&] {
        timespec tick{};
        clock_gettime(CLOCK_MONOTONIC, &tick);
        qint64 ticks = 0;
        sendPaced(reader, all, start, all.size(), tick, ticks);
    });
    const qint64 readBefore = read;
    while (read < wanted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // From when the box holds nothing but text-mode lines (what came before, hex mode's
        // longer blocks, has gone from the top): the display's steady state.
        if (capNs < 0 && !ui.Text2->toolTip().isEmpty() && read - readBefore >= ReplacedBytes)
            capNs = clock.nsecsElapsed();
    }
    done = true;
    sender.join();
    sampler.join();

    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> h;
    for (size_t i = 0; i < at.size(); ++i) {
        if (at[i] >= WarmUpSeconds) {
            x.push_back(at[i]);
            y.push_back(rss[i]);
            h.push_back(heap[i]);
        }
    }
    if (x.size() < 10) {
        std::printf("past the cap: too few samples after the warm-up (%zu)\n", x.size());
        return false;
    }
    const double perTenMinutes = slope(x, y) * 600;
    const double ratio = perTenMinutes / AfterCapTarget;
    std::printf(
        "past the cap, text mode only: rss %.1f MB at %.0f s after the cap, %.1f MB at %.0f s; "
        "slope over the last %.0f s (least squares of %zu samples) extrapolated to 10 "
        "minutes: %.2f MB (heap in use %.1f -> %.1f MB, %.2f MB per 10 minutes), "
        "growth/target %.2f; %s\n",
        y.front() / (1 << 20), x.front(), y.back() / (1 << 20), x.back(), x.back() - x.front(),
        x.size(), perTenMinutes / (1 << 20), h.front() / (1 << 20), h.back() / (1 << 20),
        slope(x, h) * 600 / (1 << 20), ratio, ratio <= 1 ? "met" : "NOT met");
    return ratio <= 1;
}

} // namespace

int main(int argc, char **argv)
{
    mapComPortsAway();
    QApplication app(argc, argv);
    BenchPrompts prompts;
    Prompts::install(&prompts);
    VirtualReader reader(115200);
    frmMain w;
    const MainControls ui(w);
    if (!openReceiveView(w, reader))
        return 1;

    const int seconds = argc > 1 ? qMax(2, atoi(argv[1])) : DefaultSeconds;
    const qsizetype total = qsizetype(LineRate * seconds);
    QString textShown;
    const QByteArray textPart = lines(total / 2, &textShown); // ends with a whole line
    const QByteArray hexPart = textPart.left(total - textPart.size());
    const QByteArray data = textPart + hexPart;
    const QString expected = textShown + hexText(hexPart);

    // Count the reads and the bytes they took, as the port raises the receive event.
    qint64 read = 0;
    qint64 reads = 0;
    QObject::disconnect(ui.MSComm1, &MSComm::OnComm, &w, &frmMain::MSComm1_OnComm);
    QObject::connect(ui.MSComm1, &MSComm::OnComm, &w, [&] {
        if (ui.MSComm1->CommEvent() == MSComm::EvReceive) {
            const qint64 waiting = ui.MSComm1->InBufferCount();
            read += waiting;
            reads += waiting > 0;
        }
        w.MSComm1_OnComm();
    });
    qint64 updates = 0;
    QObject::connect(ui.Text2->document(), &QTextDocument::contentsChange, &w,
                     [&](int, int, int added) { updates += added > 0; });

    // The sender: the text part, a pause until the window has read it all and switched to hex
    // (so every byte is shown in the mode it was sent for), then the hex part.
    std::mutex mutex;
    std::condition_variable switched;
    bool inHex = false;
    std::atomic<bool> textSent = false;
    std::atomic<bool> allSent = false;
    // The resident set every ten seconds, taken here so that the window's thread does nothing
    // for it.
    std::vector<double> rssSamples;
    std::thread sampler([&] {
        while (!allSent) {
            for (int i = 0; i < 100 && !allSent; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!allSent)
                rssSamples.push_back(rssBytes());
        }
    });
    std::thread sender([&] {
        timespec tick{};
        clock_gettime(CLOCK_MONOTONIC, &tick);
        qint64 ticks = 0;
        sendPaced(reader, data, 0, textPart.size(), tick, ticks);
        textSent = true;
        {
            std::unique_lock lock(mutex);
            switched.wait(lock, [&] { return inHex; });
        }
        clock_gettime(CLOCK_MONOTONIC, &tick);
        ticks = 0;
        sendPaced(reader, data, textPart.size(), data.size(), tick, ticks);
        allSent = true;
    });

    const double rssBefore = rssBytes();
    const qint64 cpuBefore = threadCpuNs();
    const qint64 processBefore = processCpuNs();
    QElapsedTimer wall;
    wall.start();
    // Serve events as the program's own loop does, until every byte is read.
    while (read < data.size()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (!inHex && textSent && read == textPart.size()) {
            ui.Option4->click();
            const std::lock_guard lock(mutex);
            inHex = true;
            switched.notify_one();
        }
    }
    // The display catches up with the last reads.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = double(threadCpuNs() - cpuBefore) / 1e9 / elapsed;
    const double processCpu = double(processCpuNs() - processBefore) / 1e9 / elapsed;
    const double rssGrowth = rssBytes() - rssBefore;
    sender.join();
    sampler.join();
    QString samples;
    for (const double rss : rssSamples)
        samples += QStringLiteral(" %1").arg((rss - rssBefore) / (1 << 20), 0, 'f', 1);

    const QString shown = ui.Text2->text();
    const bool whole = shown.size() >= qMin(expected.size(), Kept) && expected.endsWith(shown);
    const double cpuRatio = cpu / CpuTarget;
    const double rssRatio = rssGrowth / RssTarget;
    const bool met = cpuRatio <= 1 && rssRatio <= 1 && whole && prompts.asked == 0;
    std::printf("%lld bytes in %lld reads over %.1f s (%.0f reads/s), %lld display updates "
                "(%.1f/s); shown %lld of %lld characters; process %.1f %% of a core; rss growth "
                "every 10 s (MB):%s\n",
                qlonglong(read), qlonglong(reads), elapsed, double(reads) / elapsed,
                qlonglong(updates), double(updates) / elapsed, qlonglong(shown.size()),
                qlonglong(expected.size()), processCpu * 100, qPrintable(samples));
    std::printf("receive flood 115200 baud, %d reads/s, %d s: window thread %.1f %% of a core, "
                "cpu/target %.2f; rss growth %.1f MB, rss-growth/target %.2f; shown = sent: "
                "%s; %s\n",
                ReadsPerSecond, seconds, cpu * 100, cpuRatio, rssGrowth / (1 << 20), rssRatio,
                whole ? "yes" : "NO", met ? "met" : "NOT met");
    const bool afterCapMet =
        pastTheCap(w, reader, read,
                   argc > 2 ? qMax(WarmUpSeconds + 130, atoi(argv[2])) : DefaultAfterCapSeconds);
    return met && afterCapMet ? 0 : 1;
}
