#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <optional>

// Cuts what a reader sends into its reads: each ends at the delimiter (the setting file's, or
// without one any of CR LF, CR, LF and TAB), or when the line has been quiet for a while (the
// on-remove characters come without a delimiter).
class ReadFramer : public QObject
{
    Q_OBJECT
public:
    static constexpr int QuietMs = 100;

    explicit ReadFramer(std::optional<QByteArray> delimiter, QObject *parent = nullptr);

    void feed(const QByteArray &bytes);
    // Hands out what waits, as a read without delimiter.
    void flush();

signals:
    // One read with its delimiter (delimited) or what came before a quiet line.
    void read(const QByteArray &bytes, bool delimited);

private:
    // Where the first read in m_pending ends (just after its delimiter), or -1.
    qsizetype readEnd() const;

    std::optional<QByteArray> m_delimiter;
    QByteArray m_pending;
    QTimer m_quiet;
};
