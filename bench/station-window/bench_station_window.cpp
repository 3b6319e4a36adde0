// The station window with 64 virtual readers plugged in at once (links to them made in one go
// in a folder it watches), against qk4710 watch on the same readers, the same setting file and
// the same kind of record (a SQLite file of its own for each run):
// (a) the window answers a click within 100 ms at every moment: from the links' appearing to
//     the last reader's result its tabs are clicked in turn every 50 ms from another thread,
//     each click timed from its posting to the tab bar's next paint;
// (b) the processor time of the whole run (links made to the last result shown) against that
//     of qk4710 watch, target <= 1.1x; the bench's own work in this process is not counted;
// (c) the window's repaints per second, the most in any 1 s, target <= 30;
// (d) idle for 10 s (a session started, nothing plugged): the station's processor use against
//     that of qk4710 watch idle, target <= + 0.1 % of a core.
// The station runs in this process, as qk4710-station builds it, so that its clicks and paints
// can be watched from inside; the readers run in a process of their own, so that neither side
// counts their work. Both sides' processor time comes from the kernel's process clock over the
// same span. Clicking costs time of its own, so (a) has runs of its own and (b), (c) and (d)
// are measured in runs without clicks. Each figure is the median of nine paired runs: a single
// run's processor time strays by more than the 10 % that (b) leaves, so five were not enough to
// tell. Every other pair runs the station first, so that neither side always comes second.
#include "BenchPrompts.h"
#include "BenchSupport.h"
#include "Clicker.h"
#include "CpuClock.h"
#include "ReaderPool.h"
#include "Spread.h"
#include "WindowProbe.h"
#include "engine/Station.h"
#include "station/ReadersModel.h"
#include "station/StationController.h"
#include "station/StationOptions.h"
#include "station/StationWindow.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int Readers = 64;
constexpr int IdleMs = 10000;
constexpr int SettleMs = 1000; // after a session starts, before its idle is measured
constexpr int ClickMs = 50;
constexpr int Pairs = 9;
static_assert(Pairs >= SpreadRuns);
constexpr int RunLimitMs = 120000;

constexpr double LatencyTarget = 100; // ms
constexpr double CpuTarget = 1.1;     // x qk4710 watch
constexpr double RepaintTarget = 30;  // a second
constexpr double IdleTarget = 0.1;    // % of a core over qk4710 watch idle

const QString Cli = QStringLiteral(QK4710_CLI);
const QString ReadersProgram = QStringLiteral(QK4710_BENCH_READERS);
// 19200 baud, the rest as a new settings window has it.
const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff ff "
                            "ff ff ff 00 ff ff ff ff ff ff ff\r\n";
// Mixed rates, so that the jobs end over several seconds (300 baud is the search's last).
const int Rates[16] = {9600,  300,    600,  1200, 2400, 4800,  19200,  38400,
                       57600, 115200, 9600, 300,  1200, 19200, 115200, 2400};

std::vector<int> readerRates()
{
    std::vector<int> rates;
    for (int i = 0; i < Readers; ++i)
        rates.push_back(Rates[i % 16]);
    return rates;
}

int fail(const QString &what)
{
    std::fprintf(stderr, "bench-station-window: %s\n", qPrintable(what));
    return 1;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One session's folder: the links the readers are plugged in as, and its record.
struct Session
{
    QString folder;
    QStringList links;
    QString record;
};

Session makeSession(const QTemporaryDir &dir, const QString &name)
{
    Session s;
    s.folder = dir.filePath(name);
    QDir().mkpath(s.folder);
    for (int i = 0; i < Readers; ++i)
        s.links << s.folder + QStringLiteral("/ttyV%1").arg(i, 2, 10, QLatin1Char('0'));
    s.record = s.folder + QStringLiteral("/record.sqlite");
    return s;
}

bool plug(const QStringList &devices, const Session &session)
{
    for (int i = 0; i < Readers; ++i) {
        if (!QFile::link(devices.at(i), session.links.at(i)))
            return false;
    }
    return true;
}

struct Figures
{
    double idlePercent = 0; // % of a core
    double runCpu = 0;      // s
    double benchCpu = 0;    // s, the bench's own, left out of runCpu
    double runMs = 0;
    int ok = 0;
    double repaintsPerSecond = 0; // the most in any 1 s
    std::vector<double> latencies;
    int clicks = 0;
    int unanswered = 0;
};

double percentOfCore(double cpu, qint64 ns)
{
    return 100.0 * cpu / (double(ns) / 1e9);
}

// The most repaints within any 1 s, each counted from its own time on.
double mostInASecond(const std::vector<qint64> &times)
{
    size_t most = 0;
    for (size_t i = 0, j = 0; i < times.size(); ++i) {
        while (j < times.size() && times[j] - times[i] < 1'000'000'000)
            ++j;
        most = std::max(most, j - i);
    }
    return double(most);
}

std::optional<Figures> watchRun(const QString &file, const Session &session, ReaderPool &pool,
                                QString *why)
{
    QStringList args{QStringLiteral("watch"), file, QStringLiteral("--record"), session.record};
    for (const QString &link : session.links)
        args << QStringLiteral("--port") << link;
    QProcess watch;
    watch.setProcessEnvironment(Bench::environment({}));
    watch.start(Cli, args);
    // It says so on its error output: waited for on that channel, or each run waits the whole
    // timeout for its standard output.
    watch.setReadChannel(QProcess::StandardError);
    QByteArray said;
    while (!said.contains("watching") && watch.waitForReadyRead(20000))
        said += watch.readAllStandardError();
    said += watch.readAllStandardError();
    watch.setReadChannel(QProcess::StandardOutput);
    if (!said.contains("watching")) {
        *why = QStringLiteral("qk4710 watch did not start: ") + QString::fromLocal8Bit(said);
        return std::nullopt;
    }
    Figures f;
    QThread::msleep(SettleMs);
    const double idle0 = CpuClock::of(watch.processId());
    const qint64 idleStart = steadyNs();
    QThread::msleep(IdleMs);
    f.idlePercent = percentOfCore(CpuClock::of(watch.processId()) - idle0, steadyNs() - idleStart);

    if (pool.reset() < 0) {
        *why = QStringLiteral("the readers did not answer");
        return std::nullopt;
    }
    const double cpu0 = CpuClock::of(watch.processId());
    const qint64 start = steadyNs();
    if (!plug(pool.devices(), session)) {
        *why = QStringLiteral("cannot make the links");
        return std::nullopt;
    }
    QByteArray out;
    while (out.count('\n') < Readers && (steadyNs() - start) / 1'000'000 < RunLimitMs) {
        watch.waitForReadyRead(100);
        out += watch.readAllStandardOutput();
    }
    f.runCpu = CpuClock::of(watch.processId()) - cpu0;
    f.runMs = double(steadyNs() - start) / 1e6;
    f.ok = int(out.count(" ok "));
    watch.terminate();
    if (!watch.waitForFinished(20000))
        watch.kill();
    if (out.count('\n') < Readers) {
        *why =
            QStringLiteral("qk4710 watch told %1 results of %2").arg(out.count('\n')).arg(Readers);
        return std::nullopt;
    }
    return f;
}

int finishedRows(const ReadersModel &model, int *ok)
{
    int finished = 0;
    *ok = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto state =
            ReadersModel::State(model.index(row, 0).data(ReadersModel::StateRole).toInt());
        finished += state == ReadersModel::State::Ok || state == ReadersModel::State::Failed;
        *ok += state == ReadersModel::State::Ok;
    }
    return finished;
}

std::optional<Figures> stationRun(WindowProbe &probe, const QString &file, const Session &session,
                                  ReaderPool &pool, bool clicking, QString *why)
{
    StationOptions options;
    options.file = file;
    options.ports = session.links;
    options.record = session.record;
    StationWindow window;
    StationController controller(&window, options);
    window.show();
    runFor(300);
    window.toggleRunning(); // as F5
    for (int i = 0; i < 2000 && !controller.station(); ++i)
        runFor(10); // the record opens first
    if (!controller.station() || !controller.station()->isWatching()) {
        *why = QStringLiteral("the station did not start");
        return std::nullopt;
    }
    Figures f;
    runFor(SettleMs);
    if (!clicking) {
        const double idle0 = CpuClock::own();
        const qint64 idleStart = steadyNs();
        runFor(IdleMs);
        f.idlePercent = percentOfCore(CpuClock::own() - idle0, steadyNs() - idleStart);
    }
    if (pool.reset() < 0) {
        *why = QStringLiteral("the readers did not answer");
        return std::nullopt;
    }

    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
    std::optional<Clicker> clicker;
    if (clicking) {
        probe.watch(&window, tabs->tabBar());
        clicker.emplace(probe, tabs->tabBar(), ClickMs, RunLimitMs);
        clicker->start();
    } else {
        probe.watch(&window, nullptr);
        probe.countRepaints(true);
    }
    const double cpu0 = CpuClock::own();
    const qint64 start = steadyNs();
    // The bench's own work on the station's thread (making the links, looking for the last
    // result) is left out: qk4710 watch is not charged for it either.
    double benchCpu = CpuClock::thread();
    if (!plug(pool.devices(), session)) {
        *why = QStringLiteral("cannot make the links");
        return std::nullopt;
    }
    benchCpu = CpuClock::thread() - benchCpu;
    {
        QEventLoop loop;
        const auto check = [&] {
            const double before = CpuClock::thread();
            const bool all = finishedRows(*window.readers(), &f.ok) == Readers;
            benchCpu += CpuClock::thread() - before;
            if (all)
                loop.quit();
        };
        QObject::connect(window.readers(), &QAbstractItemModel::dataChanged, &loop, check);
        QObject::connect(window.readers(), &QAbstractItemModel::rowsInserted, &loop, check);
        QTimer::singleShot(RunLimitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    f.runCpu = CpuClock::own() - cpu0 - benchCpu;
    f.benchCpu = benchCpu;
    f.runMs = double(steadyNs() - start) / 1e6;
    probe.countRepaints(false);
    f.repaintsPerSecond = mostInASecond(probe.takeRepaints());
    if (clicker) {
        clicker->stop();
        f.clicks = clicker->posted();
        // The clicks still in the queue are answered too.
        for (int i = 0; i < 100 && probe.waiting() > 0; ++i)
            runFor(10);
        f.unanswered = probe.waiting();
        f.latencies = probe.takeLatencies();
    }
    probe.watch(nullptr, nullptr);
    const int finished = finishedRows(*window.readers(), &f.ok);

    bool ended = false;
    QObject::connect(&controller, &StationController::sessionEnded, [&] { ended = true; });
    window.toggleRunning(); // Stop
    for (int i = 0; i < 2000 && !ended; ++i)
        runFor(10);
    if (finished < Readers) {
        *why = QStringLiteral("the station showed %1 results of %2").arg(finished).arg(Readers);
        return std::nullopt;
    }
    if (!ended) {
        *why = QStringLiteral("the station did not stop");
        return std::nullopt;
    }
    return f;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size())));
    return v[at];
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char *argv[])
{
    // Never this machine's own serial ports, whatever the environment says.
    for (int n = 1; n <= 4; ++n)
        qputenv(qPrintable(QStringLiteral("QK4710_COM%1").arg(n)),
                QByteArray("/nonexistent/ttyQK") + QByteArray::number(n));
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    // The window's settings and anything else of the user's stay out of the user's folders.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    WindowProbe app(argc, argv);
    BenchPrompts prompts;
    Prompts::install(&prompts);

    const QString file = dir.filePath(QStringLiteral("station.set"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(Settings) != Settings.size())
            return fail(QStringLiteral("cannot write the setting file"));
    }
    ReaderPool pool;
    if (!pool.start(ReadersProgram, readerRates()))
        return fail(QStringLiteral("the virtual readers did not start"));

    std::vector<double> cpuRatio, repaints, idleOver, latencyMax, latencyP99, allLatencies;
    std::vector<double> watchCpu, stationCpu, watchIdle, stationIdle, watchMs, stationMs;
    int clicks = 0, unanswered = 0;
    for (int run = 0; run < Pairs; ++run) {
        QString why;
        std::optional<Figures> w, s;
        const auto runWatch = [&] {
            w = watchRun(file, makeSession(dir, QStringLiteral("watch%1").arg(run)), pool, &why);
            return w.has_value();
        };
        const auto runStation = [&] {
            s = stationRun(app, file, makeSession(dir, QStringLiteral("station%1").arg(run)), pool,
                           false, &why);
            return s.has_value();
        };
        const bool done = run % 2 ? runStation() && runWatch() : runWatch() && runStation();
        if (!done)
            return fail(why);
        const std::optional<Figures> c = stationRun(
            app, file, makeSession(dir, QStringLiteral("clicks%1").arg(run)), pool, true, &why);
        if (!c)
            return fail(why);
        if (w->ok != Readers || s->ok != Readers || c->ok != Readers)
            std::fprintf(stderr, "run %d: ok results: watch %d, station %d and %d of %d\n", run,
                         w->ok, s->ok, c->ok, Readers);
        std::printf("run %d: watch %.0f ms %.3f s cpu, idle %.3f %%; station %.0f ms %.3f s cpu "
                    "(the bench's own %.3f s left out), idle %.3f %%, %.0f repaints/s; clicked "
                    "%.0f ms, %d clicks, max %.1f ms\n",
                    run + 1, w->runMs, w->runCpu, w->idlePercent, s->runMs, s->runCpu, s->benchCpu,
                    s->idlePercent, s->repaintsPerSecond, c->runMs, c->clicks,
                    c->latencies.empty()
                        ? 0.0
                        : *std::max_element(c->latencies.begin(), c->latencies.end()));
        std::fflush(stdout);
        cpuRatio.push_back(s->runCpu / w->runCpu);
        repaints.push_back(s->repaintsPerSecond);
        idleOver.push_back(s->idlePercent - w->idlePercent);
        watchCpu.push_back(w->runCpu);
        stationCpu.push_back(s->runCpu);
        watchIdle.push_back(w->idlePercent);
        stationIdle.push_back(s->idlePercent);
        watchMs.push_back(w->runMs);
        stationMs.push_back(s->runMs);
        latencyMax.push_back(percentile(c->latencies, 100));
        latencyP99.push_back(percentile(c->latencies, 99));
        allLatencies.insert(allLatencies.end(), c->latencies.begin(), c->latencies.end());
        clicks += c->clicks;
        unanswered += c->unanswered;
    }
    if (prompts.asked > 0)
        std::fprintf(stderr, "the station asked %d questions\n", prompts.asked);

    const Spread ratio = spreadOf(cpuRatio), most = spreadOf(repaints), over = spreadOf(idleOver);
    const Spread clickMax = spreadOf(latencyMax), clickP99 = spreadOf(latencyP99);
    std::printf(
        "%d readers at once: qk4710 watch %s ms, %s s of cpu; the station %s ms, %s s\n", Readers,
        shown(spreadOf(watchMs), "%.0f").c_str(), shown(spreadOf(watchCpu), "%.3f").c_str(),
        shown(spreadOf(stationMs), "%.0f").c_str(), shown(spreadOf(stationCpu), "%.3f").c_str());
    std::printf("idle: qk4710 watch %s %% of a core, the station %s %%\n",
                shown(spreadOf(watchIdle), "%.3f").c_str(),
                shown(spreadOf(stationIdle), "%.3f").c_str());
    std::printf("clicks: %d posted, %d unanswered; the longest of all %.1f ms, 99th percentile of "
                "all %.1f ms\n",
                clicks, unanswered, percentile(allLatencies, 100), percentile(allLatencies, 99));
    std::printf("station window: (a) click to repaint max %s ms, 99th percentile %s ms (target "
                "max <= %.0f ms): %s; (b) cpu %s x qk4710 watch (target <= %.1fx): %s; (c) "
                "repaints %s a second at most (target <= %.0f): %s; (d) idle %s %% of a core over "
                "qk4710 watch idle (target <= %.1f): %s\n",
                shown(clickMax, "%.1f").c_str(), shown(clickP99, "%.1f").c_str(), LatencyTarget,
                verdict(clickMax.median <= LatencyTarget && unanswered == 0), shown(ratio).c_str(),
                CpuTarget, verdict(ratio.median <= CpuTarget), shown(most, "%.0f").c_str(),
                RepaintTarget, verdict(most.median <= RepaintTarget), shown(over, "%.3f").c_str(),
                IdleTarget, verdict(over.median <= IdleTarget));
    return 0;
}
