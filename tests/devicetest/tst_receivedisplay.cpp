#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "devicetest/TestViews.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"

#include <QElapsedTimer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <memory>

// The receive display with the real serial port and the virtual reader on the other end.
class TestReceiveDisplay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bytesAppear_data();
    void bytesAppear();
    void longStreamArrivesWhole();
    void cutAtEveryByte_data();
    void cutAtEveryByte();
    void updatesCoalesced();
    void modeSwitchKeepsText();
    void nestedEventsKeepOrder();
    void caretRule_data();
    void caretRule();
    void overflowMessage();
    void loneLeadByteForgotten_data();
    void loneLeadByteForgotten();

private:
    frmMain &openWindow();
    // Sends bytes that the receive handler then takes in one read.
    void readAsOne(frmMain &w, const QByteArray &bytes);

    std::unique_ptr<VirtualReader> m_reader;
    MappedPorts m_ports;
};

void TestReceiveDisplay::init()
{
    m_reader = std::make_unique<VirtualReader>(9600);
    QVERIFY(m_reader->isValid());
    m_reader->setBehaviour(VirtualReader::Behaviour::Silent);
    mapPorts({{1, m_reader->devicePath()}});
}

void TestReceiveDisplay::cleanup()
{
    Forms::destroy<frmMain>();
    m_reader.reset();
    unmapPorts();
}

frmMain &TestReceiveDisplay::openWindow()
{
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    ui.MSComm1->setCommPort(1);
    ui.MSComm1->setSettings(QStringLiteral("9600,n,8,1"));
    if (!ui.MSComm1->setPortOpen(true))
        qFatal("cannot open the virtual reader: %s", qPrintable(ui.MSComm1->errorDescription()));
    return w;
}

void TestReceiveDisplay::readAsOne(frmMain &w, const QByteArray &bytes)
{
    const MainControls ui(w);
    m_reader->send(bytes);
    // A blocking wait gathers them without a receive event; when it ends, the port raises one.
    while (ui.MSComm1->InBufferCount() < bytes.size())
        QVERIFY(ui.MSComm1->waitForInput(5000));
    QCOMPARE(ui.MSComm1->InBufferCount(), bytes.size());
    QTRY_COMPARE(ui.MSComm1->InBufferCount(), 0);
}

void TestReceiveDisplay::bytesAppear_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text") << false << QByteArray("AB\r\n12") << QStringLiteral("AB\n12");
    QTest::newRow("text, double-byte")
        << false << QByteArray::fromHex("d6d0cec40d0a41") << QStringLiteral("中文\nA");
    QTest::newRow("hex") << true << QByteArray::fromHex("300d0a1bff")
                         << QStringLiteral("30 D A 1B FF ");
}

void TestReceiveDisplay::bytesAppear()
{
    QFETCH(bool, hex);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    frmMain &w = openWindow();
    const MainControls ui(w);
    (hex ? ui.Option4 : ui.Option3)->click();
    QCOMPARE(w.findChild<TestViews *>(QStringLiteral("testViews"))->ifhex, hex);
    m_reader->send(bytes);
    QTRY_COMPARE(ui.Text2->text(), shown);
    QCOMPARE(ui.MSComm1->InputMode(), 1);
    QVERIFY(w.findChild<TestViews *>(QStringLiteral("testViews"))->inData.isEmpty());
}

void TestReceiveDisplay::longStreamArrivesWhole()
{
    // Many reads, pairs split between them, one growing hex line: every byte shows, once,
    // in order, also the last ones of the stream.
    frmMain &w = openWindow();
    const MainControls ui(w);
    QByteArray text;
    for (int i = 0; i < 6000; ++i)
        text += QByteArray::number(i) + QByteArray::fromHex("d6d0") + "\r\n";
    m_reader->send(text);
    QString expected;
    for (int i = 0; i < 6000; ++i)
        expected += QString::number(i) + QStringLiteral("中\n");
    QTRY_COMPARE_WITH_TIMEOUT(ui.Text2->text().size(), expected.size(), 20000);
    QCOMPARE(ui.Text2->text(), expected);

    ui.Text2->clear();
    ui.Option4->click();
    QByteArray bytes(200000, Qt::Uninitialized);
    QString hexText;
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 7);
        hexText += QString::number(uchar(bytes[i]), 16).toUpper() + QLatin1Char(' ');
    }
    m_reader->send(bytes);
    QTRY_COMPARE_WITH_TIMEOUT(ui.Text2->text().size(), hexText.size(), 20000);
    QCOMPARE(ui.Text2->text(), hexText);
    QCOMPARE(ui.Text2->document()->blockCount() > 1, true); // held as soft-broken blocks
    QVERIFY(!ui.Text2->text().contains(QLatin1Char('\n')));
}

void TestReceiveDisplay::cutAtEveryByte_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("token lines, CR LF")
        << false << QByteArray("01C3A24B\r\n0200FF17\r\n03A0B1C2\r\n");
    QTest::newRow("GBK and every line end")
        << false << QByteArray::fromHex("d6d00d0a41b0a10d0d0a0a42c4e30dd6d0");
    QTest::newRow("hex") << true << QByteArray::fromHex("300d0a1bffd6d00d");
}

void TestReceiveDisplay::cutAtEveryByte()
{
    // A stream shows the same text however the reads cut it, a display update between reads.
    QFETCH(bool, hex);
    QFETCH(QByteArray, bytes);
    frmMain &w = openWindow();
    const MainControls ui(w);
    (hex ? ui.Option4 : ui.Option3)->click();
    readAsOne(w, bytes);
    QTRY_VERIFY(ui.Text2->isUpToDate());
    const QString whole = ui.Text2->text();
    QVERIFY(!whole.isEmpty());
    QVERIFY(!w.findChild<TestViews *>(QStringLiteral("testViews"))->receiveDecoder.leadWaiting);
    for (int cut = 1; cut < bytes.size(); ++cut) {
        ui.Text2->clear();
        readAsOne(w, bytes.left(cut));
        ui.Text2->updateNow(); // the first part is shown before the second comes
        readAsOne(w, bytes.mid(cut));
        ui.Text2->updateNow();
        QCOMPARE(ui.Text2->text(), whole);
    }
    // Every byte a read of its own.
    ui.Text2->clear();
    for (const char byte : bytes)
        readAsOne(w, QByteArray(1, byte));
    QTRY_COMPARE(ui.Text2->text(), whole);
}

void TestReceiveDisplay::updatesCoalesced()
{
    // Many small reads, about one a millisecond: the display is brought up to date at most
    // about 30 times a second, and shows every byte in order.
    frmMain &w = openWindow();
    const MainControls ui(w);
    int reads = 0;
    connect(ui.MSComm1, &MSComm::OnComm, this, [&] { ++reads; });
    int updates = 0;
    connect(ui.Text2->document(), &QTextDocument::contentsChange, this,
            [&](int, int, int added) { updates += added > 0; });
    QByteArray sent;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 600; ++i) {
        const QByteArray piece = QByteArray::number(i) + (i % 2 ? "\r\n" : " ");
        m_reader->send(piece);
        sent += piece;
        QTest::qWait(1);
    }
    const QString expected = QString::fromLatin1(sent).replace(QLatin1String("\r\n"), "\n");
    QTRY_COMPARE(ui.Text2->text(), expected);
    const double seconds = double(clock.elapsed()) / 1000;
    QVERIFY2(reads >= 200, qPrintable(QStringLiteral("only %1 reads").arg(reads)));
    QVERIFY2(updates <= 30 * seconds + 2,
             qPrintable(QStringLiteral("%1 updates in %2 s").arg(updates).arg(seconds)));
}

void TestReceiveDisplay::modeSwitchKeepsText()
{
    frmMain &w = openWindow();
    const MainControls ui(w);
    m_reader->send("AB");
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("AB"));
    ui.Option4->click();
    QVERIFY(w.findChild<TestViews *>(QStringLiteral("testViews"))->ifhex);
    QCOMPARE(ui.Text2->text(), QStringLiteral("AB"));
    m_reader->send("A\r");
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("AB41 D "));
    ui.Option3->click();
    QVERIFY(!w.findChild<TestViews *>(QStringLiteral("testViews"))->ifhex);
    QCOMPARE(ui.Text2->text(), QStringLiteral("AB41 D "));
    m_reader->send("B");
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("AB41 D B"));

    // Reads that wait for the same update across switches: each in the mode it came in.
    ui.Text2->clear();
    readAsOne(w, "C\r");
    ui.Option4->click();
    readAsOne(w, "\nD");
    ui.Option3->click();
    readAsOne(w, "\nE");
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("C\nA 44 \nE"));
}

void TestReceiveDisplay::nestedEventsKeepOrder()
{
    frmMain &w = openWindow();
    const MainControls ui(w);
    m_reader->send("x");
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("x"));
    ui.Text2->clear();
    QStringList insertions;
    connect(ui.Text2->document(), &QTextDocument::contentsChange, this,
            [&](int from, int, int added) {
                if (added > 0)
                    insertions.append(ui.Text2->textBetween(from, from + added));
            });

    // "A" waits in the port, collected by a blocking wait that raises no event.
    m_reader->send("A");
    QVERIFY(ui.MSComm1->waitForInput(5000));
    int depth = 0;
    int innerDepth = 0;
    // Served by the handler's own event pump: "B" arrives and the port raises its receive
    // event while the handler for "A" has not yet shown its text.
    QMetaObject::invokeMethod(
        this,
        [&] {
            innerDepth = depth;
            m_reader->send("B");
            QVERIFY(ui.MSComm1->waitForInput(5000));
            emit ui.MSComm1->OnComm();
        },
        Qt::QueuedConnection);
    // The receive event for "A", as the port raises it (CommEvent is still 2).
    QCOMPARE(ui.MSComm1->CommEvent(), int(MSComm::EvReceive));
    ++depth;
    w.MSComm1_OnComm();
    --depth;
    QCOMPARE(innerDepth, 1);
    QVERIFY(w.findChild<TestViews *>(QStringLiteral("testViews"))->inData.isEmpty());
    // The inner event handed both texts to the display, in arrival order; the outer one then
    // added nothing. The display shows them in one update.
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("AB"));
    QCOMPARE(insertions, QStringList{QStringLiteral("AB")});
    QCOMPARE(ui.Text2->textCursor().position(), 2);
}

void TestReceiveDisplay::caretRule_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("at the caret") << 2 << 2 << QByteArray("XY") << QStringLiteral("abXYcdef");
    QTest::newRow("replacing the selection")
        << 1 << 4 << QByteArray("XY") << QStringLiteral("aXYef");
    QTest::newRow("nothing read keeps the text") << 1 << 4 << QByteArray() << "abcdef";
}

void TestReceiveDisplay::caretRule()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    frmMain &w = openWindow();
    const MainControls ui(w);
    m_reader->send("abcdef");
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("abcdef"));
    QCOMPARE(ui.Text2->textCursor().position(), 6);

    // The user clicks (or selects) inside the display.
    QTextCursor cursor = ui.Text2->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    ui.Text2->setTextCursor(cursor);
    if (bytes.isEmpty()) {
        QCOMPARE(ui.MSComm1->CommEvent(), int(MSComm::EvReceive));
        w.MSComm1_OnComm(); // a receive event that finds nothing waiting
    } else {
        m_reader->send(bytes);
    }
    QTRY_COMPARE(ui.Text2->text(), shown);
    QVERIFY(!ui.Text2->textCursor().hasSelection());
    QCOMPARE(ui.Text2->textCursor().position(), int(shown.size()));
}

void TestReceiveDisplay::overflowMessage()
{
    ScriptedPrompts prompts;
    frmMain &w = openWindow();
    const MainControls ui(w);
    const qsizetype size = MSComm::InBufferSize + 5000;
    m_reader->send(QByteArray(size, 'z'));
    // A blocking wait collects the bytes without receive events, as WaitReply does.
    QElapsedTimer clock;
    clock.start();
    while (ui.MSComm1->InBufferCount() <= MSComm::InBufferSize && clock.elapsed() < 10000)
        ui.MSComm1->waitForInput(1000);
    QVERIFY(ui.MSComm1->InBufferCount() > MSComm::InBufferSize);

    QTRY_COMPARE(prompts.asked.size(), 1);
    const ScriptedPrompts::Asked &asked = prompts.asked.constFirst();
    QCOMPARE(asked.text, QStringLiteral("The buff have full\u3110"));
    QCOMPARE(asked.text.size(), 19);
    QCOMPARE(asked.title, QString()); // the application's title
    QCOMPARE(asked.buttons, Prompts::Buttons::Ok);
    QCOMPARE(asked.icon, Prompts::Icon::None);
    // Nothing was lost: the bytes that waited show after the message.
    QTRY_COMPARE_WITH_TIMEOUT(ui.Text2->text().size(), size, 10000);
    QCOMPARE(prompts.asked.size(), 1);
}

void TestReceiveDisplay::loneLeadByteForgotten_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("view cleared") << QStringLiteral("clear");
    QTest::newRow("port reopened") << QStringLiteral("reopen");
    QTest::newRow("port lost, next reader") << QStringLiteral("lost");
}

void TestReceiveDisplay::loneLeadByteForgotten()
{
    // A stream that ended on a lead byte: the next text starts afresh, not as its trail byte.
    QFETCH(QString, what);
    frmMain &w = openWindow();
    const MainControls ui(w);
    m_reader->send(QByteArray::fromHex("41d6"));
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("A"));
    if (what == QLatin1String("clear")) {
        ui.Text2->clear();
    } else if (what == QLatin1String("reopen")) {
        ui.MSComm1->setPortOpen(false);
        QVERIFY(ui.MSComm1->setPortOpen(true));
    } else {
        QSignalSpy lost(ui.MSComm1, &MSComm::deviceLost);
        m_reader->vanish();
        QVERIFY(lost.wait(5000) || lost.size() == 1);
        ui.MSComm1->setPortOpen(false);
        m_reader = std::make_unique<VirtualReader>(9600);
        QVERIFY(m_reader->isValid());
        m_reader->setBehaviour(VirtualReader::Behaviour::Silent);
        mapPorts({{1, m_reader->devicePath()}});
        QVERIFY(ui.MSComm1->setPortOpen(true));
    }
    m_reader->send("T\r\n");
    const QString expected =
        what == QLatin1String("clear") ? QStringLiteral("T\n") : QStringLiteral("AT\n");
    QTRY_COMPARE(ui.Text2->text(), expected);
}

QTEST_MAIN(TestReceiveDisplay)
#include "tst_receivedisplay.moc"
