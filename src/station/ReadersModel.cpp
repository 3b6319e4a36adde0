/*
 * A table of devices and their results that gathers quick changes and tells the views in batches.
 * The show methods change m_rows at once and note the columns in touch(), which emits changed()
 * for the first change waiting; flushChanges() then announces them all. m_rows may be longer than
 * m_shown: the rows past it are new devices that no view knows yet. Removing a shown row and
 * clear() are told at once. m_rowOf finds a row by its node and has to follow every shift in
 * m_rows.
 */
#include "station/ReadersModel.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

ReadersModel::ReadersModel(QObject *parent) : QAbstractTableModel(parent) {}

int ReadersModel::rowCount(const QModelIndex &parent) const
{
    // Not m_rows.size(): a view must not see a row before its insertion is announced.
    return parent.isValid() ? 0 : m_shown;
}

int ReadersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ReadersModel::resultText(const Row &row) const
{
    switch (row.state) {
    case State::Waiting:
        return tr("waiting");
    case State::Running:
        return row.phase;
    case State::Stopped:
        return tr("search stopped");
    case State::Ok:
    case State::Failed:
        break;
    }
    // With status "timeout" and message "no answer": the mark, then "timeout: no answer".
    QString text = mark(row.state == State::Ok) + u' ' + row.status;
    if (!row.message.isEmpty())
        text += QStringLiteral(": ") + row.message;
    return text;
}

QVariant ReadersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    const Row &row = m_rows.at(index.row());
    const bool finished = row.state == State::Ok || row.state == State::Failed;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case PortColumn:
            return row.port;
        case DeviceColumn:
            return row.device;
        case ReaderColumn:
            return row.reader;
        case ResultColumn:
            return resultText(row);
        case TimeColumn:
            return row.time.isValid() ? row.time.toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                                      : QString();
        }
        return {};
    case Qt::BackgroundRole:
        // Light colours with dark text, readable under any palette; the mark says it too.
        if (!finished)
            return {};
        return QBrush(row.state == State::Ok ? QColor(0xc8, 0xf0, 0xc8) : QColor(0xff, 0xc8, 0xc8));
    case Qt::ForegroundRole:
        return finished ? QVariant(QBrush(Qt::black)) : QVariant();
    case StateRole:
        return int(row.state);
    case PhaseRole:
        return row.phase;
    case ProgressRole:
        return row.progress;
    }
    return {};
}

QVariant ReadersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case PortColumn:
        return tr("Port");
    case DeviceColumn:
        return tr("Device");
    case ReaderColumn:
        return tr("Reader");
    case ResultColumn:
        return tr("Result");
    case TimeColumn:
        return tr("Time");
    }
    return {};
}

int ReadersModel::rowOf(const QString &node) const
{
    // -1 for a node without a row.
    return m_rowOf.value(node, -1);
}

void ReadersModel::reindex()
{
    // A removal moves every later row up by one, so the whole index is built anew.
    m_rowOf.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows.at(i).node, int(i));
}

ReadersModel::Row *ReadersModel::rowFor(const QString &node)
{
    // The pointer holds until m_rows next grows or shrinks.
    const int row = rowOf(node);
    return row < 0 ? nullptr : &m_rows[row];
}

void ReadersModel::touch(const QString &node, int first, int last, bool texts)
{
    // Read before the insert: one changed() stands for everything up to the next flush.
    const bool waiting = !m_changed.isEmpty();
    auto it = m_changed.find(node);
    if (it == m_changed.end())
        m_changed.insert(node, {first, last, texts});
    else
        *it = {qMin(it->first, first), qMax(it->last, last), it->texts || texts};
    if (!waiting)
        emit changed();
}

void ReadersModel::showDevice(const QString &node, const QString &port, const QString &device)
{
    Row fresh;
    fresh.node = node;
    fresh.port = port;
    fresh.device = device;
    fresh.time = QDateTime::currentDateTimeUtc();
    if (Row *row = rowFor(node)) { // plugged in again: its old result goes
        *row = fresh;
        touch(node, 0, ColumnCount - 1, true);
        return;
    }
    // The size before the append is the new row's number.
    m_rowOf.insert(node, int(m_rows.size()));
    m_rows.append(fresh); // shown by the next flush, with the other changes
    touch(node, 0, ColumnCount - 1, true);
}

void ReadersModel::showReader(const QString &node, const QString &reader)
{
    if (Row *row = rowFor(node)) {
        row->reader = reader;
        touch(node, ReaderColumn, ReaderColumn, true);
    }
}

void ReadersModel::showPhase(const QString &node, const QString &phase, int percent)
{
    if (Row *row = rowFor(node)) {
        row->state = State::Running;
        row->phase = phase;
        row->progress = qBound(-1, percent, 100);
        touch(node, ResultColumn, ResultColumn);
    }
}

void ReadersModel::showProgress(const QString &node, int percent)
{
    Row *row = rowFor(node);
    // Progress that comes after the result is ignored, so it can't disturb a finished row.
    if (row && row->state == State::Running && row->progress != percent) {
        row->progress = qBound(-1, percent, 100);
        touch(node, ResultColumn, ResultColumn);
    }
}

void ReadersModel::showResult(const QString &node, const QString &status, const QString &message,
                              bool ok)
{
    if (Row *row = rowFor(node)) {
        row->state = ok ? State::Ok : State::Failed;
        row->status = status;
        row->message = message;
        row->phase.clear();
        row->progress = -1;
        row->time = QDateTime::currentDateTimeUtc();
        touch(node);
        // The device was unplugged during its job. A success can go now; a failure stays to be
        // seen. The row pointer is dead after dropRow().
        if (ok && row->gone)
            dropRow(rowOf(node));
    }
}

void ReadersModel::showStopped(const QString &node)
{
    if (Row *row = rowFor(node)) {
        row->state = State::Stopped;
        row->phase.clear();
        row->progress = -1;
        touch(node);
        if (row->gone)
            dropRow(rowOf(node));
    }
}

void ReadersModel::removeDevice(const QString &node)
{
    const int row = rowOf(node);
    // A failed row outlives its device, until the device is shown again or clear() is called.
    if (row < 0 || m_rows.at(row).state == State::Failed)
        return;
    if (m_rows.at(row).state == State::Running) {
        // The job still has a result to show: showResult() or showStopped() completes the removal.
        m_rows[row].gone = true;
        return;
    }
    dropRow(row);
}

void ReadersModel::dropRow(int row)
{
    // A change left here would keep m_changed from being empty, and the next touch() would then
    // emit no changed().
    m_changed.remove(m_rows.at(row).node);
    // The views never heard of this row, so they must not be told of its removal.
    if (row >= m_shown) { // not shown yet
        m_rows.removeAt(row);
        reindex();
        return;
    }
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    reindex();
    // Lowered between begin and end, so that rowCount() is right when the views ask again.
    --m_shown;
    endRemoveRows();
    emit textsChanged();
}

void ReadersModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    // Changes still waiting belong to rows that are gone.
    m_changed.clear();
    m_shown = 0;
    endResetModel();
    emit textsChanged();
}

void ReadersModel::flushChanges()
{
    // The count before the insertion: rows from here on are announced as new and need no
    // dataChanged().
    const int shown = m_shown;
    struct Change
    {
        int row;
        Columns columns;
    };
    QList<Change> changes;
    changes.reserve(m_changed.size());
    QList<int> texts; // the rows new ones included
    for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it) {
        // Looked up now, as removals since touch() may have moved the row.
        const int row = rowOf(it.key());
        if (row >= 0 && row < shown)
            changes.append({row, it.value()});
        if (row >= 0 && it->texts)
            texts.append(row);
    }
    // Emptied before any signal goes out: a slot that changes a row starts a new batch with its
    // own changed().
    m_changed.clear();
    if (m_rows.size() > shown) { // the devices seen since the last flush
        // With 3 rows shown and 5 held, rows 3 to 4 are inserted.
        beginInsertRows({}, shown, int(m_rows.size()) - 1);
        m_shown = int(m_rows.size());
        endInsertRows();
    }
    // Neighbouring rows with the same columns changed are told in one go.
    std::sort(changes.begin(), changes.end(),
              [](const Change &a, const Change &b) { return a.row < b.row; });
    // Rows 2, 3, 4 and 6 with the same columns give two signals, 2 to 4 and 6 alone.
    for (qsizetype i = 0; i < changes.size();) {
        const Change &from = changes.at(i);
        qsizetype to = i;
        while (to + 1 < changes.size() && changes.at(to + 1).row == changes.at(to).row + 1 &&
               changes.at(to + 1).columns.first == from.columns.first &&
               changes.at(to + 1).columns.last == from.columns.last)
            ++to;
        emit dataChanged(index(from.row, from.columns.first),
                         index(changes.at(to).row, from.columns.last));
        i = to + 1;
    }
    // Last, when the views already have the new rows these numbers may mean.
    if (!texts.isEmpty())
        emit textsShown(texts);
}
