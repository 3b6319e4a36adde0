/*
 * Shows the record's rows in a table, narrowed by a batch and a status choice, and writes the
 * shown rows to a CSV file. A changed choice, batch or reader leads to refresh(), which hands
 * filter() to the reader and returns; the answer arrives later in showRows() or showProblem().
 * m_rows holds what the table shows, newest first, and is what exportCsv() writes, so an export
 * never reads the record again.
 */
#include "station/RecordTab.h"

#include "record/RecordCsv.h"
#include "station/RecordReader.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The result words of the command line, in its order.
const QStringList &statusWords()
{
    static const QStringList words{QStringLiteral("ok"),
                                   QStringLiteral("no-ack"),
                                   QStringLiteral("not-confirmed"),
                                   QStringLiteral("serial-error"),
                                   QStringLiteral("not-found"),
                                   QStringLiteral("interrupted")};
    return words;
}

} // namespace

RecordTab::RecordTab(QWidget *parent)
    : QWidget(parent), m_batchChoice(new QComboBox(this)), m_statusChoice(new QComboBox(this)),
      m_export(new QPushButton(this)), m_problem(new QLabel(this)), m_batchLabel(new QLabel(this)),
      m_statusLabel(new QLabel(this)), m_model(new QStandardItemModel(this)),
      m_view(new QTableView(this))
{
    m_batchChoice->setObjectName(QStringLiteral("recordBatch"));
    m_statusChoice->setObjectName(QStringLiteral("recordStatus"));
    m_export->setObjectName(QStringLiteral("exportCsv"));
    m_view->setObjectName(QStringLiteral("recordRows"));
    m_batchLabel->setBuddy(m_batchChoice);
    m_statusLabel->setBuddy(m_statusChoice);
    m_problem->setWordWrap(true);
    m_problem->hide();

    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);

    auto *choices = new QHBoxLayout;
    choices->addWidget(m_batchLabel);
    choices->addWidget(m_batchChoice);
    choices->addSpacing(12);
    choices->addWidget(m_statusLabel);
    choices->addWidget(m_statusChoice);
    choices->addStretch(1);
    choices->addWidget(m_export);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(m_problem);
    layout->addWidget(m_view, 1);

    // Fills the choices before their signals are connected; no reader is set yet, so the table
    // stays empty until setReader() or showRows().
    retranslate();
    connect(m_batchChoice, &QComboBox::currentIndexChanged, this, [this] {
        emit filterChanged();
        refresh();
    });
    connect(m_statusChoice, &QComboBox::currentIndexChanged, this, [this] {
        emit filterChanged();
        refresh();
    });
    connect(m_export, &QPushButton::clicked, this, &RecordTab::exportCsv);
}

void RecordTab::retranslate()
{
    // Clearing and refilling a combo box moves its current index. Unblocked, that would emit
    // filterChanged() and ask for reads although the choice stays the same.
    const QSignalBlocker batchBlock(m_batchChoice);
    const QSignalBlocker statusBlock(m_statusChoice);
    // The batch choice is kept by position, since its texts are translated. On the first call the
    // box is empty and its index is -1, which becomes 0, "This batch".
    const int batch = qMax(0, m_batchChoice->currentIndex());
    m_batchChoice->clear();
    m_batchChoice->addItem(tr("This batch"));
    m_batchChoice->addItem(tr("All batches"));
    m_batchChoice->setCurrentIndex(batch);
    fillStatuses();
    m_batchLabel->setText(tr("&Batch:"));
    m_statusLabel->setText(tr("S&tatus:"));
    m_export->setText(tr("Export CSV…"));
    m_batchChoice->setAccessibleName(tr("Batch"));
    m_statusChoice->setAccessibleName(tr("Status"));
    m_export->setAccessibleName(tr("Export CSV"));
    m_view->setAccessibleName(tr("Record"));
    m_model->setHorizontalHeaderLabels({tr("Time"), tr("Station"), tr("Operator"), tr("Batch"),
                                        tr("Port"), tr("Device"), tr("Result"), tr("Message"),
                                        tr("File")});
}

// Keeps the chosen status by its data, the untranslated word, and falls back to "All results" at
// index 0 if that word is not found. It relies on the caller to block the box's signals.
void RecordTab::fillStatuses()
{
    const QString kept = m_statusChoice->currentData().toString();
    m_statusChoice->clear();
    m_statusChoice->addItem(tr("All results"), QString());
    for (const QString &word : statusWords())
        m_statusChoice->addItem(word, word);
    m_statusChoice->setCurrentIndex(qMax(0, m_statusChoice->findData(kept)));
}

// The old reader is disconnected first, so an answer it still sends cannot overwrite the new one's
// rows. The pointer is kept as it is: pass nullptr before the reader is deleted, or the next
// refresh() would use a dead object. With nullptr the rows already shown stay.
void RecordTab::setReader(RecordReader *reader)
{
    if (m_reader)
        disconnect(m_reader, nullptr, this, nullptr);
    m_reader = reader;
    if (reader) {
        connect(reader, &RecordReader::rowsRead, this, &RecordTab::showRows);
        connect(reader, &RecordReader::rowsFailed, this, &RecordTab::showProblem);
    }
    refresh();
}

void RecordTab::setBatch(const QString &batch)
{
    if (batch == m_batch)
        return;
    m_batch = batch;
    // Only "This batch", index 0, depends on the batch. Under "All batches" the new name is just
    // stored, and filter() uses it once the choice goes back.
    if (m_batchChoice->currentIndex() == 0) {
        emit filterChanged();
        refresh();
    }
}

RecordQuery::Filter RecordTab::filter() const
{
    RecordQuery::Filter filter;
    if (m_batchChoice->currentIndex() == 0)
        filter.batch = m_batch;
    filter.status = m_statusChoice->currentData().toString();
    filter.limit = ShownRows;
    // Asks for the last rows of the record rather than its first; showRows() still expects them
    // oldest first.
    filter.newest = true;
    return filter;
}

void RecordTab::refresh()
{
    if (m_reader)
        m_reader->readRows(filter());
}

// The rows of the last good read stay in the table under the message, and can still be exported;
// the next showRows() hides it.
void RecordTab::showProblem(const QString &why)
{
    m_problem->setText(tr("The record cannot be read: %1").arg(why));
    m_problem->show();
}

void RecordTab::showRows(const QList<RecordRow> &rows)
{
    m_problem->hide();
    m_rows.clear();
    // Walks from the newest row back and stops at ShownRows: of 600 rows it takes indexes 599 down
    // to 100 and leaves out the oldest 100.
    for (qsizetype i = rows.size() - 1; i >= 0 && m_rows.size() < ShownRows; --i)
        m_rows.append(rows.at(i));
    // Going through 0 rows drops the old items but keeps the column headers, which clear() would
    // remove as well.
    m_model->setRowCount(0);
    m_model->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const RecordRow &row = m_rows.at(r);
        // The order must match the header labels set in retranslate(), as the two lists are tied
        // by position alone. The status appears as the record's own word, not translated.
        const QStringList cells{row.time,   row.station, row.operatorName, row.batch, row.port,
                                row.device, row.status,  row.message,      row.file};
        for (int c = 0; c < cells.size(); ++c)
            m_model->setItem(r, c, new QStandardItem(cells.at(c)));
    }
}

// Returns false both when the user cancels and when writing fails; only a failure is told in a
// message.
bool RecordTab::exportCsv()
{
    Prompts::FileRequest request;
    request.title = tr("Export CSV");
    request.filter = tr("CSV file(*.csv)");
    request.directory = QDir::homePath();
    request.defaultSuffix = QStringLiteral("csv");
    const QString path = Prompts::current().saveFileName(request);
    if (path.isEmpty())
        return false;
    // The rows as the record holds them, oldest first.
    QList<RecordRow> rows(m_rows.crbegin(), m_rows.crend());
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed export
    // leaves an existing file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(RecordCsv::csv(rows)) < 0 ||
        !file.commit()) {
        ask(tr("The CSV file cannot be written: %1").arg(file.errorString()), {},
            Prompts::Buttons::Ok, Prompts::Icon::Critical);
        return false;
    }
    return true;
}
