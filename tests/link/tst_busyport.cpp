// A port another program holds: the search and the manual selection say, after their own
// message, which process has it.
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "link/AutoSearch.h"
#include "link/form2.h"
#include "serial/PortAccess.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <memory>

// Starts the command line's monitor as a second process on the virtual reader's port, then checks
// that the automatic search and the manual selection each ask exactly two prompts: their own
// message, then the one with the holder's process id. A new reader is mapped to COM1 before each
// data row. Each test first waits in holdPort until the lock is seen, then creates the main window
// and acts. The reader's identify count must stay 0, since no request can reach a port held
// elsewhere.
class TestBusyPort : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void searchNamesTheHolder_data();
    void searchNamesTheHolder();
    void manualSelectionNamesTheHolder_data();
    void manualSelectionNamesTheHolder();

private:
    // Another program, the command line's monitor, holding the reader's port.
    void holdPort();
    QString heldBy(const QString &port) const;

    std::unique_ptr<VirtualReader> m_reader;
    QProcess m_holder;
    MappedPorts m_ports;
};

void TestBusyPort::init()
{
    // The same rate as the --baud that holdPort gives the monitor.
    m_reader = std::make_unique<VirtualReader>(9600);
    QVERIFY(m_reader->isValid());
    mapPorts({{1, m_reader->devicePath()}});
}

// Qt Test runs this after each row, also when a check has failed. The forms go first, then the
// holder is ended before the reader whose device it has open. Waiting for its end lets the next
// row start m_holder again, which QProcess refuses while it still runs.
void TestBusyPort::cleanup()
{
    Forms::destroy<form2>();
    Forms::destroy<frmMain>();
    if (m_holder.state() != QProcess::NotRunning) {
        m_holder.terminate();
        m_holder.waitForFinished(10000);
    }
    m_reader.reset();
    unmapPorts();
}

void TestBusyPort::holdPort()
{
    m_holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_holder.start(QStringLiteral(QK4710_CLI),
                   {QStringLiteral("monitor"), QStringLiteral("--port"), m_reader->devicePath(),
                    QStringLiteral("--baud"), QStringLiteral("9600")});
    // A started process has not yet opened the port, so the poll that follows waits up to 20 s for
    // its id to show as the holder.
    QVERIFY(m_holder.waitForStarted());
    // Open once its lock names it.
    QTRY_COMPARE_WITH_TIMEOUT(PortAccess::holder(m_reader->devicePath()), m_holder.processId(),
                              20000);
}

QString TestBusyPort::heldBy(const QString &port) const
{
    // With process 4321 and port "COM1 (/dev/pts/5)" this gives "COM1 (/dev/pts/5) is in use by
    // process 4321 (qk4710)". Call it while the holder runs, because QProcess reports 0 as the id
    // otherwise.
    return QStringLiteral("%1 is in use by process %2 (qk4710)")
        .arg(port, QString::number(m_holder.processId()));
}

void TestBusyPort::searchNamesTheHolder_data()
{
    QTest::addColumn<bool>("startUp");
    QTest::newRow("start-up") << true;
    QTest::newRow("menu") << false;
}

void TestBusyPort::searchNamesTheHolder()
{
    QFETCH(bool, startUp);
    holdPort();
    frmMain &main = mainWindowWithoutStartUp();
    Q_UNUSED(main);
    ScriptedPrompts prompts;
    AutoSearch(startUp ? SearchChoices::startUp() : SearchChoices::menu());
    // A failed comparison returns here, so the indexes 0 and 1 used next are in range.
    QCOMPARE(prompts.asked.size(), 2);
    QCOMPARE(prompts.asked[0].text, QStringLiteral("Doesn't find QK-4710 (Device)"));
    QCOMPARE(prompts.asked[1].text,
             heldBy(QStringLiteral("COM1 (%1)").arg(m_reader->devicePath())));
    QCOMPARE(prompts.asked[1].icon, Prompts::Icon::Exclamation);
    QCOMPARE(m_reader->identifyCount(), 0);
}

void TestBusyPort::manualSelectionNamesTheHolder_data()
{
    // The port number set before OK: the same (the failure shows as no reader) or another
    // (the open's own failure is said).
    QTest::addColumn<int>("previous");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("first");
    QTest::newRow("same port number")
        << 1 << false << "QK-4710 not on the current com port or baud";
    QTest::newRow("another port number") << 2 << false << "Port already open: ";
    QTest::newRow("device typed") << 1 << true << "Port already open: ";
}

void TestBusyPort::manualSelectionNamesTheHolder()
{
    QFETCH(int, previous);
    QFETCH(bool, typed);
    QFETCH(QString, first);
    holdPort();
    frmMain &main = mainWindowWithoutStartUp();
    const MainControls ui(main);
    QVERIFY(ui.MSComm1->setCommPort(previous));
    ScriptedPrompts prompts;
    form2 &selection = Forms::get<form2>();
    selection.show();
    // Without typing, the box keeps its first entry, com1, which init mapped to the reader.
    if (typed)
        selection.cmbComport->setEditText(m_reader->devicePath());
    QTest::mouseClick(selection.cmdok, Qt::LeftButton);
    QCOMPARE(prompts.asked.size(), 2);
    // Only the start is compared, since the open's own failure text goes on after "Port already
    // open: ".
    QVERIFY2(prompts.asked[0].text.startsWith(first), qPrintable(prompts.asked[0].text));
    const QString port =
        typed ? m_reader->devicePath() : QStringLiteral("COM1 (%1)").arg(m_reader->devicePath());
    QCOMPARE(prompts.asked[1].text, heldBy(port));
    QCOMPARE(prompts.asked[1].icon, Prompts::Icon::Exclamation);
    QVERIFY(Forms::isLoaded<form2>());
    QCOMPARE(m_reader->identifyCount(), 0);
}

QTEST_MAIN(TestBusyPort)
#include "tst_busyport.moc"
