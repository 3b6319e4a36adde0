// The automatic search against virtual readers.
// (a) A reader on COM3 at 1200 baud, only COM3 present: the time from the start of AutoSearch
//     until its found steps are done, against the protocol floor: the seven 10 ms pauses, one
//     full 800 ms wait (COM3 at 9600, where the reader stays silent) and the reply's travel.
// (b) Four silent readers on COM1..COM4: CPU use of the full 40-attempt search.
#include "BenchPrompts.h"
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "link/AutoSearch.h"
#include "link/Frmmsg1.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void mapPorts(const QString (&paths)[4])
{
    for (int n = 1; n <= 4; ++n) {
        const QByteArray name = "QK4710_COM" + QByteArray::number(n);
        const QString path =
            paths[n - 1].isEmpty() ? QStringLiteral("/nonexistent/ttyQK%1").arg(n) : paths[n - 1];
        qputenv(name.constData(), path.toLocal8Bit());
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Closes the result as the user's OK would, so the next search makes its window anew.
void confirm()
{
    if (Frmmsg1 *result = Forms::find<Frmmsg1>())
        result->Cmd1_Click();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchPrompts prompts;
    Prompts::install(&prompts);
    Forms::slot<frmMain>() = new frmMain(); // the main window without its start-up
    frmMain &w = *Forms::slot<frmMain>();
    w.show();
    MSComm &port = w.port();

    // The reply's travel: query out, answer in, on an open port at the reader's rate.
    VirtualReader reader(1200);
    std::vector<double> travel;
    {
        MSComm probe;
        probe.setCommDevice(reader.devicePath());
        probe.setSettings(QStringLiteral("1200,n,8,1"));
        if (!probe.setPortOpen(true)) {
            std::fprintf(stderr, "cannot open the virtual reader: %s\n",
                         qPrintable(probe.errorDescription()));
            return 1;
        }
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            probe.Output(QByteArray("\x1b\x00\x0d", 3));
            const auto reply = Module1::WaitReply(probe, QStringLiteral("0"), 800);
            travel.push_back(double(t.nsecsElapsed()) / 1e6);
            if (!reply || reply->isEmpty()) {
                std::fprintf(stderr, "the virtual reader did not answer\n");
                return 1;
            }
        }
    }
    const double travelMs = median(travel);
    const double floorMs = 7 * 10 + 800 + travelMs;

    // (a) Found at the seventh attempt. The first run loads fonts and the settings window.
    mapPorts({QString(), QString(), reader.devicePath(), QString()});
    constexpr int Runs = 7;
    std::vector<double> found;
    for (int run = 0; run <= Runs; ++run) {
        port.setPortOpen(false);
        confirm();
        QElapsedTimer t;
        t.start();
        AutoSearch(SearchChoices::menu());
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (Module1::comSetting != QLatin1String("Com3,1200,n,8,1")) {
            std::fprintf(stderr, "the search did not find the reader: '%s'\n",
                         qPrintable(Module1::comSetting));
            return 1;
        }
        if (run > 0)
            found.push_back(ms);
    }
    const double foundMs = median(found);
    const double worstMs = *std::max_element(found.begin(), found.end());
    std::printf("found on COM3 at 1200 (attempt 7), %d runs: median %.1f ms, worst %.1f ms; "
                "floor %.1f ms (7 x 10 + 800 + travel %.2f ms)\n",
                Runs, foundMs, worstMs, floorMs, travelMs);
    port.setPortOpen(false);
    confirm();

    // (b) 40 attempts, every port opens, nothing answers.
    std::vector<std::unique_ptr<VirtualReader>> silent;
    QString paths[4];
    for (int n = 0; n < 4; ++n) {
        silent.push_back(std::make_unique<VirtualReader>(9600));
        silent.back()->setBehaviour(VirtualReader::Behaviour::Silent);
        paths[n] = silent.back()->devicePath();
    }
    mapPorts(paths);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const double thread0 = cpuSeconds(RUSAGE_THREAD);
    AutoSearch(SearchChoices::menu());
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpuPercent = 100.0 * (cpuSeconds(RUSAGE_SELF) - cpu0) / seconds;
    const double threadPercent = 100.0 * (cpuSeconds(RUSAGE_THREAD) - thread0) / seconds;
    int heard = 0;
    for (const auto &r : silent)
        heard += int(r->receivedBytes().count(QByteArray("\x1b\x00\x0d", 3)));
    std::printf("40-attempt search, four silent ports: %.2f s, %d queries heard, cpu %.2f %% of "
                "a core (search thread %.2f %%, the rest is the four readers)\n",
                seconds, heard, cpuPercent, threadPercent);

    Prompts::install(nullptr);
    Forms::destroy<frmMain>();
    std::printf("search: found in %.1f ms = %.3fx the floor of %.1f ms (target <= 1.02x); "
                "40 silent attempts cpu %.2f %% of a core (target <= 1 %%)\n",
                foundMs, foundMs / floorMs, floorMs, cpuPercent);
    return 0;
}
