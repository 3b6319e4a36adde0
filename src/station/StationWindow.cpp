/*
 * Builds the station's main window and keeps it in step with a session that is run elsewhere. The
 * operator's choices leave as signals, and what the session does comes back through the set and
 * show methods. Reader rows, counters and chart bins are gathered and drawn together in flush()
 * when the throttle fires. Two flags, m_running and m_jobsRunning, decide which controls can be
 * used and when the window may close. The record is read on two single-shot timers: one gathers
 * new rows into one query, the other is set again after each chart answer.
 */
#include "station/StationWindow.h"

#include "record/RecordWho.h"
#include "serial/ComPortMap.h"
#include "station/ReadersModel.h"
#include "station/RecordReader.h"
#include "station/RecordTab.h"
#include "station/ResultDelegate.h"
#include "station/StationChart.h"
#include "station/UpdateThrottle.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ComPorts = 4;
const QSize LeastSize(900, 560);
// How often the chart of a shared record is read for the other stations' rows.
constexpr qint64 SharedChartMs = 30000;
// The ports given as paths that the window names; the rest are in the tooltip.
constexpr qsizetype ListedPorts = 2;

// A COM number that stands for a built-in port of this machine: the station never uses one.
bool isBuiltIn(int comPort)
{
    // A number for which isNamed() holds does not count as built in, whatever device it stands
    // for.
    if (ComPortMap::isNamed(comPort))
        return false;
    // A number without a device is not built in either, so its box stays usable. Otherwise the
    // device's file name decides: for /dev/ttyS0, isAdapterName() is asked about "ttyS0".
    const QString device = ComPortMap::deviceFor(comPort);
    return !device.isEmpty() && !ComPortMap::isAdapterName(QFileInfo(device).fileName());
}

// The counters' row. Their label's text changes at every result, and a label whose text
// changes asks its layout again: up through the tab page, the tabs and the window, which then
// repaint whole. Held here, out of any layout, only the label repaints.
class CountersRow : public QWidget
{
public:
    CountersRow(QLabel *label, QWidget *parent) : QWidget(parent), m_label(label)
    {
        // Takes the label over from the page, so that its geometry is relative to this row and it
        // is deleted with it.
        label->setParent(this);
    }
    // The row has no layout to work out its size, so it passes on the label's hints; without them
    // the page's layout would not know how much room the text needs.
    QSize sizeHint() const override { return m_label->sizeHint(); }
    QSize minimumSizeHint() const override { return m_label->minimumSizeHint(); }

protected:
    // Does a layout's work: the label fills the row at every size.
    void resizeEvent(QResizeEvent *) override { m_label->setGeometry(rect()); }

private:
    QLabel *m_label;
};

} // namespace

StationWindow::StationWindow(QWidget *parent)
    : QMainWindow(parent), m_readers(new ReadersModel(this)), m_throttle(new UpdateThrottle(this)),
      m_recordTimer(new QTimer(this)), m_chartTimer(new QTimer(this))
{
    m_recordTimer->setSingleShot(true);
    m_recordTimer->setInterval(1000); // a query of the record, not a repaint
    connect(m_recordTimer, &QTimer::timeout, this, &StationWindow::readRecord);
    m_chartTimer->setObjectName(QStringLiteral("chartTimer"));
    m_chartTimer->setSingleShot(true);
    connect(m_chartTimer, &QTimer::timeout, this, [this] {
        if (m_reader)
            m_reader->readChart(m_chartStation);
    });
    setObjectName(QStringLiteral("StationWindow"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_record = new RecordTab(m_tabs);
    m_tabs->addTab(makeStationTab(), QString());
    m_tabs->addTab(m_record, QString());
    // Makes up, once, for the refresh that readRecord() put off while another tab was shown.
    // Connected after both tabs are added, because adding the first one already changes the
    // current tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (m_recordTabStale && m_tabs->currentWidget() == m_record) {
            m_recordTabStale = false;
            m_record->refresh();
        }
    });
    setCentralWidget(m_tabs);
    statusBar()->setSizeGripEnabled(true);

    m_startAction = new QAction(this);
    m_startAction->setShortcut(Qt::Key_F5);
    m_startAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_startAction, &QAction::triggered, this, &StationWindow::toggleRunning);
    // Added to the window itself, so that F5 works on either tab; the Start button is on the first
    // one.
    addAction(m_startAction);
    m_openAction = new QAction(this);
    m_openAction->setShortcut(QKeySequence::Open);
    m_openAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_openAction, &QAction::triggered, this, &StationWindow::openFile);
    addAction(m_openAction);

    // Changes in the model do not draw by themselves: they ask the throttle, whose flush signal
    // then brings everything waiting to the screen in one go.
    connect(m_readers, &ReadersModel::changed, m_throttle, &UpdateThrottle::request);
    connect(m_throttle, &UpdateThrottle::flush, this, &StationWindow::flush);
    connect(m_start, &QPushButton::clicked, this, &StationWindow::toggleRunning);
    connect(m_open, &QPushButton::clicked, this, &StationWindow::openFile);
    // Comes with Return or when the field loses the focus, not at every key, so listeners get a
    // finished batch.
    connect(m_batch, &QLineEdit::editingFinished, this, [this] {
        m_record->setBatch(batch());
        emit batchChanged(batch());
    });
    connect(m_operator, &QLineEdit::editingFinished, this,
            [this] { emit operatorChanged(operatorName()); });

    // setText() does not emit editingFinished, so no batchChanged goes out for the value at start,
    // and the Record tab has to be told here.
    m_batch->setText(RecordWho::batch());
    m_record->setBatch(batch());
    m_operator->setText(RecordWho::operatorName());
    // Gives the widgets their texts, so it must come after both tabs exist and before
    // restoreGeometry(), which may take the window's size from those texts.
    retranslate();
    updateControls();
    restoreGeometry();
}

StationWindow::~StationWindow() = default;

// Creates the widgets that the constructor then connects and fills, so it has to run before
// either. Texts that depend on the language are left to retranslate(), which a change of language
// runs again.
QWidget *StationWindow::makeStationTab()
{
    auto *page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("stationPage"));

    m_fileLabel = new QLabel(page);
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    m_fileShown = new QLabel(page);
    m_fileShown->setObjectName(QStringLiteral("fileName"));
    m_fileShown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_open = new QPushButton(page);
    m_open->setObjectName(QStringLiteral("open"));
    m_words = new QPlainTextEdit(page);
    m_words->setObjectName(QStringLiteral("settings"));
    m_words->setReadOnly(true);
    m_words->setMinimumHeight(5 * fontMetrics().height());

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileLabel);
    fileRow->addWidget(m_fileShown, 1);
    fileRow->addWidget(m_open);
    auto *filePart = new QVBoxLayout;
    filePart->addLayout(fileRow);
    filePart->addWidget(m_words, 1);

    m_portsLabel = new QLabel(page);
    m_portsLabel->setObjectName(QStringLiteral("portsLabel"));
    auto *ports = new QGridLayout;
    ports->addWidget(m_portsLabel, 0, 0, 1, 2);
    // Two boxes to a row: COM1 and COM2 in row 1, COM3 in row 2 at column 0, COM4 at column 1. The
    // adapters' box sits in row 3, so a larger ComPorts would need the rows below moved down.
    for (int n = 1; n <= ComPorts; ++n) {
        auto *box = new QCheckBox(QStringLiteral("COM%1").arg(n), page);
        box->setObjectName(QStringLiteral("com%1").arg(n));
        connect(box, &QCheckBox::toggled, this, &StationWindow::portsChanged);
        m_comBoxes << box;
        ports->addWidget(box, 1 + (n - 1) / 2, (n - 1) % 2);
    }
    m_adapters = new QCheckBox(page);
    m_adapters->setObjectName(QStringLiteral("adapters"));
    connect(m_adapters, &QCheckBox::toggled, this, &StationWindow::portsChanged);
    ports->addWidget(m_adapters, 3, 0, 1, 2);
    m_otherPorts = new QLabel(page);
    m_otherPorts->setObjectName(QStringLiteral("otherPorts"));
    m_otherPorts->setWordWrap(true);
    // Shown by setPorts() once there are ports other than COM1 to COM4.
    m_otherPorts->hide();
    ports->addWidget(m_otherPorts, 4, 0, 1, 2);

    m_batchLabel = new QLabel(page);
    m_batchLabel->setObjectName(QStringLiteral("batchLabel"));
    m_batch = new QLineEdit(page);
    m_batch->setObjectName(QStringLiteral("batch"));
    m_batchLabel->setBuddy(m_batch);
    m_operatorLabel = new QLabel(page);
    m_operatorLabel->setObjectName(QStringLiteral("operatorLabel"));
    m_operator = new QLineEdit(page);
    m_operator->setObjectName(QStringLiteral("operator"));
    m_operatorLabel->setBuddy(m_operator);
    auto *who = new QGridLayout;
    who->addWidget(m_batchLabel, 0, 0);
    who->addWidget(m_batch, 0, 1);
    who->addWidget(m_operatorLabel, 1, 0);
    who->addWidget(m_operator, 1, 1);

    m_start = new QPushButton(page);
    m_start->setObjectName(QStringLiteral("start"));
    QFont big = m_start->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_start->setFont(big);
    m_start->setMinimumHeight(2 * QFontMetrics(big).height());

    auto *side = new QVBoxLayout;
    side->addLayout(ports);
    side->addLayout(who);
    side->addStretch(1);
    side->addWidget(m_start);

    auto *top = new QHBoxLayout;
    top->addLayout(filePart, 3);
    top->addLayout(side, 2);

    m_readersLabel = new QLabel(page);
    m_readersLabel->setObjectName(QStringLiteral("readersLabel"));
    m_table = new QTableView(page);
    m_table->setObjectName(QStringLiteral("readers"));
    m_table->setModel(m_readers);
    // The view does not take ownership of a delegate; the table as its parent deletes it.
    m_table->setItemDelegateForColumn(ReadersModel::ResultColumn, new ResultDelegate(m_table));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(ReadersModel::ResultColumn, QHeaderView::Stretch);
    // Port and Time hold texts of one width: sized once, not measured at every result.
    header->setSectionResizeMode(ReadersModel::PortColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(ReadersModel::TimeColumn, QHeaderView::Fixed);
    // Device and Reader are fitted to their texts when those change, not at every step of a
    // job as a header sized to its contents would.
    header->setSectionResizeMode(ReadersModel::DeviceColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(ReadersModel::ReaderColumn, QHeaderView::Interactive);
    // Fitted to the rows in sight: measuring all of them costs more than the rest of the
    // window's work with many readers.
    header->setResizeContentsPrecision(0);
    // A change of texts measures the rows in sight again and can narrow a column too; newly shown
    // texts take the cheaper way, which only widens.
    connect(m_readers, &ReadersModel::textsChanged, this, &StationWindow::fitTextColumns);
    connect(m_readers, &ReadersModel::textsShown, this, &StationWindow::widenTextColumns);
    // Scrolling brings rows into sight that the last fit did not measure.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &StationWindow::fitTextColumns);
    m_readersLabel->setBuddy(m_table);

    // Read from a metre away: twice the window's text.
    m_counters = new QLabel(page);
    m_counters->setObjectName(QStringLiteral("counters"));
    QFont large = m_counters->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    large.setBold(true);
    m_counters->setFont(large);

    m_chart = new StationChart(page);
    m_chart->setObjectName(QStringLiteral("chart"));

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(m_readersLabel);
    layout->addWidget(m_table, 1);
    layout->addWidget(new CountersRow(m_counters, page)); // the whole width for the large text
    layout->addWidget(m_chart);
    return page;
}

// Gives Port and Time the width of their widest text or of their heading, whichever is larger.
// Headings depend on the language, which is why retranslate() calls this again.
void StationWindow::fitFixedColumns()
{
    QHeaderView *header = m_table->horizontalHeader();
    const QFontMetrics cells(m_table->font());
    const QFontMetrics heads(header->font());
    const int margin = 2 * m_table->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                       2 * m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    const auto fit = [&](int column, const QString &widest) {
        const QString head =
            m_readers->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // With a widest text of 40 pixels, a heading of 52 and a margin of 20, the section becomes
        // 72 wide.
        header->resizeSection(
            column,
            std::max(cells.horizontalAdvance(widest), heads.horizontalAdvance(head)) + margin);
    };
    fit(ReadersModel::PortColumn, QStringLiteral("COM4"));
    fit(ReadersModel::TimeColumn, QStringLiteral("00:00:00"));
    fitTextColumns();
}

void StationWindow::fitTextColumns()
{
    m_table->resizeColumnToContents(ReadersModel::DeviceColumn);
    m_table->resizeColumnToContents(ReadersModel::ReaderColumn);
}

// New texts can only widen their columns: measuring their rows alone spares measuring every row
// in sight at each reader's answer, which was most of a flush.
void StationWindow::widenTextColumns(const QList<int> &rows)
{
    const QHeaderView *rowsHeader = m_table->verticalHeader();
    // The rows a fit to the contents measures: those in sight, or all while none are.
    const int top = std::max(0, rowsHeader->visualIndexAt(0));
    // Gives -1 when the rows end above the view's lower edge; the last row is then the bottom. In
    // an empty table bottom stays -1, below top, and no row passes the test in the loop.
    int bottom = rowsHeader->visualIndexAt(m_table->viewport()->height());
    if (!m_table->isVisible() || bottom < 0)
        bottom = m_readers->rowCount() - 1;
    // A cell's size hint leaves out the grid line, which takes one pixel of the section.
    const int grid = m_table->showGrid() ? 1 : 0;
    QHeaderView *header = m_table->horizontalHeader();
    for (const int column : {ReadersModel::DeviceColumn, ReadersModel::ReaderColumn}) {
        const int width = header->sectionSize(column);
        int needed = width;
        for (const int row : rows) {
            if (row >= top && row <= bottom) // the rows out of sight are fitted when scrolled to
                needed = std::max(needed,
                                  m_table->sizeHintForIndex(m_readers->index(row, column)).width() +
                                      grid);
        }
        // Resized at most once a column, however many rows came: at a width of 80, cells needing
        // 71 and 96 lead to a single step to 96.
        if (needed > width)
            header->resizeSection(column, needed);
    }
}

// Sets every text that depends on the language, then fits the window to them. setPorts() calls it
// too, since the line of other ports and the minimum size are worked out here.
void StationWindow::retranslate()
{
    setWindowTitle(QStringLiteral("QK4710 Station")); // the program's name, in every language
    fitFixedColumns();
    m_tabs->setTabText(0, tr("Station"));
    m_tabs->setTabText(1, tr("Record"));
    m_fileLabel->setText(tr("Setting file:"));
    m_open->setText(tr("Open…"));
    m_open->setAccessibleName(tr("Open"));
    m_open->setToolTip(tr("Open a setting file (Ctrl+O)"));
    m_fileLabel->setBuddy(m_open);
    m_fileShown->setAccessibleName(tr("Setting file"));
    // A chosen file's name is the same in every language and stays as setSettingFile() put it.
    if (m_fileName.isEmpty())
        m_fileShown->setText(tr("none chosen"));
    m_words->setAccessibleName(tr("Settings"));
    m_portsLabel->setText(tr("Ports:"));
    for (int n = 1; n <= ComPorts; ++n) {
        QCheckBox *box = m_comBoxes.at(n - 1);
        box->setAccessibleName(box->text());
        if (isBuiltIn(n)) {
            box->setToolTip(tr("%1: a built-in serial port, never used by the station")
                                .arg(ComPortMap::deviceFor(n)));
        } else {
            box->setToolTip(ComPortMap::describe(n));
        }
    }
    m_adapters->setText(tr("USB and ACM adapters"));
    m_adapters->setAccessibleName(m_adapters->text());
    m_adapters->setToolTip(tr("Every USB or ACM serial adapter plugged in"));
    // A long list would push the table "Readers" off the window: its first few, all in the tooltip.
    if (m_extraPorts.size() > ListedPorts) {
        // With /dev/a, /dev/b and /dev/c the English text is "Also 3 ports: /dev/a, /dev/b, …"; up
        // to two ports are listed in full by the branch below.
        m_otherPorts->setText(tr("Also %1 ports: %2")
                                  .arg(m_extraPorts.size())
                                  .arg(m_extraPorts.first(ListedPorts).join(QStringLiteral(", ")) +
                                       QStringLiteral(", \u2026")));
    } else if (!m_extraPorts.isEmpty()) {
        m_otherPorts->setText(tr("Also: %1").arg(m_extraPorts.join(QStringLiteral(", "))));
    }
    m_otherPorts->setToolTip(m_extraPorts.join(u'\n'));
    m_batchLabel->setText(tr("&Batch:"));
    m_batch->setAccessibleName(tr("Batch"));
    m_operatorLabel->setText(tr("O&perator:"));
    m_operator->setAccessibleName(tr("Operator"));
    m_readersLabel->setText(tr("&Readers"));
    m_table->setAccessibleName(tr("Readers"));
    m_counters->setAccessibleName(tr("Counters"));
    m_record->setAccessibleName(tr("Record"));
    // Set at once, not at the next flush, because the minimum size worked out below has to take in
    // the counters in the new language.
    m_counters->setText(countersText());
    m_countersMeasured = m_counters->text().size(); // the window is fitted to it below
    // Writes Start or Stop on the button, so it comes before the window is measured.
    updateControls();
    fitMinimumSize();
}

// At least 900 x 560, and never less than the texts of this language need.
void StationWindow::fitMinimumSize()
{
    setMinimumSize(0, 0);
    // Width and height are compared separately: a hint of 1000 x 500 gives a minimum of 1000 x
    // 560.
    setMinimumSize(LeastSize.expandedTo(minimumSizeHint()));
}

void StationWindow::changeEvent(QEvent *event)
{
    // Qt sends this event when a translator is installed or removed.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

// Derives the state of all controls from the two flags and the file name. There are three states:
// idle, where everything can be set; running, where only Stop works; and finishing, after Stop
// with jobs still going, where even the Start button is disabled.
void StationWindow::updateControls()
{
    const bool idle = !m_running && !m_jobsRunning;
    m_start->setText(m_running ? tr("Stop") : tr("Start"));
    m_start->setAccessibleName(m_start->text());
    m_start->setToolTip(m_running ? tr("Stop configuring readers (F5)")
                                  : tr("Configure every reader plugged in (F5)"));
    // Start needs a file; after Stop, the jobs that have sent their settings finish first.
    m_start->setEnabled(m_running || (idle && !m_fileName.isEmpty()));
    // F5 follows the button, so the shortcut cannot start what the button refuses.
    m_startAction->setEnabled(m_start->isEnabled());
    m_open->setEnabled(idle);
    m_openAction->setEnabled(idle);
    // A number that means a built-in port stays disabled even when idle.
    for (int n = 1; n <= ComPorts; ++n)
        m_comBoxes.at(n - 1)->setEnabled(idle && !isBuiltIn(n));
    m_adapters->setEnabled(idle);
    // Read-only instead of disabled, so the text can still be selected and copied during a
    // session.
    m_batch->setReadOnly(!idle);
    m_operator->setReadOnly(!idle);
}

void StationWindow::setSettingFile(const QString &name, const QString &words)
{
    // The whole path is kept, for the tool tip and as the folder the next file dialog opens in.
    // Being non-empty is also what lets Start be enabled, hence updateControls() below.
    m_fileName = name;
    m_fileShown->setText(QFileInfo(name).fileName());
    m_fileShown->setToolTip(QDir::toNativeSeparators(name));
    m_words->setPlainText(words);
    // Removes the message a refused file may have left.
    statusBar()->clearMessage();
    updateControls();
}

void StationWindow::refuseSettingFile(const QString &name, const QString &message)
{
    // The file chosen before stays in place: neither m_fileName nor the settings shown are
    // touched, so Start remains as it was.
    statusBar()->showMessage(tr("%1 was not opened").arg(QFileInfo(name).fileName()));
    ask(message, {}, Prompts::Buttons::Ok, Prompts::Icon::Critical);
}

void StationWindow::openFile()
{
    if (m_running || m_jobsRunning)
        return;
    Prompts::FileRequest request;
    request.title = tr("Open setting file");
    request.filter = QStringLiteral("setting file(*.set)");
    request.directory = m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
    // Only the choice is announced here; the window shows the file when setSettingFile() is
    // called. An empty path means that no file was chosen.
    const QString path = Prompts::current().openFileName(request);
    if (!path.isEmpty())
        emit settingFileChosen(path);
}

// Replaces the whole choice of ports. Each box that changes emits portsChanged on its own, so a
// listener may be called several times before the new choice is complete.
void StationWindow::setPorts(const QStringList &ports, bool all)
{
    m_extraPorts.clear();
    for (QCheckBox *box : std::as_const(m_comBoxes))
        box->setChecked(false);
    for (const QString &port : ports) {
        bool known = false;
        for (int n = 1; n <= ComPorts; ++n) {
            if (port.compare(QStringLiteral("COM%1").arg(n), Qt::CaseInsensitive) == 0) {
                // "com2" checks COM2 in any case of letters. A number that means a built-in port
                // counts as known but stays unchecked, so it does not turn up among the other
                // ports; "COM7" or "/dev/ttyUSB0" does.
                m_comBoxes.at(n - 1)->setChecked(!isBuiltIn(n));
                known = true;
            }
        }
        if (!known)
            m_extraPorts << port;
    }
    if (all) {
        for (int n = 1; n <= ComPorts; ++n)
            m_comBoxes.at(n - 1)->setChecked(!isBuiltIn(n));
    }
    m_adapters->setChecked(all);
    m_otherPorts->setVisible(!m_extraPorts.isEmpty());
    // Writes the line of other ports and its tool tip anew, and fits the window to it.
    retranslate();
}

void StationWindow::setAdapters(bool watched)
{
    m_adapters->setChecked(watched);
}

QStringList StationWindow::chosenComPorts() const
{
    // Asked again now: a box checked while its number meant an adapter may mean a built-in port
    // since the adapters changed.
    QStringList chosen;
    for (int n = 1; n <= ComPorts; ++n) {
        if (m_comBoxes.at(n - 1)->isChecked() && !isBuiltIn(n))
            chosen << m_comBoxes.at(n - 1)->text();
    }
    return chosen;
}

bool StationWindow::adaptersChosen() const
{
    return m_adapters->isChecked();
}

void StationWindow::setBatch(const QString &batch)
{
    // Sends no batchChanged, as setText() does not emit editingFinished; that signal is for what
    // the operator types.
    m_batch->setText(batch);
    m_record->setBatch(batch);
}

QString StationWindow::batch() const
{
    // Blanks around the text do not count: " A12 " is the batch "A12", and blanks alone are an
    // empty batch.
    return m_batch->text().trimmed();
}

void StationWindow::setOperatorName(const QString &name)
{
    m_operator->setText(name);
}

QString StationWindow::operatorName() const
{
    return m_operator->text().trimmed();
}

void StationWindow::toggleRunning()
{
    // The state changes before the signal goes out, so a slot that refuses the start can call
    // setRunning(false) and have the last word.
    if (m_running) {
        setRunning(false);
        // The window counts as stopped from here on, but jobs may go on; until
        // setJobsRunning(false) the controls stay locked.
        emit stopRequested();
    } else if (m_start->isEnabled()) {
        setRunning(true);
        emit startRequested();
    }
}

void StationWindow::setRunning(bool running)
{
    // Emits nothing, so the session's owner can call it without having its own stop or start
    // requested again.
    m_running = running;
    updateControls();
}

void StationWindow::setJobsRunning(bool running)
{
    // Told at every job's start and end: the controls change only when this does.
    if (running != m_jobsRunning) {
        m_jobsRunning = running;
        updateControls();
    }
    // Carries out a close that was put off while jobs ran. It stands outside the test above, so it
    // also works when the flag was already false.
    if (!running && !m_running && m_quitWhenStopped)
        close();
}

void StationWindow::stopAndQuit()
{
    // Set first, so that closeEvent() does not ask the operator and the end of the last job closes
    // the window.
    m_quitWhenStopped = true;
    if (m_running) {
        setRunning(false);
        emit stopRequested();
    }
    // With jobs still running the window stays open, and setJobsRunning(false) closes it.
    if (!m_jobsRunning)
        close();
}

void StationWindow::closeEvent(QCloseEvent *event)
{
    if (m_running && !m_jobsRunning && !m_quitWhenStopped) {
        // Only watching: nothing is being configured, so nothing to ask.
        setRunning(false);
        emit stopRequested();
    }
    if (m_jobsRunning || m_running) {
        // A quit already agreed to is not asked about again, whether it came from stopAndQuit() or
        // from an earlier Yes. Any answer but Yes keeps the window open and the session running.
        if (!m_quitWhenStopped &&
            ask(tr("Readers are being configured. Stop and quit?"), {}, Prompts::Buttons::YesNo,
                Prompts::Icon::Question) != Prompts::Answer::Yes) {
            event->ignore();
            return;
        }
        // Remembered before the stop is requested, since setJobsRunning(false) looks at it to
        // decide whether to close.
        m_quitWhenStopped = true;
        if (m_running) {
            setRunning(false);
            emit stopRequested();
        }
        if (m_jobsRunning) { // closes when the last job has ended (setJobsRunning(false))
            event->ignore();
            return;
        }
    }
    // Reached only when the window really closes; a close that was refused or put off saves
    // nothing.
    saveGeometry();
    event->accept();
}

void StationWindow::showDevice(const QString &node, const QString &port, const QString &device)
{
    // This and the calls below down to deviceRemoved() hand the news to the model, with node
    // telling which device it is about. The table is not touched here; the model's changed signal
    // leads to the next flush.
    m_readers->showDevice(node, port, device);
}

void StationWindow::showReader(const QString &node, const QString &reader)
{
    m_readers->showReader(node, reader);
}

void StationWindow::showPhase(const QString &node, const QString &phase, int percent)
{
    m_readers->showPhase(node, phase, percent);
}

void StationWindow::showProgress(const QString &node, int percent)
{
    m_readers->showProgress(node, percent);
}

void StationWindow::showResult(const QString &node, const QString &status, const QString &message,
                               bool ok)
{
    m_readers->showResult(node, status, message, ok);
    // A failure is signalled at once, not at the next flush, so two failures drawn together are
    // still two signals.
    if (!ok) {
        QApplication::beep();
        emit failureSignalled(node);
    }
}

void StationWindow::showStopped(const QString &node)
{
    m_readers->showStopped(node);
}

void StationWindow::deviceRemoved(const QString &node)
{
    m_readers->removeDevice(node);
}

QString StationWindow::countersText() const
{
    // The rate is shown as the nearest whole number: 41.6 an hour reads 42. Used by both
    // retranslate() and flush(), so the text has one form.
    return tr("Configured: %1   Failed: %2   Per hour: %3")
        .arg(m_configured)
        .arg(m_failed)
        .arg(qRound(m_perHour));
}

void StationWindow::setCounters(int configured, int failed, double perHour)
{
    m_configured = configured;
    m_failed = failed;
    m_perHour = perHour;
    // Just the latest numbers are kept: several results between two flushes cost one change of the
    // label.
    m_countersWaiting = true;
    m_throttle->request();
}

void StationWindow::setChartBins(const QList<ChartBin> &bins)
{
    m_bins = bins;
    m_binsWaiting = true;
    m_throttle->request();
}

void StationWindow::flush()
{
    // The model's changes go out at every flush; counters and bins follow only if they were set
    // since the last one.
    m_readers->flushChanges();
    if (m_countersWaiting) {
        m_countersWaiting = false;
        const QString text = countersText();
        m_counters->setText(text);
        // Measured only when the text grew longer: laying out the large text at every result
        // costs more than drawing it.
        const bool longer = text.size() > m_countersMeasured;
        // Holds the greatest length so far since retranslate(). Going from 9 to 10 failures adds a
        // character and leads to a measurement; falling back to 9 and reaching 10 again does not.
        m_countersMeasured = std::max(m_countersMeasured, text.size());
        if (longer && m_counters->minimumSizeHint().width() > m_counters->width()) {
            // The row stands between label and layout, so the layout has to be told by hand that
            // the hint has grown.
            m_counters->parentWidget()->updateGeometry(); // its row asks for more
            fitMinimumSize(); // larger numbers than the window was made for
        }
    }
    if (m_binsWaiting) {
        m_binsWaiting = false;
        m_chart->setBins(m_bins);
    }
}

void StationWindow::setRecord(RecordReader *reader, const QString &chartStation)
{
    // An answer still on its way from the former reader must not reach the chart of the new
    // record.
    if (m_reader)
        disconnect(m_reader, nullptr, this, nullptr);
    m_reader = reader;
    m_chartStation = chartStation;
    // Waits begun for the former record end here; the new one is read at once below.
    m_recordTimer->stop();
    m_chartTimer->stop();
    if (reader) {
        connect(reader, &RecordReader::chartRead, this, [this](const QList<ChartBin> &bins) {
            setChartBins(bins);
            chartReadNext();
        });
        // A failed read also sets the next one, so a record that could not be read for a while is
        // picked up again without the operator's help.
        connect(reader, &RecordReader::chartFailed, this, [this](const QString &why) {
            statusBar()->showMessage(tr("The record cannot be read: %1").arg(why));
            chartReadNext();
        });
    }
    m_record->setReader(reader);
    // With a null reader this returns at once, and the chart keeps the bins it last showed.
    readRecord();
}

void StationWindow::recordChanged()
{
    // A running wait is left alone: rows arriving within the same second share one query. Starting
    // it again at each row would put the reading off for as long as rows kept coming.
    if (m_reader && !m_recordTimer->isActive())
        m_recordTimer->start();
}

void StationWindow::readRecord()
{
    if (!m_reader)
        return;
    // The tab's rows are read when it is shown: nobody looks at them meanwhile.
    m_recordTabStale = m_tabs->currentWidget() != m_record;
    if (!m_recordTabStale)
        m_record->refresh();
    // The chart is read whichever tab is shown, and its answer sets the timer for the next read.
    m_reader->readChart(m_chartStation);
}

// The chart's 8 hours move on with the clock, and on a shared record the other stations add
// rows of their own: read again then, with or without a row of this station's.
void StationWindow::chartReadNext()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 ms = now.msecsTo(ChartBins::nextStart(now)) + 100; // inside the new bin
    // An empty station name means the chart covers all stations. With the next bin 10 minutes away
    // the wait of 600100 ms is cut to 30000; with 12 seconds to go it stays 12100.
    if (m_chartStation.isEmpty())
        ms = std::min<qint64>(ms, SharedChartMs);
    // Starting a running timer sets it anew, so an answer to a read caused by new rows replaces
    // the wait instead of adding a second one.
    m_chartTimer->start(int(ms));
}

// Size and place as the operator left them, in the program's settings.
void StationWindow::saveGeometry()
{
    QSettings settings;
    // The class name is needed: this method hides the one of QWidget, and an unqualified call
    // would not reach it.
    settings.setValue(QStringLiteral("window/geometry"), QMainWindow::saveGeometry());
}

void StationWindow::restoreGeometry()
{
    const QSettings settings;
    const QByteArray kept = settings.value(QStringLiteral("window/geometry")).toByteArray();
    // With nothing saved yet, or a saved state that Qt does not accept, the window opens at the
    // size its contents ask for, but at least at LeastSize.
    if (kept.isEmpty() || !QMainWindow::restoreGeometry(kept))
        resize(LeastSize.expandedTo(sizeHint()));
}
