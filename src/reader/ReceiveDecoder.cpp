/*
 * Turns received bytes into text, either as hex digits or as characters of a double-byte code
 * page. In text mode, bytes below 0x80 stand for themselves and any other byte takes the next one
 * as its partner, looked up in a table shared by all decoders of that code page. A lead byte at
 * the end of one call waits in leadByte for the next, so one stream needs one decoder and its
 * chunks in order.
 */
#include "reader/ReceiveDecoder.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <array>

// Every pair of the code page decoded once: the per-byte work then stays a table look-up.
struct ReceiveDecoder::PairTable
{
    // Rows start at lead 0x80: the pair 81 40 sits at 1 * 256 + 64 = 320.
    std::array<char32_t, 128 * 256> pairs{};

    explicit PairTable(const QByteArray &codePage)
    {
        pairs.fill(0xFFFD);
        // Stateless, so that a broken pair leaves nothing behind to spoil the next one.
        QStringDecoder decoder(codePage.constData(), QStringDecoder::Flag::Stateless);
        if (!decoder.isValid())
            return;
        char bytes[2];
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            bytes[0] = char(lead);
            for (int trail = 0; trail <= 0xFF; ++trail) {
                bytes[1] = char(trail);
                const QString text = decoder.decode(QByteArrayView(bytes, 2));
                const QList<uint> points = text.toUcs4();
                // Two bytes that decode to two characters are no pair and keep U+FFFD.
                if (points.size() == 1 && points[0] != 0xFFFD)
                    pairs[size_t((lead - 0x80) * 256 + trail)] = char32_t(points[0]);
            }
        }
    }

    char32_t at(unsigned char lead, unsigned char trail) const
    {
        if (lead < 0x80) // leadByte is public; a value set from outside must not misread
            return 0xFFFD;
        return pairs[size_t((lead - 0x80) * 256 + trail)];
    }
};

namespace {

std::shared_ptr<const ReceiveDecoder::PairTable> tableFor(const QByteArray &codePage)
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const ReceiveDecoder::PairTable>> tables;
    // Held while the table is built, so threads asking for the same code page build it once.
    const QMutexLocker lock(&mutex);
    auto &table = tables[codePage];
    if (!table)
        table = std::make_shared<const ReceiveDecoder::PairTable>(codePage);
    return table;
}

void appendCodePoint(char32_t point, QString &out)
{
    if (QChar::requiresSurrogates(point)) {
        out.append(QChar(QChar::highSurrogate(point)));
        out.append(QChar(QChar::lowSurrogate(point)));
    } else {
        out.append(QChar(char16_t(point)));
    }
}

} // namespace

ReceiveDecoder::ReceiveDecoder(QByteArrayView codePage) : m_codePage(codePage.toByteArray()) {}

// Needs m_table loaded; decode sees to that before its first pair.
void ReceiveDecoder::appendPair(unsigned char lead, unsigned char trail, QString &out) const
{
    appendCodePoint(m_table->at(lead, trail), out);
}

QString ReceiveDecoder::doubleByteCharacter(unsigned char lead, unsigned char trail) const
{
    if (lead < 0x80)
        return QString(QChar(0xFFFD));
    const auto table = m_table ? m_table : tableFor(m_codePage);
    QString text;
    appendCodePoint(table->at(lead, trail), text);
    return text;
}

void ReceiveDecoder::decode(QByteArrayView bytes, bool hex, QString &out)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    if (hex) {
        static constexpr char digits[] = "0123456789ABCDEF";
        out.reserve(out.size() + 3 * n);
        for (qsizetype i = 0; i < n; ++i) {
            // Values below 0x10 get a single digit: 0A becomes "A ", 1B becomes "1B ".
            if (b[i] >= 0x10)
                out.append(QLatin1Char(digits[b[i] >> 4]));
            out.append(QLatin1Char(digits[b[i] & 0x0F]));
            out.append(QLatin1Char(' '));
        }
        return;
    }
    out.reserve(out.size() + n);
    for (qsizetype i = 0; i < n; ++i) {
        // After a waiting lead even an ASCII byte is a trail, so it must not be taken as itself
        // here.
        if (b[i] < 0x80 && !leadWaiting) {
            out.append(QLatin1Char(char(b[i])));
            continue;
        }
        if (!m_table)
            m_table = tableFor(m_codePage);
        if (leadWaiting) {
            appendPair(leadByte, b[i], out);
            leadWaiting = false;
        } else if (i == n - 1) {
            leadByte = b[i];
            leadWaiting = true;
        } else {
            // Both bytes are used up even when the pair is undefined, giving one U+FFFD.
            appendPair(b[i], b[i + 1], out);
            ++i;
        }
    }
}
