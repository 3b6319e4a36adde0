#include "cli/Console.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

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
bool progressShown = false;

void put(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void clearProgress()
{
    if (progressShown) {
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
    if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    put(stdout, text + '\n');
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
    put(stderr, "\r\x1b[K" + line.toUtf8());
    progressShown = true;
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
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        default:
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
