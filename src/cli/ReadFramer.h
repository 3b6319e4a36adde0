#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <optional>

// Cuts what a reader sends into its reads: each ends at the delimiter (the setting file's, or
// without one any of CR LF, CR, LF and TAB), when the line has been quiet for a while (the
// on-remove characters come without a delimiter), or at MaxRead bytes (a stream that never
// delimits nor pauses is still shown as it comes). Each byte is looked at once.
class ReadFramer : public QObject
{
    Q_OBJECT
public:
    static constexpr int QuietMs = 100;
    static constexpr qsizetype MaxRead = 4096;

    explicit ReadFramer(std::optional<QByteArray> delimiter, QObject *parent = nullptr);

    void feed(const QByteArray &bytes);
    // Hands out what waits, as a read without delimiter.
    void flush();

signals:
    // One read with its delimiter (delimited) or what came before a quiet line or the limit.
    void read(const QByteArray &bytes, bool delimited);

private:
    // Where the read that starts at from ends (just after its delimiter), or -1; looks only at
    // bytes not looked at before.
    qsizetype readEnd(qsizetype from);

    std::optional<QByteArray> m_delimiter;
    QByteArray m_pending;
    qsizetype m_scanned = 0; // m_pending before this holds no delimiter's start
    qsizetype m_end = -1;    // the end of a delimiter found and not yet reached
    QTimer m_quiet;
};
