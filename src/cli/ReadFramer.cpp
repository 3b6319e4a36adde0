/*
 * Collects incoming bytes in m_pending and emits them cut into reads. feed() appends, cuts as many
 * reads as it can and restarts the quiet timer for what remains; flush() hands out that rest when
 * the timer fires. m_scanned and m_end are offsets into m_pending that carry the search between
 * calls, so they must move whenever bytes are removed.
 */
#include "cli/ReadFramer.h"

ReadFramer::ReadFramer(std::optional<QByteArray> delimiter, QObject *parent)
    : QObject(parent), m_delimiter(std::move(delimiter))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &ReadFramer::flush);
}

qsizetype ReadFramer::readEnd(qsizetype from)
{
    if (m_end > from)
        return m_end;
    m_end = -1;
    const qsizetype size = m_pending.size();
    qsizetype i = qMax(from, m_scanned);
    if (m_delimiter) {
        // With 10 bytes, a 3-byte delimiter and no match, the next search starts at 8: bytes 8 and
        // 9 may be its first two.
        const qsizetype at = m_pending.indexOf(*m_delimiter, i);
        if (at >= 0)
            return m_end = at + m_delimiter->size();
        // A delimiter may have begun in the last bytes.
        m_scanned = qMax(i, size - m_delimiter->size() + 1);
        return -1;
    }
    for (; i < size; ++i) {
        const char c = m_pending.at(i);
        if (c == '\n' || c == '\t')
            return m_end = i + 1;
        if (c == '\r') {
            if (i + 1 >= size)
                break; // an LF may follow
            return m_end = m_pending.at(i + 1) == '\n' ? i + 2 : i + 1;
        }
    }
    m_scanned = i;
    return -1;
}

void ReadFramer::feed(const QByteArray &bytes)
{
    m_pending += bytes;
    qsizetype start = 0;
    while (start < m_pending.size()) {
        qsizetype end = readEnd(start);
        bool delimited = end > 0;
        // A read of 5000 bytes up to its delimiter goes out as 4096 undelimited and 904 delimited;
        // m_end keeps the delimiter already found.
        if (!delimited || end - start > MaxRead) {
            if (m_pending.size() - start < MaxRead)
                break;
            end = start + MaxRead;
            delimited = false;
        }
        const QByteArray one = m_pending.mid(start, end - start);
        start = end;
        m_scanned = qMax(m_scanned, start);
        emit read(one, delimited);
    }
    m_pending.remove(0, start);
    m_scanned -= start;
    if (m_end >= 0)
        m_end -= start;
    if (m_pending.isEmpty())
        m_quiet.stop();
    else
        m_quiet.start();
}

void ReadFramer::flush()
{
    m_quiet.stop();
    if (m_pending.isEmpty())
        return;
    // Copied and the state reset before the signal, so a slot that calls feed() starts from an
    // empty buffer.
    const QByteArray one = m_pending;
    m_pending.clear();
    m_scanned = 0;
    m_end = -1;
    // A lone CR at the end is a delimiter whose LF did not come.
    emit read(one, !m_delimiter && one.endsWith('\r'));
}
