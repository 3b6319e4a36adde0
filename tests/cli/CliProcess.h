#pragma once

#include "VirtualReader.h"
#include "serial/ComPortMap.h"
#include "serial/PortAccess.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

#include <chrono>
#include <thread>

// The program under test, run as a process. Its COM1..COM4 are always mapped: to the given
// devices, every other number to a path that does not exist.
struct CliRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
    QString errText() const { return QString::fromUtf8(err); }
    QString outText() const { return QString::fromUtf8(out); }
};

// The search's identification request, as the reader receives it.
inline const QByteArray Request("\x1b\x00\x0d", 3);

// The 34 bytes of the command that a setting file's text stands for.
inline QByteArray commandOf(const QByteArray &settingText)
{
    return QByteArray::fromHex(QByteArray(settingText).trimmed().replace(' ', ""));
}

// A lock file of the device left behind, or a process still holding it.
inline bool lockFileLeft(const QString &device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(u'/', u'_');
    return QFile::exists(QStringLiteral("/var/lock/LCK..") + name) ||
           PortAccess::lockHolder(device) != 0;
}

// A USB or ACM adapter plugged into this machine, which --all would reach besides the mapped
// COM numbers; tests of --all do not run then, so no real device is ever opened.
inline QString adapterOfThisMachine()
{
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (ComPortMap::isAdapterName(info.portName()))
            return info.systemLocation();
    return {};
}

// For a helper thread that changes a reader in the middle of a write: until the reader has
// received totalBytes and taken a configuration. False when that takes longer than timeoutMs;
// the test then fails on what the program did rather than hanging.
inline bool waitForConfiguration(VirtualReader &reader, qsizetype totalBytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    if (!reader.waitForReceived(totalBytes, timeoutMs))
        return false;
    while (reader.configurationCount() == 0) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

inline QProcessEnvironment cliEnvironment(const QMap<int, QString> &com = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (int n = 1; n <= 4; ++n)
        env.insert(QStringLiteral("QK4710_COM%1").arg(n),
                   com.value(n, QStringLiteral("/nonexistent/ttyQK%1").arg(n)));
    return env;
}

// variables: more of the environment (QK4710_RECORD, XDG_DATA_HOME, ...).
inline void startCli(QProcess &process, const QStringList &args, const QMap<int, QString> &com = {},
                     const QMap<QString, QString> &variables = {})
{
    QProcessEnvironment env = cliEnvironment(com);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
#ifdef Q_OS_LINUX
    // The program ends with the test: a test that crashed or timed out once left a watch running
    // for minutes, and it took every pseudo-terminal of the same number that a later test made.
    // (Kept with what the test itself does in the child.)
    process.setChildProcessModifier([also = process.childProcessModifier()] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (also)
            also();
    });
#endif
    process.start(QStringLiteral(QK4710_CLI), args);
}

// Signals the program a test started; false once it has ended. Its id is 0 then, and kill(0)
// would signal the whole process group: the test and the runner that started it.
inline bool signalCli(const QProcess &process, int signal)
{
    const qint64 pid = process.processId();
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

inline CliRun finishCli(QProcess &process, int timeoutMs = 30000)
{
    CliRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.status = -2; // hung
    } else {
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline CliRun runCli(const QStringList &args, const QMap<int, QString> &com = {},
                     const QByteArray &input = {}, int timeoutMs = 30000)
{
    QProcess process;
    startCli(process, args, com);
    if (!process.waitForStarted())
        return {};
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    return finishCli(process, timeoutMs);
}

// Until the process has printed text on standard error (kept in seen); false on timeout.
inline bool waitForErr(QProcess &process, const QString &text, QByteArray &seen,
                       int timeoutMs = 10000)
{
    process.setReadChannel(QProcess::StandardError);
    // The time is for the whole wait: a program that keeps writing other lines ends it too.
    const QDeadlineTimer deadline(timeoutMs);
    while (!QString::fromUtf8(seen).contains(text)) {
        if (deadline.hasExpired())
            return false;
        if (!process.waitForReadyRead(int(deadline.remainingTime())) &&
            process.state() != QProcess::Running)
            return false;
        seen += process.readAllStandardError();
        if (process.state() != QProcess::Running && !QString::fromUtf8(seen).contains(text))
            return false;
    }
    return true;
}

// The next line on standard output within timeoutMs (kept in pending until a line is whole);
// empty when none came.
inline QByteArray nextLine(QProcess &process, QByteArray &pending, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    process.setReadChannel(QProcess::StandardOutput);
    while (!pending.contains('\n') && !deadline.hasExpired()) {
        const bool more = process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        pending += process.readAllStandardOutput(); // also what a program that ended left
        if (!more && process.state() != QProcess::Running)
            break;
    }
    const qsizetype end = pending.indexOf('\n');
    if (end < 0)
        return {};
    const QByteArray line = pending.left(end);
    pending.remove(0, end + 1);
    return line;
}

// Whether text names the device as a word of its own: "/dev/pts/1" is not named in
// "/dev/pts/13  COM2", whichever numbers the system gave the test's pseudo-terminals.
inline bool namesDevice(const QString &text, const QString &device)
{
    const QRegularExpression word(
        QStringLiteral("(^|[\\s\"(])%1(?=$|[\\s:,)\"])").arg(QRegularExpression::escape(device)));
    return word.match(text).hasMatch();
}
