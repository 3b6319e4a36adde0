// qk4710 monitor on a flood: a pseudo-terminal that sends bytes without a delimiter and without a
// pause. Monitor cuts it into reads of 4096 bytes and prints each; the reference is cat(1)
// draining the same flood from the same kind of pty. Prints the rates, monitor's processor time
// and its peak memory, and the ratio of monitor's rate to cat's.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr qint64 Reads = 25000; // of 4096 bytes: 102.4 MB
constexpr qint64 Bytes = Reads * 4096;

struct Run
{
    double seconds = 0;
    double cpuSeconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

// Starts the program on a fresh pty's slave, floods the master until it ends.
Run flood(const QString &program, const QStringList &args, bool waitForNote)
{
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    // The program opens the device by its name; inherited ends would keep the pty alive.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    const QString device = QString::fromLocal8Bit(::ttyname(slave));
    QStringList arguments = args;
    arguments.replaceInStrings(QStringLiteral("DEVICE"), device);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (int n = 1; n <= 4; ++n)
        env.insert(QStringLiteral("QK4710_COM%1").arg(n),
                   QStringLiteral("/nonexistent/ttyQK%1").arg(n));
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    if (waitForNote) {
        QByteArray err;
        while (!err.contains("monitoring") && process.waitForReadyRead(10000))
            err += process.readAllStandardError();
    } else {
        QThread::msleep(200);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const QByteArray chunk(65536, 'A');
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    // cat gets exactly the bytes; monitor ends by itself after its count.
    while (clock.elapsed() < 120000 &&
           (waitForNote ? process.state() == QProcess::Running : sent < Bytes)) {
        const qint64 n = ::write(master, chunk.constData(), size_t(chunk.size()));
        if (n > 0)
            sent += n;
        else if (errno == EAGAIN)
            ::usleep(200);
        if (waitForNote)
            process.waitForFinished(0);
    }
    if (!waitForNote) { // the end of the flood: cat reads EIO and ends
        ::close(master);
        master = -1;
    }
    ::close(slave);
    process.waitForFinished(120000);
    Run run;
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (master >= 0)
        ::close(master);
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const double mb = double(Bytes) / 1e6;
    const Run monitor = flood(
        QStringLiteral(QK4710_CLI),
        {"monitor", "--port", "DEVICE", "--baud", "9600", "--count", QString::number(Reads)}, true);
    if (monitor.status != 0) {
        std::fprintf(stderr, "bench-monitor: monitor ended with %d\n", monitor.status);
        return 1;
    }
    // The children's figures add up: cat's run counts after monitor's.
    const Run cat = flood(QStringLiteral("cat"), {"DEVICE"}, false);
    const double monitorRate = mb / monitor.seconds;
    const double catRate = mb / cat.seconds;
    std::printf("monitor, %.1f MB without delimiter or pause: %.2f s (%.1f MB/s), processor "
                "%.2f s, peak memory %.1f MB; cat on the same flood: %.2f s (%.1f MB/s); "
                "ratio %.2f\n",
                mb, monitor.seconds, monitorRate, monitor.cpuSeconds,
                double(monitor.maxRssKb) / 1024.0, cat.seconds, catRate, monitorRate / catRate);
    return 0;
}
