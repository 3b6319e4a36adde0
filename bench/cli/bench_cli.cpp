// The command line against its floors, each run as a user runs it (a process, start to exit):
// (a) find, a reader at 1200 on COM3 only (the other numbers lead nowhere): COM3's attempt at
//     9600 (10 + 800 ms), its pause at 1200 and the reply's travel;
// (b) write with --port and --baud (9600 -> 19200): the identification, the 34 bytes' line time
//     at 9600, the acknowledgement's travel, and the identification at 19200 (a pause and a
//     travel each);
// (c) qk4710 --version against a bare Qt Core program;
// (d) processor use while monitor waits and nothing arrives;
// (e) find, silent readers on COM1 and COM3, a reader at 19200 on COM2: every port searched at
//     once, the answer told once COM1 has made its three attempts (3 x (10 + 800) ms);
// (f) write again with the same file, a reader at 19200 on COM1: two attempts (9600, silent,
//     and 19200), the acknowledgement's travel and the identification at 19200 (a pty does not
//     pace the 34 bytes, so no line time).
#include "BenchSupport.h"
#include "Spread.h"
#include "VirtualReader.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

const QString Cli = QStringLiteral(QK4710_CLI);
const QString Bare = QStringLiteral(QK4710_BARE);
const QByteArray Request("\x1b\x00\x0d", 3);
// 19200 baud, the rest as a new settings window has it.
const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff ff "
                            "ff ff ff 00 ff ff ff ff ff ff ff\r\n";

int fail(const char *what)
{
    std::fprintf(stderr, "bench-cli: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int Runs = 7;

    // (a)
    VirtualReader com3(1200);
    const double travel1200 = Bench::travelMs(com3.devicePath(), 1200, Request, '0');
    if (travel1200 < 0)
        return fail("the reader at 1200 does not answer");
    const double findFloor = 2 * 10 + 800 + travel1200;
    std::vector<double> find;
    for (int i = 0; i <= Runs; ++i) {
        const Bench::Timed t = Bench::run(Cli, {"find", "-q"}, {{}, {}, com3.devicePath(), {}});
        if (t.status != 0)
            return fail("find did not find the reader on COM3");
        if (i > 0) // the first run warms the caches
            find.push_back(t.ms);
    }
    const double findMs = Bench::median(find);
    std::printf("find, COM3 at 1200 (attempt 7), %d runs: median %.1f ms; floor %.1f ms "
                "(2 x 10 + 800 + travel %.2f ms)\n",
                Runs, findMs, findFloor, travel1200);

    // (b)
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.set"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(Settings) != Settings.size())
            return fail("cannot write the setting file");
    }
    VirtualReader writer(9600);
    const double travel9600 = Bench::travelMs(writer.devicePath(), 9600, Request, '0');
    const double lineMs = 34 * 10 * 1000.0 / 9600;
    std::vector<double> ackTravel;
    std::vector<double> write;
    for (int i = 0; i <= Runs; ++i) {
        writer.setBaud(9600);
        const Bench::Timed t =
            Bench::run(Cli, {"write", file, "--port", writer.devicePath(), "--baud", "9600", "-q"});
        if (t.status != 0)
            return fail("write did not succeed");
        if (i > 0)
            write.push_back(t.ms);
    }
    // The acknowledgement's travel: the 34 bytes out, the AA back, at the reader's rate (which
    // the settings then move to 19200, so one exchange at a time).
    const QByteArray command = QByteArray::fromHex(QByteArray(Settings).replace(" ", ""));
    for (int i = 0; i < 11; ++i) {
        writer.setBaud(9600);
        ackTravel.push_back(Bench::travelMs(writer.devicePath(), 9600, command, char(0xAA), 1));
    }
    const double ack = Bench::median(ackTravel);
    writer.setBaud(19200);
    const double travel19200 = Bench::travelMs(writer.devicePath(), 19200, Request, '0');
    const double writeFloor = (10 + travel9600) + lineMs + ack + (10 + travel19200);
    const double writeMs = Bench::median(write);
    std::printf("write 9600 -> 19200 with --port and --baud, %d runs: median %.1f ms; floor %.1f "
                "ms (10 + %.2f identify, %.1f line time, %.2f ack, 10 + %.2f identify)\n",
                Runs, writeMs, writeFloor, travel9600, lineMs, ack, travel19200);

    // (c) alternated, so that both see the same machine.
    std::vector<double> version;
    std::vector<double> bare;
    for (int i = 0; i <= 51; ++i) {
        const Bench::Timed v = Bench::run(Cli, {"--version"});
        const Bench::Timed b = Bench::run(Bare, {});
        if (v.status != 0 || b.status != 0)
            return fail("--version or the bare program failed");
        if (i > 0) {
            version.push_back(v.ms);
            bare.push_back(b.ms);
        }
    }
    const double versionMs = Bench::median(version);
    const double bareMs = Bench::median(bare);
    std::printf(
        "start to exit, 51 runs, alternated: qk4710 --version median %.2f ms, bare Qt Core program "
        "%.2f ms\n",
        versionMs, bareMs);

    // (d)
    VirtualReader quiet(9600);
    QProcess monitor;
    monitor.setProcessEnvironment(Bench::environment({}));
    monitor.start(Cli, {"monitor", "--port", quiet.devicePath(), "--baud", "9600", "-q"});
    if (!monitor.waitForStarted())
        return fail("monitor did not start");
    QThread::msleep(500);
    const double cpu0 = Bench::cpuSeconds(monitor.processId());
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(10);
    const double idle =
        100.0 * (Bench::cpuSeconds(monitor.processId()) - cpu0) / (double(wall.elapsed()) / 1000);
    monitor.terminate();
    monitor.waitForFinished(5000);
    std::printf("monitor waiting 10 s with nothing arriving: %.3f %% of a core\n", idle);

    // (e)
    VirtualReader silent1(9600), reader2(19200), silent3(9600);
    silent1.setBehaviour(VirtualReader::Behaviour::Silent);
    silent3.setBehaviour(VirtualReader::Behaviour::Silent);
    const double parallelFloor = 3 * (10 + 800);
    std::vector<double> parallel;
    for (int i = 0; i <= Runs; ++i) {
        const Bench::Timed t =
            Bench::run(Cli, {"find", "-q"},
                       {silent1.devicePath(), reader2.devicePath(), silent3.devicePath(), {}});
        if (t.status != 0)
            return fail("find did not find the reader on COM2");
        if (i > 0)
            parallel.push_back(t.ms);
    }
    const double parallelMs = Bench::median(parallel);
    std::printf("find, silent COM1 and COM3, COM2 at 19200 (attempt 10), %d runs: median %.1f ms; "
                "floor %.1f ms (COM1's three attempts, 3 x (10 + 800))\n",
                Runs, parallelMs, parallelFloor);

    // (f)
    VirtualReader written(19200);
    const double travelWritten = Bench::travelMs(written.devicePath(), 19200, Request, '0');
    std::vector<double> ackWritten;
    for (int i = 0; i < 11; ++i)
        ackWritten.push_back(Bench::travelMs(written.devicePath(), 19200, command, char(0xAA), 1));
    const double rewriteFloor =
        (10 + 800) + (10 + travelWritten) + Bench::median(ackWritten) + (10 + travelWritten);
    std::vector<double> rewrite;
    for (int i = 0; i <= Runs; ++i) {
        const Bench::Timed t = Bench::run(Cli, {"write", file, "-q"}, {written.devicePath()});
        if (t.status != 0)
            return fail("the second write did not succeed");
        if (i > 0)
            rewrite.push_back(t.ms);
    }
    const double rewriteMs = Bench::median(rewrite);
    std::printf("write again, COM1 at 19200 written with the same file, %d runs: median %.1f ms; "
                "floor %.1f ms (10 + 800 at 9600, 10 + %.2f identify, %.2f ack, 10 + %.2f "
                "identify)\n",
                Runs, rewriteMs, rewriteFloor, travelWritten, Bench::median(ackWritten),
                travelWritten);

    // Each ratio: the median of the runs' own ratios, with their spread (one run on a busy
    // machine can stray past a target that the median meets).
    const auto against = [](const std::vector<double> &runs, double floor) {
        std::vector<double> ratios;
        for (double ms : runs)
            ratios.push_back(ms / floor);
        return spreadOf(ratios);
    };
    std::vector<double> versionRatios;
    for (size_t i = 0; i < version.size(); ++i)
        versionRatios.push_back(version[i] / bare[i]); // each pair ran back to back
    std::printf("cli: find %s the floor (target <= 1.10x); write %s (target <= 1.1x); "
                "--version %s a bare program (target <= 1.2x); monitor idle %.3f %% of a core "
                "(target <= 0.2 %%); find at once %s COM1's three attempts (target <= "
                "1.05x); write again %s two attempts and the write (target <= 1.05x)\n",
                shown(against(find, findFloor), "%.3fx").c_str(),
                shown(against(write, writeFloor), "%.3fx").c_str(),
                shown(spreadOf(versionRatios), "%.3fx").c_str(), idle,
                shown(against(parallel, parallelFloor), "%.3fx").c_str(),
                shown(against(rewrite, rewriteFloor), "%.3fx").c_str());
    return 0;
}
