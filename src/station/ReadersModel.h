#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// The table "Readers": a row per device seen, by its node. A failed row stays, also after its
// device is unplugged, until that device is plugged in again. New rows and cell changes are
// gathered and told to the views by flushChanges(), so the window repaints at its own pace; a
// row unplugged goes at once.
class ReadersModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        PortColumn,
        DeviceColumn,
        ReaderColumn,
        ResultColumn,
        TimeColumn,
        ColumnCount
    };
    enum class State
    {
        Waiting, // seen, no job yet
        Running,
        Ok,
        Failed,
        Stopped // its job was ended by Stop before it sent the settings
    };
    enum Role
    {
        StateRole = Qt::UserRole + 1, // State as int
        PhaseRole,                    // the phase in words while it runs
        ProgressRole,                 // 0..100, or -1: not known
    };

    explicit ReadersModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void showDevice(const QString &node, const QString &port, const QString &device);
    void showReader(const QString &node, const QString &reader);
    void showPhase(const QString &node, const QString &phase, int percent);
    void showProgress(const QString &node, int percent); // of a running row, its phase kept
    void showResult(const QString &node, const QString &status, const QString &message, bool ok);
    // Stop ended its job (or its wait for one) before the settings went out.
    void showStopped(const QString &node);
    // Unplugged: the row goes, unless it failed. One whose job still runs (the job holds the
    // device, not its path) stays for the result: it goes then unless that failed.
    void removeDevice(const QString &node);
    void clear();

    // The row of a device, also one not shown yet (at or after rowCount()).
    int rowOf(const QString &node) const;
    State stateAt(int row) const { return m_rows.at(row).state; }

    // The rows changed since the last flush, told to the views now.
    void flushChanges();
    bool changesWaiting() const { return !m_changed.isEmpty(); }

    static QString mark(bool ok)
    {
        return ok ? QStringLiteral("\u2713") : QStringLiteral("\u2717");
    }

signals:
    void changed(); // a change waits for flushChanges()
    // A flush brought these rows new texts in the Device or Reader column.
    void textsShown(const QList<int> &rows);
    // A removal or a reset: texts of the Device or Reader column went.
    void textsChanged();

private:
    struct Row
    {
        QString node;
        QString port;
        QString device;
        QString reader;
        QString phase;
        int progress = -1;
        State state = State::Waiting;
        QString status;
        QString message;
        QDateTime time;
        bool gone = false; // unplugged while its job ran
    };

    Row *rowFor(const QString &node);
    // A change of the columns first..last of the node's row (the whole row by default);
    // texts: of its Device or Reader.
    void touch(const QString &node, int first = 0, int last = ColumnCount - 1, bool texts = false);
    void dropRow(int row);
    QString resultText(const Row &row) const;

    void reindex(); // after rows were removed

    QList<Row> m_rows;           // the first m_shown are the views'
    QHash<QString, int> m_rowOf; // each row's place, by node: a change per job step looks it up
    int m_shown = 0;
    // The columns changed since the last flush, by node: a job's progress changes only its
    // result, and the view repaints those cells, not every row and column between two changes.
    struct Columns
    {
        int first;
        int last;
        bool texts; // a device or reader text among them
    };
    QHash<QString, Columns> m_changed;
};
