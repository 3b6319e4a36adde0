#include "cli/ReadFramer.h"

ReadFramer::ReadFramer(std::optional<QByteArray> delimiter, QObject *parent)
    : QObject(parent), m_delimiter(std::move(delimiter))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &ReadFramer::flush);
}

qsizetype ReadFramer::readEnd() const
{
    if (m_delimiter) {
        const qsizetype at = m_pending.indexOf(*m_delimiter);
        return at < 0 ? -1 : at + m_delimiter->size();
    }
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        const char c = m_pending.at(i);
        if (c == '\n' || c == '\t')
            return i + 1;
        if (c == '\r') {
            if (i + 1 >= m_pending.size())
                return -1; // an LF may follow
            return m_pending.at(i + 1) == '\n' ? i + 2 : i + 1;
        }
    }
    return -1;
}

void ReadFramer::feed(const QByteArray &bytes)
{
    m_pending += bytes;
    for (qsizetype end = readEnd(); end > 0; end = readEnd()) {
        const QByteArray one = m_pending.left(end);
        m_pending.remove(0, end);
        emit read(one, true);
    }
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
    const QByteArray one = m_pending;
    m_pending.clear();
    // A lone CR at the end is a delimiter whose LF did not come.
    emit read(one, !m_delimiter && one.endsWith('\r'));
}
