// Many readers at once, each run as a user runs it (a process, start to exit), with sixteen
// virtual readers at mixed rates (300 and 115200 among them):
// (a) find on all sixteen against the slowest single search among them run alone;
// (b) write on all sixteen against the slowest single write;
// (c) processor use of the whole sixteen-port write, as % of one core;
// (d) watch: from a reader's path appearing to its result line, against that reader's own
//     search, write and confirmation (a write of it alone).
#include "BenchSupport.h"
#include "VirtualReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

const QString Cli = QStringLiteral(QK4710_CLI);
// 19200 baud, the rest as a new settings window has it.
const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff ff "
                            "ff ff ff 00 ff ff ff ff ff ff ff\r\n";
const qint32 Rates[16] = {9600,  300,    600,  1200, 2400, 4800,  19200,  38400,
                          57600, 115200, 9600, 300,  1200, 19200, 115200, 2400};
constexpr int Runs = 3;

int fail(const char *what)
{
    std::fprintf(stderr, "bench-station: %s\n", what);
    return 1;
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("station.set"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(Settings) != Settings.size())
            return fail("cannot write the setting file");
    }
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QStringList ports;
    int slowest = 0;
    for (int i = 0; i < 16; ++i) {
        readers.push_back(std::make_unique<VirtualReader>(Rates[i]));
        ports << QStringLiteral("--port") << readers.back()->devicePath();
        if (Rates[i] == 300)
            slowest = i; // the last rate of the search
    }
    const QString slow = readers[slowest]->devicePath();
    const auto reset = [&] {
        for (int i = 0; i < 16; ++i)
            readers[i]->setBaud(Rates[i]);
    };

    // (a)
    std::vector<double> alone, all;
    for (int run = 0; run < Runs; ++run) {
        const Bench::Timed one = Bench::run(Cli, {"find", "-q", "--port", slow});
        const Bench::Timed many = Bench::run(Cli, QStringList{"find", "-q"} + ports);
        if (one.status != 0 || many.status != 0)
            return fail("find did not find every reader");
        alone.push_back(one.ms);
        all.push_back(many.ms);
    }
    const double findAlone = Bench::median(alone), findAll = Bench::median(all);
    std::printf("find: sixteen ports %.0f ms, the 300-baud reader alone %.0f ms (%d runs)\n",
                findAll, findAlone, Runs);

    // (b), (c)
    alone.clear();
    all.clear();
    std::vector<double> cpu;
    for (int run = 0; run < Runs; ++run) {
        reset();
        const Bench::Timed one = Bench::run(Cli, {"write", file, "-q", "--port", slow});
        reset();
        const double cpu0 = childCpuSeconds();
        const Bench::Timed many = Bench::run(Cli, QStringList{"write", file, "-q"} + ports);
        cpu.push_back(100.0 * (childCpuSeconds() - cpu0) / (many.ms / 1000));
        if (one.status != 0 || many.status != 0)
            return fail("write did not configure every reader");
        alone.push_back(one.ms);
        all.push_back(many.ms);
    }
    const double writeAlone = Bench::median(alone), writeAll = Bench::median(all);
    const double cpuPercent = Bench::median(cpu);
    std::printf("write: sixteen ports %.0f ms, the 300-baud reader alone %.0f ms; the sixteen-port "
                "run used %.2f %% of a core (%d runs)\n",
                writeAll, writeAlone, cpuPercent, Runs);

    // (d) a reader at 1200 baud (found at the fifth attempt of its search).
    VirtualReader plugged(1200);
    std::vector<double> own, watched;
    const QString link = dir.filePath(QStringLiteral("ttyUSB-station"));
    QProcess watch;
    watch.setProcessEnvironment(Bench::environment({}));
    watch.start(Cli, {"watch", file, "--port", link});
    if (!watch.waitForStarted())
        return fail("watch did not start");
    QThread::msleep(500);
    for (int run = 0; run < 5; ++run) {
        plugged.setBaud(1200);
        const Bench::Timed one =
            Bench::run(Cli, {"write", file, "-q", "--port", plugged.devicePath()});
        if (one.status != 0)
            return fail("the single write failed");
        own.push_back(one.ms);
        plugged.setBaud(1200);
        QElapsedTimer clock;
        clock.start();
        if (!QFile::link(plugged.devicePath(), link))
            return fail("cannot make the link");
        QByteArray line;
        while (!line.contains('\n') && clock.elapsed() < 20000) {
            watch.waitForReadyRead(100);
            line += watch.readAllStandardOutput();
        }
        watched.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!line.contains(" ok "))
            return fail("watch did not configure the reader");
        QFile::remove(link);
        QThread::msleep(600); // seen gone
    }
    const double cpu0 = Bench::cpuSeconds(watch.processId());
    QElapsedTimer idle;
    idle.start();
    QThread::sleep(10);
    const double watchIdle =
        100.0 * (Bench::cpuSeconds(watch.processId()) - cpu0) / (double(idle.elapsed()) / 1000);
    watch.terminate();
    watch.waitForFinished(5000);
    const double ownMs = Bench::median(own), watchMs = Bench::median(watched);
    std::printf("watch: path appearing to result line %.0f ms, the reader's own write %.0f ms "
                "(5 runs); waiting idle %.3f %% of a core\n",
                watchMs, ownMs, watchIdle);

    std::printf("station: find %.3fx the slowest alone (target <= 1.1x); write %.3fx (target <= "
                "1.2x); cpu %.2f %% of a core (target <= 2 %%); watch %.0f ms against its own "
                "write %.0f ms, limit 1.1x + 250 = %.0f ms\n",
                findAll / findAlone, writeAll / writeAlone, cpuPercent, watchMs, ownMs,
                1.1 * ownMs + 250);
    return 0;
}
