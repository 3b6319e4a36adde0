// A serial device the user may not open: the search and the manual selection name the fix.
// Run as root, the test drops to the user nobody for its checks (a pty made by root is not
// open to others), since root itself is never refused.
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "link/AutoSearch.h"
#include "link/form2.h"
#include "support/ComPorts.h"
#include "support/GroupFile.h"
#include "support/MainControls.h"
#include "support/ReachableCopy.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const ChildDevice = "QK4710_TEST_DENIED_DEVICE";
const char *const ChildRelogin = "QK4710_TEST_DENIED_RELOGIN";
const QString Relogin = QStringLiteral("you were added to 'dialout' after this session began: "
                                       "log out and in again (or run `newgrp dialout`)");
} // namespace

class TestPermission : public QObject
{
    Q_OBJECT

private slots:
    void deniedDeviceNamesTheFix_data();
    void deniedDeviceNamesTheFix();

private:
    void checkAsUser(const QString &device, bool relogin);
    MappedPorts m_ports;
};

void TestPermission::deniedDeviceNamesTheFix_data()
{
    // Whether the group file already lists the user, who was added after logging in (the
    // process, started with its groups cleared, lacks the group either way).
    QTest::addColumn<bool>("listed");
    QTest::newRow("not a member") << false;
    QTest::newRow("added after login") << true;
}

void TestPermission::deniedDeviceNamesTheFix()
{
    QFETCH(bool, listed);
    if (qEnvironmentVariableIsSet(ChildDevice)) {
        if (qEnvironmentVariableIntValue(ChildRelogin) == int(listed))
            checkAsUser(qEnvironmentVariable(ChildDevice), listed);
        return;
    }
    if (::geteuid() != 0)
        QSKIP("needs root, to run the checks as a user without access");

    const QStringList asNobody = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")};
    const ReachableCopy program(QCoreApplication::applicationFilePath());
    const QString self = program.path();
    if (self.isEmpty() || QProcess::execute(QStringLiteral("setpriv"),
                                            asNobody + QStringList{"test", "-x", self}) != 0)
        QSKIP("setpriv is missing, or the user nobody cannot reach this test program");

    VirtualReader reader;
    QVERIFY(reader.isValid());
    // A device of a group that may read and write it, as a serial adapter's: joining it is the
    // advice (a pty of root's group gets "ask the administrator").
    const struct group *dialout = ::getgrnam("dialout");
    if (!dialout)
        QSKIP("no group dialout on this machine");
    const QByteArray device = QFile::encodeName(reader.devicePath());
    QCOMPARE(::chown(device.constData(), 0, dialout->gr_gid), 0);
    QCOMPARE(::chmod(device.constData(), 0660), 0);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(ChildDevice), reader.devicePath());
    env.insert(QLatin1String(ChildRelogin), QString::number(int(listed)));
    env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList run = asNobody + QStringList{self, QStringLiteral("deniedDeviceNamesTheFix")};
    QTemporaryDir dir;
    if (!listed) {
        child.start(QStringLiteral("setpriv"), run);
    } else {
        // The group file as `adduser nobody dialout` leaves it, seen by the child alone.
        const QString groups = GroupFile::writeListing(dir.path(), "dialout", "nobody");
        QVERIFY(!groups.isEmpty());
        if (!GroupFile::namespacesWork())
            QSKIP("no mount namespace here (unshare -m) to show the child a group file");
        const QStringList command =
            GroupFile::seenBy(groups, QStringList{QStringLiteral("setpriv")} + run);
        child.start(command.first(), command.mid(1));
    }
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
}

void TestPermission::checkAsUser(const QString &device, bool relogin)
{
    QVERIFY2(::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0,
             "the device should be closed to this user");
    mapPorts({{1, device}});
    frmMain &main = mainWindowWithoutStartUp();
    const MainControls ui(main);
    // The command names this user (the environment still says the user who started the test);
    // a user the group lists already is told to log in again.
    const QString command = relogin
                                ? Relogin
                                : QStringLiteral("sudo adduser %1 ")
                                      .arg(QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name));
    const QString wrongAdvice = relogin ? QStringLiteral("adduser") : Relogin;

    {
        MSComm port;
        QVERIFY(!port.setPortOpen(true));
        QCOMPARE(port.errorNumber(), int(MSComm::NoAccess));
        QVERIFY2(port.errorDescription().contains(command), qPrintable(port.errorDescription()));
    }

    // The search: its own message first, then what would give access.
    {
        ScriptedPrompts prompts;
        AutoSearch(SearchChoices::menu());
        QCOMPARE(prompts.asked.size(), 2);
        QCOMPARE(prompts.asked[0].text, QStringLiteral("Doesn't find QK-4710 (Device)"));
        QVERIFY(prompts.asked[1].text.contains(device));
        QVERIFY2(prompts.asked[1].text.contains(command), qPrintable(prompts.asked[1].text));
        QVERIFY2(!prompts.asked[1].text.contains(wrongAdvice), qPrintable(prompts.asked[1].text));
        QCOMPARE(prompts.asked[1].icon, Prompts::Icon::Exclamation);
    }

    // Manual selection on the port number already set: the same advice, not "no reader".
    {
        ScriptedPrompts prompts;
        QVERIFY(ui.MSComm1->setCommPort(1));
        form2 &selection = Forms::get<form2>();
        selection.show();
        QTest::mouseClick(selection.findChild<QPushButton *>(QStringLiteral("cmdok")),
                          Qt::LeftButton);
        QCOMPARE(prompts.asked.size(), 1);
        QVERIFY2(prompts.asked[0].text.contains(command), qPrintable(prompts.asked[0].text));
        QVERIFY2(!prompts.asked[0].text.contains(wrongAdvice), qPrintable(prompts.asked[0].text));
        QCOMPARE(prompts.asked[0].icon, Prompts::Icon::Exclamation);
        QVERIFY(Forms::isLoaded<form2>());
    }
    Forms::destroy<form2>();
    Forms::destroy<frmMain>();
}

QTEST_MAIN(TestPermission)
#include "tst_permission.moc"
