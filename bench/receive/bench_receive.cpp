// The receive display under load: the virtual reader streams in bursts while the RS232 view
// is open, in text mode (ASCII and GBK) and in hex mode (one ever-growing line), until Text2
// has shown 10 million characters (it keeps the last million or so). Prints the bytes shown per
// second, the ratio to the line rate of 115200 baud, the cost ratio of the last 10 % of receive
// events to the first 10 % and the longest event (the time the window was blocked); each ratio
// is the median of five runs, printed with its spread.
#include "BenchPorts.h"
#include "BenchPrompts.h"
#include "MainControls.h"
#include "ReceiveRig.h"
#include "Spread.h"
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr qint64 DisplayTarget = 10'000'000; // characters shown in Text2 by the end
constexpr qsizetype Chunk = 1 << 20;         // the reader sends 1 MB at a time ...
constexpr qsizetype Burst = 8192;            // ... in bursts of 8 kB
constexpr double LineRate = 11520.0;         // bytes per second at 115200 baud, 8n1

struct Event
{
    qint64 ns = 0;    // wall time: how long the window was blocked
    qint64 cpuNs = 0; // this thread's processor time: the cost, unaffected by other load
    qint64 bytes = 0;
};

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Result
{
    double bytesPerSecond = 0;
    double costRatio = 0;    // median cost per byte, last 10 % of events / first 10 %
    double sumCostRatio = 0; // the same from the tenths' total time and bytes
    double maxEventMs = 0;
    qint64 bytes = 0;
    qsizetype events = 0;
    qint64 shown = 0;
};

QByteArray textData()
{
    // Token lines as a reader in text mode sends them, with GBK words between.
    const QByteArray gbk = QByteArray::fromHex("b6c1bfa8c6f7"); // 读卡器
    QByteArray data;
    for (int i = 0; data.size() < Chunk; ++i)
        data += "0123456789ABCDEF " + QByteArray::number(i) + ' ' + gbk + "\r\n";
    data.truncate(Chunk); // a pair may be cut here: it joins across the next chunk
    return data;
}

QByteArray hexData()
{
    QByteArray data(Chunk, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 131) >> 3);
    return data;
}

Result run(frmMain &w, VirtualReader &reader, bool hex)
{
    const MainControls ui(w);
    ui.Text2->clear();
    (hex ? ui.Option4 : ui.Option3)->click();
    const QByteArray data = hex ? hexData() : textData();

    std::vector<Event> events;
    int depth = 0;
    qint64 read = 0;
    QElapsedTimer eventClock;
    qint64 eventCpu = 0;
    // Time the handler as the port calls it; nested events count in the outer one, since
    // that is how long the window is blocked.
    QObject::disconnect(ui.MSComm1, &MSComm::OnComm, &w, &frmMain::MSComm1_OnComm);
    const QMetaObject::Connection timing = QObject::connect(ui.MSComm1, &MSComm::OnComm, &w, [&] {
        const qint64 waiting = ui.MSComm1->InBufferCount();
        read += waiting;
        if (depth++ == 0) {
            events.push_back({});
            eventClock.start();
            eventCpu = threadCpuNs();
        }
        events.back().bytes += waiting;
        w.MSComm1_OnComm();
        if (--depth == 0) {
            events.back().ns = eventClock.nsecsElapsed();
            events.back().cpuNs = threadCpuNs() - eventCpu;
        }
    });

    qint64 shown = 0;
    const QMetaObject::Connection showing =
        QObject::connect(ui.Text2->document(), &QTextDocument::contentsChange, &w,
                         [&](int, int, int added) { shown += added; });
    QElapsedTimer total;
    total.start();
    qint64 sent = 0;
    while (shown < DisplayTarget) {
        for (qsizetype at = 0; at < data.size(); at += Burst)
            reader.send(data.mid(at, Burst));
        sent += data.size();
        while (read < sent)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();
    const double seconds = double(total.nsecsElapsed()) / 1e9;

    QObject::disconnect(timing);
    QObject::disconnect(showing);
    QObject::connect(ui.MSComm1, &MSComm::OnComm, &w, &frmMain::MSComm1_OnComm);

    Result r;
    r.bytes = sent;
    r.events = qsizetype(events.size());
    r.shown = shown;
    r.bytesPerSecond = double(sent) / seconds;
    const size_t tenth = std::max<size_t>(1, events.size() / 10);
    const auto sum = [&](size_t from, size_t to) {
        Event s;
        for (size_t i = from; i < to; ++i) {
            s.cpuNs += events[i].cpuNs;
            s.bytes += events[i].bytes;
        }
        return s;
    };
    const Event first = sum(0, tenth);
    const Event last = sum(events.size() - tenth, events.size());
    // The median processor time per byte of a tenth's events: robust against other load on
    // the machine and a single slow event, which wall-time sums are not.
    const auto median = [&](size_t from, size_t to) {
        std::vector<double> perByte;
        for (size_t i = from; i < to; ++i)
            if (events[i].bytes > 0)
                perByte.push_back(double(events[i].cpuNs) / double(events[i].bytes));
        std::sort(perByte.begin(), perByte.end());
        return perByte.empty() ? 0.0 : perByte[perByte.size() / 2];
    };
    const double firstMedian = median(0, tenth);
    const double lastMedian = median(events.size() - tenth, events.size());
    r.costRatio = lastMedian / firstMedian;
    r.sumCostRatio =
        (double(last.cpuNs) / double(last.bytes)) / (double(first.cpuNs) / double(first.bytes));
    for (const Event &e : events)
        r.maxEventMs = std::max(r.maxEventMs, double(e.ns) / 1e6);
    std::printf(
        "%s: %lld bytes in %lld events, %lld characters shown, %.1f s; first 10 %% "
        "%.3f us/byte (median; %.0f bytes/event), last 10 %% %.3f us/byte (%.0f bytes/event); "
        "ratio of the tenths' totals %.2f\n",
        hex ? "hex " : "text", qlonglong(sent), qlonglong(r.events), qlonglong(r.shown), seconds,
        firstMedian / 1e3, double(first.bytes) / double(tenth), lastMedian / 1e3,
        double(last.bytes) / double(tenth), r.sumCostRatio);
    std::fflush(stdout);
    return r;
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
    ui.Text2->show();

    // Each mode several times from an empty box: one run's ratio strays on a busy machine.
    std::vector<double> textRate, textCost, hexRate, hexCost;
    double maxEventMs = 0;
    for (int i = 0; i < SpreadRuns; ++i) {
        for (const bool hex : {false, true}) {
            const Result r = run(w, reader, hex);
            (hex ? hexRate : textRate).push_back(r.bytesPerSecond / LineRate);
            (hex ? hexCost : textCost).push_back(r.costRatio);
            maxEventMs = std::max(maxEventMs, r.maxEventMs);
        }
    }
    const Spread text = spreadOf(textRate), textRatio = spreadOf(textCost);
    const Spread hex = spreadOf(hexRate), hexRatio = spreadOf(hexCost);
    const bool met = std::min(text.median, hex.median) >= 100 &&
                     std::max(textRatio.median, hexRatio.median) <= 1.5 && maxEventMs <= 100;
    std::printf("receive display to %lld chars: text %s line rate, cost ratio %s; hex %s "
                "line rate, cost ratio %s; max event %.1f ms; targets >= 100x, <= 1.5, <= 100 "
                "ms: %s\n",
                qlonglong(DisplayTarget), shown(text, "%.0fx").c_str(), shown(textRatio).c_str(),
                shown(hex, "%.0fx").c_str(), shown(hexRatio).c_str(), maxEventMs,
                met ? "met" : "NOT met");
    return met ? 0 : 1;
}
