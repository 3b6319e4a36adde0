/*
 * Clicks Write (Command3_Click) in the settings window and checks the outcome from four sides: the
 * bytes the port put out, what the virtual reader took, the prompts asked and the panel texts.
 * Before each test, init() makes a new reader, maps port 1 to it, installs scripted prompts and
 * starts collecting outputs; cleanup() takes these down again. A test queues its answers before
 * the click, because they are used up in order while the click runs. The port starts closed, so a
 * test that needs it open calls openPort() first.
 */
#include "../cli/RecordFile.h"
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "config/frmsetting.h"
#include "link/Frmmsg1.h"
#include "link/form2.h"
#include "link/frmmsg.h"
#include "reader/SettingsState.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"
#include "ui/ListSelect.h"
#include "ui/StatusTexts.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Write against the virtual reader on a pseudo-terminal, through the real serial port.
class TestWrite : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void writes_data();
    void writes();
    void noAcknowledgement_data();
    void noAcknowledgement();
    void reopensAtTheRateCarried();
    void form2Visible();
    void closedPortNo();
    void closedPortSearchNo();
    void closedPortSearchFinds();
    void closedPortSearchFindsNothing();
    void abortAfterWrite();
    void readerVanishesMidWrite();
    void reopenFails();
    void endToEnd();
    void recorded_data();
    void recorded();

private:
    frmMain &main() { return mainWindowWithoutStartUp(); }
    // Built anew on each call, so it can be used as a temporary; the widgets it points to belong
    // to the main window.
    MainControls ui() { return MainControls(main()); }
    void openPort(qint32 baud);
    void record();
    QByteArray bytesOfHolder();
    // Besides being compared, this text triggers the hook in reopenFails(), so it must match the
    // program's message character for character.
    QString congratulation() const
    {
        return QStringLiteral("Congratulation! The data has been write to QK-4710");
    }

    std::unique_ptr<VirtualReader> m_reader;
    // Null during reopenFails(), which puts a hooked object of its own in its place.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // One entry for each outputWritten signal, so the size counts Output calls and the joined
    // entries give the byte stream.
    QList<QByteArray> m_outputs;
    MappedPorts m_ports;
};

namespace {

// Scripted prompts that also run a step when a given text is asked.
class HookedPrompts : public ScriptedPrompts
{
public:
    // Compared with the whole text of the question. The step is not cleared after it runs, so it
    // would run again if the same text were asked twice.
    QString when;
    std::function<void()> then;
    Answer ask(const QString &text, const QString &title, Buttons buttons, Icon icon) override
    {
        // The step runs before the base class records the question and answers it, so the code
        // under test is still waiting in its prompt when the step acts.
        if (then && text == when)
            then();
        return ScriptedPrompts::ask(text, title, buttons, icon);
    }
};

// Turns the command text back into bytes. Each byte takes two hex digits and one separator, so
// byte n starts at character 3n: "1B 1D 00" gives reads at 0, 3 and 6. The last byte needs no
// separator after it, a lone final character is ignored, and a pair that is not hex becomes 0.
QByteArray bytesOfText(const QString &text)
{
    QByteArray bytes;
    for (qsizetype p = 0; p + 1 < text.size(); p += 3)
        bytes.append(char(text.mid(p, 2).toInt(nullptr, 16)));
    return bytes;
}

} // namespace

void TestWrite::init()
{
    // The reader comes first because its device path is needed for the port map. It starts at
    // 9600, the rate most tests then open the port with.
    m_reader = std::make_unique<VirtualReader>(9600);
    QVERIFY(m_reader->isValid());
    mapPorts({{1, m_reader->devicePath()}});
    m_prompts = std::make_unique<ScriptedPrompts>();
    // Qt Test runs all the tests on one object, so outputs, settings and comSetting left by the
    // previous test have to be emptied here.
    m_outputs.clear();
    resetSettingsState();
    Module1::comSetting.clear();
    connect(ui().MSComm1, &MSComm::outputWritten, this,
            [this](const QByteArray &bytes) { m_outputs.append(bytes); });
}

// Qt Test calls this after a failed test too, so a test may return early from a check without
// tidying up. The link is reset while the reader and the port map still exist.
void TestWrite::cleanup()
{
    resetLink();
    m_prompts.reset();
    m_reader.reset();
    unmapPorts();
}

// Opens port 1 at the given rate, which must be the reader's own rate for the command to be
// understood. A failed check returns from this helper only, and the calling test runs on.
void TestWrite::openPort(qint32 baud)
{
    MSComm &port = main().port();
    QVERIFY(port.setCommPort(1));
    QVERIFY(port.setSettings(QStringLiteral("%1,n,8,1").arg(baud)));
    QVERIFY2(port.setPortOpen(true), qPrintable(port.errorDescription()));
}

QByteArray TestWrite::bytesOfHolder()
{
    return bytesOfText(ui().Text1->toPlainText());
}

// The rate column is what the port and the reader must end up with for that baud list index. The
// 9600 row covers a Write that leaves the rate as it was.
void TestWrite::writes_data()
{
    QTest::addColumn<int>("baudIndex");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("lock");
    // An empty prefix means that the test does not touch the Text1 field.
    QTest::addColumn<QString>("prefix");
    QTest::newRow("38400") << 7 << QStringLiteral("38400") << false << QStringLiteral("AB");
    // The first and last characters of this prefix lie beyond ASCII but still fit one Latin-1 byte
    // each, so the command length stays at 34.
    QTest::newRow("19200, lock, 7 characters")
        << 6 << QStringLiteral("19200") << true << QStringLiteral("\u00e9J1234\u00ff");
    QTest::newRow("9600, fields untouched") << 0 << QStringLiteral("9600") << false << QString();
    QTest::newRow("300") << 1 << QStringLiteral("300") << false << QStringLiteral("x");
}

void TestWrite::writes()
{
    QFETCH(int, baudIndex);
    QFETCH(QString, rate);
    QFETCH(bool, lock);
    QFETCH(QString, prefix);
    openPort(9600);
    // The text set here contains "Com1,", which the text expected after Write lacks. That shows
    // the panel was rewritten even in the row where the rate stays 9600.
    main().setPanelText(1, StatusTexts::on() + QStringLiteral("Com1,9600,n,8,1"));
    frmsetting &w = Forms::get<frmsetting>();
    w.show();
    setListIndex(w.Combo1, baudIndex);
    setListIndex(w.Combo3, 2);
    w.Check1->setChecked(lock);
    if (!prefix.isEmpty())
        w.Text1->setText(prefix);

    w.Command3_Click();

    const QString text = ui().Text1->toPlainText();
    // Building again from the same fields must give the same text, so the holder can be compared
    // with a fresh build.
    QCOMPARE(text, BuildCommandText(settingsState(), w.controls())); // the holder: just built
    const QByteArray sent = bytesOfText(text);
    QCOMPARE(sent.size(), 34);
    // The length is passed because of the zero byte: without it the array would end after the
    // first two bytes.
    QCOMPARE(sent.left(5), QByteArray("\x1b\x1d\x00\x10\x1d", 5));
    QCOMPARE(m_outputs.size(), 34); // one Output per byte, in order
    QByteArray joined;
    for (const QByteArray &one : std::as_const(m_outputs)) {
        QCOMPARE(one.size(), 1);
        joined += one;
    }
    QCOMPARE(joined, sent);
    QCOMPARE(m_reader->receivedBytes(), sent);
    QCOMPARE(m_reader->lastConfiguration(), sent);

    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(m_prompts->asked[0].text, congratulation());
    QCOMPARE(m_prompts->asked[0].title, QStringLiteral("Successful"));
    QCOMPARE(m_prompts->asked[0].buttons, Prompts::Buttons::Ok);
    QCOMPARE(m_prompts->asked[0].icon, Prompts::Icon::None);

    MSComm &port = main().port();
    QVERIFY(port.PortOpen());
    QCOMPARE(port.CommPort(), 1);
    QCOMPARE(port.Settings(), rate + QStringLiteral(",n,8,1"));
    // Write leaves the port in input mode 1; form2Visible() relies on this by taking mode 0 as a
    // sign that nothing was written.
    QCOMPARE(port.InputMode(), 1);
    QCOMPARE(m_reader->lineSpeed(), rate.toInt()); // the reader sees the new line speed
    // The line speed is set from the port's side, while baud() is the rate the reader took from
    // the command. They have to agree, or the two ends could no longer talk.
    QCOMPARE(m_reader->baud(), rate.toInt());
    QCOMPARE(main().panelText(1), StatusTexts::on() + rate + QStringLiteral(",n,8,1"));
    // Still as init() cleared it: a Write on an open port does not fill it, whereas a search that
    // finds the reader does.
    QCOMPARE(Module1::comSetting, QString());
    QVERIFY(w.isVisible()); // the window stays, unlike OK

    // The reader answers at its new speed on the reopened port.
    port.setInputMode(0);
    // The identification command, again with an explicit length for its zero byte.
    QVERIFY(port.Output(QByteArray("\x1b\x00\x0d", 3)));
    // With value_or, no reply and an empty reply both end up as an empty string, and both fail the
    // check.
    QCOMPARE(Module1::WaitReply(port, QStringLiteral("0"), 800).value_or(QString()).isEmpty(),
             false);
}

void TestWrite::noAcknowledgement_data()
{
    QTest::addColumn<int>("behaviour");
    // The enum travels as int, which needs no meta-type registration, and is cast back in the
    // test. The late answer at 500 ms lies beyond the 300 ms limit, so it has to count as none.
    QTest::newRow("no AA") << int(VirtualReader::Behaviour::NoAck);
    QTest::newRow("AA after 500 ms") << int(VirtualReader::Behaviour::LateAck);
    QTest::newRow("silent") << int(VirtualReader::Behaviour::Silent);
}

void TestWrite::noAcknowledgement()
{
    QFETCH(int, behaviour);
    m_reader->setBehaviour(VirtualReader::Behaviour(behaviour));
    openPort(9600);
    const QString panel = StatusTexts::on() + QStringLiteral("Com1,9600,n,8,1");
    main().setPanelText(1, panel);
    frmsetting &w = Forms::get<frmsetting>();
    // Entry 7 is 38400, so a port that wrongly followed the unconfirmed command would show up
    // against the 9600 expected below.
    setListIndex(w.Combo1, 7);

    QElapsedTimer clock;
    clock.start();
    w.Command3_Click();
    const qint64 took = clock.elapsed();

    QCOMPARE(m_outputs.size(), 34);
    QCOMPARE(m_prompts->asked.size(), 1);
    const ScriptedPrompts::Asked &a = m_prompts->asked[0];
    QCOMPARE(a.text, QStringLiteral("The QK-4710 did not confirm the settings within 300 ms, so "
                                    "they may not have been taken.\nCheck the connection and "
                                    "search for the QK-4710 again."));
    QCOMPARE(a.title, QStringLiteral("Write"));
    QCOMPARE(a.buttons, Prompts::Buttons::Ok);
    QCOMPARE(a.icon, Prompts::Icon::Exclamation);
    // The bound is 10 ms under the limit to allow for timer inaccuracy.
    QVERIFY2(took >= 290, qPrintable(QString::number(took))); // waited the whole limit

    MSComm &port = main().port();
    QVERIFY(port.PortOpen()); // as it was
    QCOMPARE(port.Settings(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(m_reader->lineSpeed(), 9600);
    QCOMPARE(main().panelText(1), panel);
    // Character 15 is where byte 5 starts (3 x 5), the baud code. The holder keeps the new command
    // although the reader never confirmed it.
    QCOMPARE(ui().Text1->toPlainText().mid(15, 2), QStringLiteral("07")); // built all the same
}

void TestWrite::reopensAtTheRateCarried()
{
    // No entry chosen on the baud list, "38400" typed into it: the command carries 00 and the
    // reader goes to 9600, so the port follows it there.
    m_reader->setBaud(19200);
    openPort(19200);
    frmsetting &w = Forms::get<frmsetting>();
    // Entry 6 is 19200, so each possible source gives a different rate: 19200 from the earlier
    // choice, 38400 from the typed text and 9600 from the code in the command. Only the last may
    // win.
    setListIndex(w.Combo1, 6);
    w.Combo1->setCurrentIndex(-1);
    w.Combo1->setEditText(QStringLiteral("38400"));
    // Makes sure the typed text survived the cleared selection; otherwise the test would prove
    // nothing.
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("38400"));

    w.Command3_Click();

    QCOMPARE(ui().Text1->toPlainText().mid(15, 2), QStringLiteral("00"));
    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(m_prompts->asked[0].text, congratulation());
    QCOMPARE(m_reader->baud(), 9600);
    QCOMPARE(ui().MSComm1->Settings(), QStringLiteral("9600,n,8,1"));
    QVERIFY(ui().MSComm1->PortOpen());
    QCOMPARE(m_reader->lineSpeed(), 9600);
    QCOMPARE(main().panelText(1), StatusTexts::on() + QStringLiteral("9600,n,8,1"));
}

// While form2 is showing, a click on Write must do nothing at all. The texts "before" and "panel"
// are markers that any step of a Write would be likely to overwrite.
void TestWrite::form2Visible()
{
    openPort(9600);
    Forms::get<form2>().show();
    ui().Text1->setPlainText(QStringLiteral("before"));
    main().setPanelText(1, QStringLiteral("panel"));
    Forms::get<frmsetting>().Command3_Click();
    QVERIFY(m_prompts->asked.isEmpty());
    QVERIFY(m_outputs.isEmpty());
    QCOMPARE(ui().Text1->toPlainText(), QStringLiteral("before"));
    QCOMPARE(main().panelText(1), QStringLiteral("panel"));
    QCOMPARE(ui().MSComm1->InputMode(), 0);
    QCOMPARE(ui().MSComm1->Settings(), QStringLiteral("9600,n,8,1"));
}

// Declining the first question leaves everything as it was: no search, no command built, nothing
// sent.
void TestWrite::closedPortNo()
{
    main().setPanelText(1, QStringLiteral("panel"));
    m_prompts->answer(Prompts::Answer::No);
    Forms::get<frmsetting>().Command3_Click();
    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(m_prompts->asked[0].text,
             QStringLiteral("Would you search QK-4710 and write datum to device?"));
    QCOMPARE(m_prompts->asked[0].title, QStringLiteral("QK4710 No Open"));
    QCOMPARE(m_prompts->asked[0].buttons, Prompts::Buttons::YesNo);
    QCOMPARE(m_prompts->asked[0].icon, Prompts::Icon::None);
    QCOMPARE(main().panelText(1), QStringLiteral("panel"));
    QVERIFY(m_outputs.isEmpty());
    QVERIFY(!ui().MSComm1->PortOpen());
    QVERIFY(ui().Text1->toPlainText().isEmpty());
}

// Accepting the first question but declining the search stops halfway: the panel keeps its wait
// text and form2 stays up, yet no command is built and the reader receives nothing.
void TestWrite::closedPortSearchNo()
{
    m_prompts->answer(Prompts::Answer::Yes);
    m_prompts->answer(Prompts::Answer::No);
    frmsetting &w = Forms::get<frmsetting>();
    w.Command3_Click();
    QCOMPARE(m_prompts->asked.size(), 2);
    QCOMPARE(m_prompts->asked[1].text, QStringLiteral(" Search for all COM ports"));
    QCOMPARE(m_prompts->asked[1].title, QStringLiteral("Search QK-4710"));
    QCOMPARE(m_prompts->asked[1].buttons, Prompts::Buttons::YesNo);
    QCOMPARE(main().panelText(1), StatusTexts::wait());
    QVERIFY(w.isVisible());
    // isLoaded is asked first, so the form is fetched only if the click itself brought it up.
    QVERIFY(Forms::isLoaded<form2>() && Forms::get<form2>().isVisible());
    QVERIFY(m_outputs.isEmpty());
    QVERIFY(ui().Text1->toPlainText().isEmpty());
    QVERIFY(m_reader->receivedBytes().isEmpty());
}

// With the port closed, the first click only searches and opens the port; the settings go out on a
// second click. The fields chosen beforehand must survive the search for that to work.
void TestWrite::closedPortSearchFinds()
{
    m_prompts->answer(Prompts::Answer::Yes);
    m_prompts->answer(Prompts::Answer::Yes);
    frmsetting &w = Forms::get<frmsetting>();
    setListIndex(w.Combo1, 6);
    w.Command3_Click();

    QCOMPARE(m_prompts->asked.size(), 2);
    QCOMPARE(m_prompts->asked[1].title, QStringLiteral("Search QK-4710"));
    QCOMPARE(main().panelText(1), StatusTexts::opening());
    QCOMPARE(main().panelText(2), StatusTexts::firmware());
    QCOMPARE(Module1::comSetting, QStringLiteral("Com1,9600,n,8,1"));
    MSComm &port = main().port();
    QVERIFY(port.PortOpen());
    QCOMPARE(port.CommPort(), 1);
    QCOMPARE(port.Settings(), QStringLiteral("9600,n,8,1"));
    QVERIFY(Forms::get<Frmmsg1>().isVisible());
    QVERIFY(Forms::get<Frmmsg1>().Cmd1->isVisible());
    QCOMPARE(w.Combo1->currentIndex(), 6); // Write's search preselects nothing
    // The number of outputs is left open, since a search may identify more than once. What matters
    // is that none of them belongs to a settings command.
    for (const QByteArray &out : std::as_const(m_outputs))
        QCOMPARE(out, QByteArray("\x1b\x00\x0d", 3)); // identification only
    QVERIFY(m_reader->lastConfiguration().isEmpty());
    QVERIFY(ui().Text1->toPlainText().isEmpty());

    // A further click writes.
    m_outputs.clear();
    w.Command3_Click();
    QCOMPARE(m_outputs.size(), 34);
    QCOMPARE(m_prompts->asked.size(), 3);
    QCOMPARE(m_prompts->asked[2].text, congratulation());
    QCOMPARE(port.Settings(), QStringLiteral("19200,n,8,1"));
    QCOMPARE(m_reader->lineSpeed(), 19200);
}

// A silent reader makes the search fail. The third answer closes the message saying so, after
// which Write must end without building or sending a command.
void TestWrite::closedPortSearchFindsNothing()
{
    m_reader->setBehaviour(VirtualReader::Behaviour::Silent);
    m_prompts->answer(Prompts::Answer::Yes);
    m_prompts->answer(Prompts::Answer::Yes);
    m_prompts->answer(Prompts::Answer::Ok);
    Forms::get<frmsetting>().Command3_Click();

    QCOMPARE(m_prompts->asked.size(), 3);
    const ScriptedPrompts::Asked &a = m_prompts->asked[2];
    QCOMPARE(a.text, QStringLiteral("Doesn't find QK-4710 (Device)"));
    QCOMPARE(a.title, QString());
    QCOMPARE(a.buttons, Prompts::Buttons::Ok);
    QCOMPARE(a.icon, Prompts::Icon::None);
    QCOMPARE(main().panelText(1), StatusTexts::noOpen());
    QCOMPARE(main().panelText(2), StatusTexts::doesNotFind());
    QVERIFY(!Forms::get<Frmmsg1>().isVisible());
    QVERIFY(m_reader->lastConfiguration().isEmpty());
    for (const QByteArray &out : std::as_const(m_outputs))
        QCOMPARE(out.size(), 3);
    QVERIFY(ui().Text1->toPlainText().isEmpty());
    QCOMPARE(Module1::comSetting, QString());
}

// Write sends the fields but does not make them the values Abort returns to; only OK does that.
// The first set of values is confirmed with OK, the second merely written, and Abort must bring
// back the first.
void TestWrite::abortAfterWrite()
{
    openPort(9600);
    // A pointer, not a reference, because the window is fetched again after Abort.
    frmsetting *w = &Forms::get<frmsetting>();
    setListIndex(w->Combo1, 0);
    setListIndex(w->Combo4, 5);
    w->Text2->setText(QStringLiteral("ok"));
    w->Command1_Click(); // the last OK
    w->show();
    setListIndex(w->Combo1, 8);
    setListIndex(w->Combo4, 12);
    w->Text2->setText(QStringLiteral("written"));
    w->Command3_Click();
    // value(0) gives an empty entry when nothing was asked, so the comparison fails normally
    // instead of reading past the list.
    QCOMPARE(m_prompts->asked.value(0).text, congratulation());
    // Byte 5 carries the baud list index, which shows that the second set of values really reached
    // the reader.
    QCOMPARE(m_reader->lastConfiguration().at(5), char(8));

    w->Command2_Click();
    w = &Forms::get<frmsetting>();
    QCOMPARE(w->Combo1->currentIndex(), 0);
    QCOMPARE(w->Combo4->currentIndex(), 5);
    QCOMPARE(w->Text2->text(), QStringLiteral("ok"));
    QCOMPARE(settingsState().baudCode, QStringLiteral("00"));
}

void TestWrite::readerVanishesMidWrite()
{
    openPort(9600);
    // Slots run in the order they were connected, so the one from init() has already stored the
    // byte when this one looks at the size. The list only grows during the click, so the reader
    // vanishes exactly once, after the tenth byte.
    connect(ui().MSComm1, &MSComm::outputWritten, this, [this] {
        if (m_outputs.size() == 10)
            m_reader->vanish();
    });
    frmsetting &w = Forms::get<frmsetting>();
    QElapsedTimer clock;
    clock.start();
    w.Command3_Click();
    QVERIFY2(clock.elapsed() < 5000, "a lost reader must not hang the Write");

    // Not compared with 10, because a few more bytes may go out before the port notices the loss.
    QVERIFY(m_outputs.size() < 34);
    QCOMPARE(m_prompts->asked.size(), 1);
    const ScriptedPrompts::Asked &a = m_prompts->asked[0];
    QCOMPARE(a.text, QStringLiteral("The QK-4710 was disconnected while the settings were sent: "
                                    "they may not have been taken.\nConnect it again: the port "
                                    "reopens by itself when it is back."));
    QCOMPARE(a.title, QStringLiteral("Write"));
    QCOMPARE(a.icon, Prompts::Icon::Exclamation);
    QVERIFY(!ui().MSComm1->PortOpen());
    QVERIFY(main().linkLost());
    QCOMPARE(main().panelText(1), StatusTexts::deviceLost());
    QCOMPARE(main().panelText(2), QString());
}

void TestWrite::reopenFails()
{
    // The reader takes the settings and answers, then is unplugged before the port reopens.
    // COM1 names a link that goes with the reader: its pty number may be someone else's by then.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("reader"));
    QVERIFY(m_reader->linkAt(link));
    // Replaces the map from init(), and has to come before openPort(), which opens whatever port 1
    // names at that moment.
    mapPorts({{1, link}});
    // The prompts from init() go before the hooked ones are made, so the two never exist together.
    m_prompts.reset();
    auto hooked = std::make_unique<HookedPrompts>();
    hooked->when = congratulation();
    // The message appears after the reader has confirmed and before the port is reopened, so
    // vanishing at that point hits exactly the gap between the two.
    hooked->then = [this] { m_reader->vanish(); };
    openPort(9600);
    frmsetting &w = Forms::get<frmsetting>();
    setListIndex(w.Combo1, 6);
    w.Command3_Click();

    QCOMPARE(hooked->asked.size(), 2);
    QCOMPARE(hooked->asked[0].text, congratulation());
    const ScriptedPrompts::Asked &a = hooked->asked[1];
    QCOMPARE(a.text, QStringLiteral("The QK-4710 was disconnected before the port was reopened "
                                    "at \"19200,n,8,1\".\nConnect it again: the port reopens by "
                                    "itself when it is back."));
    QCOMPARE(a.title, QStringLiteral("Write"));
    QCOMPARE(a.icon, Prompts::Icon::Exclamation);
    QVERIFY(!ui().MSComm1->PortOpen());
    QVERIFY(main().linkLost());
    QCOMPARE(main().panelText(1), StatusTexts::deviceLost());
    // The port is closed but already holds the new rate, the one the reader switched to.
    QCOMPARE(ui().MSComm1->Settings(), QStringLiteral("19200,n,8,1"));
}

void TestWrite::endToEnd()
{
    // Search, settings, Write, Save, Open and Write again, as a user would.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("reader.set"));

    m_prompts->answer(Prompts::Answer::Yes);
    main().mnure_Click();
    QCOMPARE(Module1::comSetting, QStringLiteral("Com1,9600,n,8,1"));
    Forms::get<Frmmsg1>().Cmd1_Click();
    QCOMPARE(main().panelText(1), StatusTexts::on() + QStringLiteral("Com1,9600,n,8,1"));

    main().mnuset_Click();
    frmsetting *w = &Forms::get<frmsetting>();
    QVERIFY(w->isVisible());
    setListIndex(w->Combo1, 8);
    setListIndex(w->Combo3, 1);
    w->Check1->setChecked(true);
    w->Text1->setText(QStringLiteral("ID:"));
    w->Text3->setText(QStringLiteral("\r"));
    // Each prompt in this test gets an answer queued beforehand, because the loop at the end
    // rejects any that was unexpected.
    m_prompts->answer(Prompts::Answer::Ok);
    w->Command3_Click();
    QCOMPARE(m_prompts->asked.last().text, congratulation());
    QCOMPARE(m_reader->baud(), 57600);
    QCOMPARE(m_reader->lineSpeed(), 57600);
    // Kept as the reference for the rest of the test: the saved file, the reopened holder and the
    // second command must all equal it.
    const QString written = ui().Text1->toPlainText();
    QCOMPARE(m_reader->lastConfiguration(), bytesOfText(written));

    m_prompts->fileName(path);
    main().mnufsave_Click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written.toLatin1() + "\r\n");
    // Saving empties the holder, so finding the text there again later proves that Open put it
    // back.
    QVERIFY(ui().Text1->toPlainText().isEmpty());

    // Also clears the way for the next step: with the fields set back, the values found after Open
    // can only come from the file.
    w->Command2_Click(); // Abort: back to the (default) last OK
    m_prompts->fileName(path);
    main().mnufopen_Click();
    w = &Forms::get<frmsetting>();
    QCOMPARE(w->Combo1->currentText(), QStringLiteral("57600"));
    QCOMPARE(w->Combo3->currentText(), QStringLiteral("<CR>"));
    QVERIFY(w->Check1->isChecked());
    QCOMPARE(w->Text1->text(), QStringLiteral("ID:"));
    QCOMPARE(w->Text3->text(), QStringLiteral("\r"));
    QCOMPARE(ui().Text1->toPlainText(), written);

    // The second command has the same bytes as the first, so lastConfiguration() could not tell
    // them apart; the count can.
    const int before = m_reader->configurationCount();
    m_prompts->answer(Prompts::Answer::Ok);
    w->Command3_Click();
    QCOMPARE(m_prompts->asked.last().text, congratulation());
    QCOMPARE(m_reader->configurationCount(), before + 1);
    QCOMPARE(ui().Text1->toPlainText(), written); // built again from the opened file
    QCOMPARE(ui().MSComm1->Settings(), QStringLiteral("57600,n,8,1"));
    for (const ScriptedPrompts::Asked &a : std::as_const(m_prompts->asked))
        QVERIFY2(!a.unexpected, qPrintable(a.text));
}

// Can stand ahead of the last two definitions because the class declares them above. The moc
// include at the end is needed since a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWrite)
void TestWrite::recorded_data()
{
    QTest::addColumn<int>("behaviour");
    // False puts a text file where the database should be, so recording fails while the Write
    // itself runs as usual.
    QTest::addColumn<bool>("recordable");
    QTest::addColumn<QString>("status");
    QTest::newRow("ok") << int(VirtualReader::Behaviour::Normal) << true << "ok";
    QTest::newRow("no acknowledgement") << int(VirtualReader::Behaviour::NoAck) << true << "no-ack";
    QTest::newRow("ok, record not a database")
        << int(VirtualReader::Behaviour::Normal) << false << "ok";
    QTest::newRow("no acknowledgement, record not a database")
        << int(VirtualReader::Behaviour::NoAck) << false << "no-ack";
}

void TestWrite::recorded()
{
    // On the production record (QK4710_RECORD) before its message; after it, why not when it
    // could not be kept, and nothing else changes.
    QFETCH(int, behaviour);
    QFETCH(bool, recordable);
    QFETCH(QString, status);
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record.sqlite"));
    if (!recordable) {
        // The file is closed, and its text flushed, at the end of this block, before Write tries
        // to use it as a database.
        QFile f(record);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a text file where the record should be\n");
    }
    qputenv("QK4710_RECORD", QFile::encodeName(record));
    qputenv("QK4710_BATCH", "B-7");
    m_reader->setBehaviour(VirtualReader::Behaviour(behaviour));
    openPort(9600);
    frmsetting &w = Forms::get<frmsetting>();
    // Entry 0 is 9600, the rate already in use, so from_baud and to_baud are equal whether or not
    // the reader confirms.
    setListIndex(w.Combo1, 0);
    w.Command3_Click();
    // Unset before the first check after the click, because a failing check returns at once and
    // would leave the variables set for later rows.
    qunsetenv("QK4710_RECORD");
    qunsetenv("QK4710_BATCH");

    QCOMPARE(m_outputs.size(), 34);
    // The Write's own message depends on the reader's answer alone, not on whether the record
    // could be kept.
    const QString own = status == QLatin1String("ok")
                            ? congratulation()
                            : QStringLiteral("The QK-4710 did not confirm the settings within "
                                             "300 ms, so they may not have been taken.\nCheck "
                                             "the connection and search for the QK-4710 again.");
    if (recordable) {
        QCOMPARE(m_prompts->asked.size(), 1);
        QCOMPARE(m_prompts->asked[0].text, own);
        const RecordFile rec = readRecordFile(record);
        QCOMPARE(rec.rows.size(), 1);
        const QVariantMap row = rec.rows.first();
        QCOMPARE(row["program"].toString(), QStringLiteral("qk4710-utility"));
        QCOMPARE(row["status"].toString(), status);
        QCOMPARE(row["port"].toString(), QStringLiteral("COM1"));
        // The record holds both the COM name and the device path it was mapped to.
        QCOMPARE(row["device"].toString(), m_reader->devicePath());
        QCOMPARE(row["batch"].toString(), QStringLiteral("B-7"));
        QCOMPARE(row["from_baud"].toInt(), 9600);
        QCOMPARE(row["to_baud"].toInt(), 9600);
        // The command is stored as upper-case hex without separators, so 34 bytes make 68 digits,
        // unlike the spaced text in the holder.
        QCOMPARE(row["command"].toString(),
                 QString::fromLatin1(m_reader->receivedBytes().toHex().toUpper()));
    } else {
        // The Write's own message still comes first, and the reason for the missing record follows
        // in a second one.
        QCOMPARE(m_prompts->asked.size(), 2);
        QCOMPARE(m_prompts->asked[0].text, own);
        QCOMPARE(m_prompts->asked[1].text,
                 QStringLiteral("The result could not be recorded: it is not a SQLite database."));
        QCOMPARE(m_prompts->asked[1].title, QStringLiteral("Write"));
        QCOMPARE(m_prompts->asked[1].icon, Prompts::Icon::Exclamation);
    }
    // Holds for all four rows: neither a missing confirmation nor a failed record closes the port.
    QCOMPARE(main().port().PortOpen(), true);
}

#include "tst_write.moc"
