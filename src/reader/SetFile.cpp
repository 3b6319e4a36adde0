#include "reader/SetFile.h"

#include "reader/Protocol.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SetFile {

namespace {

// Positions count from 1, as in the layout of the command text.
QChar at(const QString &text, int position)
{
    return text.at(position - 1);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool isUpperHex(QChar c)
{
    return isDigit(c) || (c >= u'A' && c <= u'F');
}
// The digit values of the decoding rules: "0".."9" by their value, a letter by its code - 55.
int digitValue(QChar c)
{
    return isDigit(c) ? c.unicode() - '0' : c.unicode() - 55;
}

QString shown(QString chars)
{
    for (QChar &c : chars) {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u'?';
    }
    return u'"' + chars + u'"';
}

bool refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

// The two list codes that are read whole, as the rules read them: a letter in second place
// counts alone ("0A" = 10, first character any digit), two digits are decimal.
bool codeValue(QChar first, QChar second, int *value)
{
    if (!isDigit(first))
        return false;
    if (second.unicode() >= 65) {
        if (second > u'F')
            return false;
        *value = digitValue(second);
        return true;
    }
    if (!isDigit(second))
        return false;
    *value = digitValue(first) * 10 + digitValue(second);
    return true;
}

bool formCharPosition(QChar first, QChar second, int *position)
{
    int value = 0;
    if (!codeValue(first, second, &value) || value > 15)
        return false;
    *position = value;
    return true;
}

// The entry's value, one more than its position; "10" is the sixteenth entry.
bool charCountPosition(QChar first, QChar second, int *position)
{
    int value = 0;
    if (first == u'1' && second == u'0')
        value = 16;
    else if (!codeValue(first, second, &value) || value < 1 || value > 16)
        return false;
    *position = value - 1;
    return true;
}

bool decodeField(const QString &text, int firstSlot, const char *name, QString *field, QString *why)
{
    field->clear();
    for (int slot = 0; slot < 7; ++slot) {
        const int position = firstSlot + 3 * slot;
        const QChar high = at(text, position);
        const QChar low = at(text, position + 1);
        if (high == u'f') // lowercase: the fill of an empty slot ends the field
            return true;
        if (!isUpperHex(high) || !isUpperHex(low)) {
            return refuse(why, QStringLiteral("the %1 character %2 at position %3 is not a "
                                              "character code")
                                   .arg(QLatin1String(name))
                                   .arg(slot + 1)
                                   .arg(position));
        }
        field->append(QChar(char16_t(digitValue(high) * 16 + digitValue(low))));
    }
    return true;
}

} // namespace

QString joinLines(const QByteArray &content)
{
    QString text;
    qsizetype start = 0;
    const qsizetype size = content.size();
    while (start < size && text.size() < MaxBytes) {
        qsizetype end = start;
        while (end < size && content.at(end) != '\r' && content.at(end) != '\n')
            ++end;
        text += QString::fromLatin1(content.constData() + start, end - start);
        if (end < size && content.at(end) == '\r' && end + 1 < size && content.at(end + 1) == '\n')
            ++end;
        start = end + 1;
    }
    return text;
}

std::optional<Decoded> decode(const QString &text, QString *why)
{
    if (text.size() != 101 && text.size() != 102) {
        refuse(
            why,
            QStringLiteral("it holds %1 characters, a setting holds 101 or 102").arg(text.size()));
        return std::nullopt;
    }
    if (!text.startsWith(Protocol::commandOpeningText())) {
        refuse(why,
               QStringLiteral("it does not begin with the QK-4710 command \"%1\"")
                   .arg(Protocol::commandOpeningText().trimmed()));
        return std::nullopt;
    }

    Decoded d;
    const QChar baud = at(text, 17);
    if (!isDigit(baud)) {
        refuse(why, QStringLiteral("the baud rate code %1 is not one of 00 to 09")
                        .arg(shown(text.mid(15, 2))));
        return std::nullopt;
    }
    d.baudIndex = digitValue(baud);

    const QChar delimiter = at(text, 23);
    if (delimiter < u'0' || delimiter > u'3') {
        refuse(why, QStringLiteral("the delimiter code %1 is not one of 00 to 03")
                        .arg(shown(text.mid(21, 2))));
        return std::nullopt;
    }
    d.delimiterIndex = digitValue(delimiter);

    d.lockTicked = at(text, 20) != u'0';

    if (!formCharPosition(at(text, 25), at(text, 26), &d.formCharIndex)) {
        refuse(why, QStringLiteral("the form character code %1 is not one of 00 to 0F")
                        .arg(shown(text.mid(24, 2))));
        return std::nullopt;
    }
    if (!charCountPosition(at(text, 28), at(text, 29), &d.charCountIndex)) {
        refuse(why, QStringLiteral("the number of characters code %1 is not one of 01 to 10")
                        .arg(shown(text.mid(27, 2))));
        return std::nullopt;
    }

    if (!decodeField(text, 34, "prefix", &d.prefix, why) ||
        !decodeField(text, 58, "postfix", &d.postfix, why) ||
        !decodeField(text, 82, "on-remove", &d.onRemove, why))
        return std::nullopt;
    return d;
}

ReadResult read(const QString &path)
{
    ReadResult result;
    const QFileInfo info(path);
    if (info.isDir()) {
        result.reason = QStringLiteral("it is a folder");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.reason = file.errorString();
        return result;
    }
    if (file.size() > MaxBytes) {
        result.status = ReadResult::TooLarge;
        result.reason = QStringLiteral("it is larger than %1 bytes").arg(MaxBytes);
        return result;
    }
    return read(static_cast<QIODevice &>(file));
}

ReadResult read(QIODevice &device)
{
    ReadResult result;
    // One byte more than allowed tells a file that grew, or a device that reports no size.
    QByteArray content;
    while (content.size() <= MaxBytes) {
        const QByteArray part = device.read(MaxBytes + 1 - content.size());
        if (part.isEmpty())
            break;
        content += part;
    }
    if (const auto *file = qobject_cast<QFileDevice *>(&device);
        file && file->error() != QFileDevice::NoError) {
        result.reason = file->errorString();
        return result;
    }
    if (content.size() > MaxBytes) {
        result.status = ReadResult::TooLarge;
        result.reason = QStringLiteral("it is larger than %1 bytes").arg(MaxBytes);
        return result;
    }
    result.status = ReadResult::Ok;
    result.text = joinLines(content);
    return result;
}

bool write(const QString &path, const QString &text, QString *why)
{
    const QByteArray line = text.toLatin1() + "\r\n";
    const QFileInfo info(path);
    if (info.isDir())
        return refuse(why, QStringLiteral("it is a folder"));

    if (info.exists() && !info.isFile()) {
        // A device or pipe cannot be replaced; write into it directly.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return refuse(why, file.errorString());
        if (file.write(line) != line.size() || !file.flush())
            return refuse(why, file.errorString());
        file.close();
        if (file.error() != QFileDevice::NoError)
            return refuse(why, file.errorString());
        return true;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return refuse(why, file.errorString());
    if (file.write(line) != line.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return refuse(why, reason);
    }
    if (!file.commit())
        return refuse(why, file.errorString());
    return true;
}

} // namespace SetFile
