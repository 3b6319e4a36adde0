/*
 * Writes the program's output to the two standard streams and keeps track of whether that worked.
 * Text passes through put, which flushes after each write and hands an error to fail. That marks
 * the stream as failed, reports a loss on standard output and calls the handler at the first
 * failure. The level, the progress state and the failure flags are shared by the whole program.
 * finish belongs at the very end, since it flushes what is left and may replace the exit status.
 */
#include "cli/Console.h"

#include "cli/ExitStatus.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

namespace Console {

namespace {

Level current = Level::Normal;
// True while a progress line without a line end stands on the terminal; other lines on standard
// error must erase it first.
bool progressShown = false;
bool outFailed = false;
bool errFailed = false;
bool outClosed = false; // closed by the caller: whatever was due there is lost
std::function<void()> failureHandler;

bool &failedFlag(FILE *stream)
{
    return stream == stdout ? outFailed : errFailed;
}

// A stream that failed once takes nothing more: lines after a gap would read as the whole.
void fail(FILE *stream, int error)
{
    // Taken before the flag is set, and over both streams, so that the handler is not called again
    // when the second stream fails later.
    const bool first = !outFailed && !errFailed;
    failedFlag(stream) = true;
    // Written with fwrite rather than put, so a failure of this message just sets errFailed and
    // does not enter fail again. An error number of 0 is told as EIO.
    if (stream == stdout && !errFailed) {
        const QByteArray line = QByteArray(progressShown ? "\r\x1b[K" : "") +
                                "qk4710: standard output could not be written: " +
                                QByteArray(std::strerror(error ? error : EIO)) + '\n';
        if (std::fwrite(line.constData(), 1, size_t(line.size()), stderr) != size_t(line.size()) ||
            std::fflush(stderr) != 0)
            errFailed = true;
        progressShown = false;
    }
    if (first && failureHandler)
        failureHandler();
}

void put(FILE *stream, const QByteArray &bytes)
{
    if (failedFlag(stream))
        return;
    // An empty write loses nothing and so does not count as a failure.
    if (stream == stdout && outClosed && !bytes.isEmpty()) {
        fail(stream, EBADF);
        return;
    }
    // Cleared so that an old error number is not reported for this write. The flush makes a full
    // device or a broken pipe show up here, at the line concerned, not at some later one.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()) ||
        std::fflush(stream) != 0)
        fail(stream, errno);
}

void clearProgress()
{
    if (progressShown) {
        // Returns to the start of the line and erases to its end, so the next text starts on an
        // empty line.
        put(stderr, "\r\x1b[K");
        progressShown = false;
    }
}

} // namespace

void setLevel(Level level)
{
    current = level;
}

Level level()
{
    return current;
}

void out(const QString &line, bool force)
{
    if (current == Level::Quiet && !force)
        return;
    put(stdout, (line + QLatin1Char('\n')).toUtf8());
}

void outRaw(const QByteArray &bytes)
{
    put(stdout, bytes);
}

void outJson(const QJsonValue &value)
{
    QByteArray text;
    // Anything that is not an object is written as an array; a value that is neither comes out as
    // "[]".
    if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    put(stdout, text + '\n');
}

void errRaw(const QByteArray &bytes)
{
    put(stderr, bytes);
}

void error(const QString &line)
{
    clearProgress();
    put(stderr, (QStringLiteral("qk4710: ") + line + QLatin1Char('\n')).toUtf8());
}

void note(const QString &line)
{
    if (current == Level::Quiet)
        return;
    clearProgress();
    put(stderr, (line + QLatin1Char('\n')).toUtf8());
}

void exchange(const QString &where, qint32 baud, bool sent, const QByteArray &bytes)
{
    // verbose tests the level too, but testing it here saves formatting the time and the hex text
    // for a line that is not shown.
    if (current != Level::Verbose)
        return;
    verbose(QStringLiteral("%1 %2 %3 %4 %5")
                .arg(timeOfDay(), where)
                .arg(baud)
                .arg(QLatin1Char(sent ? '>' : '<'))
                .arg(hexPairs(bytes)));
}

void verbose(const QString &line)
{
    if (current != Level::Verbose)
        return;
    clearProgress();
    put(stderr, (line + QLatin1Char('\n')).toUtf8());
}

bool stderrIsTerminal()
{
    // Asked once and kept for the rest of the run.
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return terminal;
}

void progress(const QString &line)
{
    if (!stderrIsTerminal() || current == Level::Quiet)
        return;
    if (line.isEmpty()) {
        clearProgress();
        return;
    }
    // No line end is written, so the next progress text overwrites this one in place.
    put(stderr, "\r\x1b[K" + line.toUtf8());
    progressShown = true;
}

void setOutputClosed()
{
    outClosed = true;
}

bool outputFailed()
{
    return outFailed || errFailed;
}

void onOutputFailed(std::function<void()> handler)
{
    failureHandler = std::move(handler);
    // Covers a write that failed before the handler was set. fail will not call it in that case,
    // since it does so only for the first failure.
    if (failureHandler && outputFailed())
        failureHandler();
}

int finish(int status)
{
    // Text written past Console (CLI11's help goes through std::cout) may wait in the buffers.
    for (FILE *stream : {stdout, stderr}) {
        if (failedFlag(stream))
            continue;
        errno = 0;
        // ferror also finds an error left by an earlier write that went past put, even when this
        // flush has nothing to do. errno may then still be 0.
        if (std::fflush(stream) != 0 || std::ferror(stream))
            fail(stream, errno);
    }
    // A status that stands for a signal is kept even when output was lost.
    if (outputFailed() && !ExitStatus::isSignalled(status))
        return ExitStatus::Output;
    return status;
}

QString timeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString hexPairs(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\x1b':
            out += QLatin1String("\\e");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        // Doubled so that a backslash followed by "r" in the text stays distinct from an escaped
        // carriage return.
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        default:
            // Padded to two digits: 0x07 gives "7" and is shown as "\x07", while 0x9B becomes
            // "\x9B". Everything from 0xA0 up is kept, including the surrogate halves of
            // characters beyond 16 bits.
            if (u < 0x20 || (u >= 0x7F && u < 0xA0))
                out += QStringLiteral("\\x") +
                       QString::number(uint(u), 16).toUpper().rightJustified(2, u'0');
            else
                out += c;
        }
    }
    return out;
}

} // namespace Console
