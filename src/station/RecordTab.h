#pragma once

#include "record/RecordQuery.h"
#include "record/RecordRow.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class RecordReader;

// The "Record" tab: the record's last rows for this batch or every batch, of one status or
// all, newest first, and their export as CSV.
class RecordTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ShownRows = 500;

    explicit RecordTab(QWidget *parent = nullptr);

    // Where the rows are read (not owned), or nullptr: rows come by showRows().
    void setReader(RecordReader *reader);
    // The batch "This batch" means.
    void setBatch(const QString &batch);

    // The filter the choices make (the last ShownRows rows of it are shown).
    RecordQuery::Filter filter() const;
    // Reads the record again, when there is one; the rows come when read.
    void refresh();
    // Shows these rows, oldest first as the record lists them; the last ShownRows are kept.
    void showRows(const QList<RecordRow> &rows);
    // Shows why the record could not be read.
    void showProblem(const QString &why);
    const QList<RecordRow> &rows() const { return m_rows; }

    bool exportCsv(); // the shown rows as the record's CSV; asks where, through the prompts

    QComboBox *batchChoice() const { return m_batchChoice; }
    QComboBox *statusChoice() const { return m_statusChoice; }
    QPushButton *exportButton() const { return m_export; }
    QTableView *view() const { return m_view; }

signals:
    void filterChanged();

private:
    void fillStatuses();
    void retranslate();

    RecordReader *m_reader = nullptr;
    QString m_batch;
    QList<RecordRow> m_rows; // newest first
    QComboBox *m_batchChoice;
    QComboBox *m_statusChoice;
    QPushButton *m_export;
    QLabel *m_problem;
    QLabel *m_batchLabel;
    QLabel *m_statusLabel;
    QStandardItemModel *m_model;
    QTableView *m_view;
};
