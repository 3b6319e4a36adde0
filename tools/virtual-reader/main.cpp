// qk4710-virtual-reader: a simulated reader on a pseudo-terminal, for trying the utility and
// for tests without hardware.
#include "VirtualReader.h"
#include "qk4710/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

// Index 0 is the read end, 1 the write end. main() fills both before it installs the handlers, so
// onSignal() never sees the -1 values.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // A handler may interrupt a lock or an allocation halfway, so it does no more than write(),
    // which POSIX allows here. The byte's value is never looked at; its arrival is the message.
    const char byte = 1;
    // The write end does not block. When the pipe is full the write fails, and nothing is lost,
    // since the bytes already waiting wake the main loop.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// Log lines come from the reader's thread as well as from the main thread.
std::mutex outputMutex;

void printLine(const QString &line)
{
    // Taken before the clock is read, so the time stamps appear in rising order and not just as
    // whole lines.
    const std::lock_guard lock(outputMutex);
    const QByteArray text =
        (QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + line + '\n')
            .toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // Into a pipe or file stdout is fully buffered; without the flush a test reading the log would
    // wait for lines already written.
    std::fflush(stdout);
}

void printError(const QString &line)
{
    const QByteArray text =
        (QCoreApplication::applicationName() + ": " + line + '\n').toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

} // namespace

// Returns 2 for an option value refused by the checks below, 1 when the pty, the signal pipe or
// the link cannot be set up, otherwise the event loop's code, which is 0 after quit().
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qk4710-virtual-reader"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QK4710_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated QK-4710 reader on a pseudo-terminal. Point the utility at the "
                       "device it prints (QK4710_COM1=<path>) to try it without a reader."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption baudOption(
        QStringLiteral("baud"), QStringLiteral("The speed the reader works at (default 9600)."),
        QStringLiteral("N"), QStringLiteral("9600"));
    const QCommandLineOption linkOption(
        QStringLiteral("link"),
        QStringLiteral("Make a symbolic link PATH to the device; removed on exit."),
        QStringLiteral("PATH"));
    const QCommandLineOption answerOption(
        QStringLiteral("answer"),
        QStringLiteral("The identification answer (default \"QK4710 V1.3\", CR LF is added)."),
        QStringLiteral("TEXT"));
    const QCommandLineOption behaviourOption(
        QStringLiteral("behaviour"),
        QStringLiteral("normal, silent, noack, lateack, unacked, noise, stream, anyrate or "
                       "tokenwaiting (default normal)."),
        QStringLiteral("B"), QStringLiteral("normal"));
    const QCommandLineOption ackDelayOption(
        QStringLiteral("ack-delay"),
        QStringLiteral("With lateack: milliseconds before the AA (default 500)."),
        QStringLiteral("MS"), QStringLiteral("500"));
    const QCommandLineOption tokensOption(
        QStringLiteral("tokens"), QStringLiteral("Send a token read every SECONDS seconds."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption comOption(
        QStringLiteral("com"), QStringLiteral("The COM number named in the hint (default 1)."),
        QStringLiteral("N"), QStringLiteral("1"));
    parser.addOptions({baudOption, linkOption, answerOption, behaviourOption, ackDelayOption,
                       tokensOption, comOption});
    // Handles --help, --version and unknown options by ending the process itself.
    parser.process(app);

    bool ok = false;
    // toInt() takes the whole text or nothing: "9600" passes, "9600x" clears ok. Each conversion
    // overwrites ok, so it must be tested before the next one.
    const qint32 baud = parser.value(baudOption).toInt(&ok);
    if (!ok || baud <= 0) {
        printError(QStringLiteral("--baud needs a positive number"));
        return 2;
    }
    VirtualReader::Behaviour behaviour{};
    if (!VirtualReader::parseBehaviour(parser.value(behaviourOption), &behaviour)) {
        printError(
            QStringLiteral("--behaviour must be normal, silent, noack, lateack, unacked, noise, "
                           "stream, anyrate or tokenwaiting"));
        return 2;
    }
    const int ackDelay = parser.value(ackDelayOption).toInt(&ok);
    if (!ok || ackDelay < 0) {
        printError(QStringLiteral("--ack-delay needs a number of milliseconds"));
        return 2;
    }
    // 0 means no token reads; the check below refuses a given 0, so the two cases stay apart.
    double tokenSeconds = 0;
    if (parser.isSet(tokensOption)) {
        tokenSeconds = parser.value(tokensOption).toDouble(&ok);
        if (!ok || tokenSeconds <= 0) {
            printError(QStringLiteral("--tokens needs a positive number of seconds"));
            return 2;
        }
    }
    const int com = parser.value(comOption).toInt(&ok);
    if (!ok || com < 1) {
        printError(QStringLiteral("--com needs a COM number from 1"));
        return 2;
    }

    VirtualReader reader(baud);
    if (!reader.isValid()) {
        printError(QStringLiteral("cannot open a pseudo-terminal"));
        return 1;
    }
    // The reader's thread is already running, but the path is printed only further down, after the
    // settings are in place.
    reader.setBehaviour(behaviour);
    reader.setAckDelayMs(ackDelay);
    if (parser.isSet(answerOption))
        reader.setIdAnswer(parser.value(answerOption).toLocal8Bit() + "\r\n");
    // printLine() fits the logger's rule: it takes only its own lock and never calls the reader.
    reader.setLogger(printLine);

    // Signals first, so that an early SIGTERM cannot leave the link behind.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        printError(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Closing the terminal sends SIGHUP, whose default action would end the process without the
    // cleanup after exec().
    sigaction(SIGHUP, &action, nullptr);
    // A signal that comes before exec() leaves its byte in the pipe, and the notifier fires once
    // the loop runs. A direct quit() that early would have no effect.
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        char byte;
        // Empties the pipe, or the notifier would fire again for the same bytes. The loop ends
        // because the read end does not block: read() returns -1 when nothing is left.
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });

    QString link;
    if (parser.isSet(linkOption)) {
        // Made absolute so that the printed setting also works for a program started in another
        // directory.
        link = QFileInfo(parser.value(linkOption)).absoluteFilePath();
        const QFileInfo existing(link);
        // exists() follows links, so a dangling link counts as absent and passes, and a link to
        // something present passes by isSymLink(). A regular file or directory stops here.
        if (existing.exists() && !existing.isSymLink()) {
            printError(QStringLiteral("%1 exists and is not a link").arg(link));
            return 1;
        }
        // A stale link of an earlier run is replaced: stopping and starting again at the same
        // link is how a reader is unplugged and plugged back in.
        if (!reader.linkAt(link)) {
            printError(QStringLiteral("cannot make the link %1").arg(link));
            return 1;
        }
    }

    QTimer tokenTimer;
    if (tokenSeconds > 0) {
        // Touch, then take the token away halfway to the next read.
        QObject::connect(&tokenTimer, &QTimer::timeout, &app, [&] {
            reader.sendToken();
            // With --tokens 2 the interval is 2000 ms: read at 2 s, removal at 3 s, next read at 4
            // s. The references captured here stay valid because timers fire only inside exec(),
            // while main()'s locals live.
            QTimer::singleShot(tokenTimer.interval() / 2, &app, [&] { reader.sendRemoval(); });
        });
        // The cast drops fractions of a millisecond: 1.2345 s becomes 1234 ms. The first read
        // comes after one full interval, not at the start.
        tokenTimer.start(int(tokenSeconds * 1000));
    }

    // The link is preferred because its name stays the same over restarts, while the pty number
    // may change.
    const QString shown = link.isEmpty() ? reader.devicePath() : link;
    // The bare device path is always the first line of output. With --link /tmp/r --com 2 the
    // lines are, for example, "/dev/pts/5", "link /tmp/r" and "QK4710_COM2=/tmp/r".
    std::printf("%s\n", qPrintable(reader.devicePath()));
    if (!link.isEmpty())
        std::printf("link %s\n", qPrintable(link));
    std::printf("QK4710_COM%d=%s\n", com, qPrintable(shown));
    std::fflush(stdout);
    printLine(QStringLiteral("reader at %1 baud, %2; Ctrl+C ends")
                  .arg(baud)
                  .arg(VirtualReader::behaviourName(behaviour)));

    const int rc = QCoreApplication::exec();
    // Cleared before the shutdown, so that "ended" closes the log.
    reader.setLogger({});
    reader.vanish(); // removes the link
    printLine(QStringLiteral("ended"));
    return rc;
}
