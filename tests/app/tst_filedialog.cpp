// Qt's file dialog in the windows' language, as the program shows it (the prompts seam's own
// dialogs), under the session's locale: Qt's texts translated, dates without letters Qt's
// date formatter does not know. Run under zh_CN and zh_TW (tests/app/CMakeLists.txt).
#include "ui/FileDates.h"
#include "ui/Prompts.h"
#include "ui/Translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dialog_data();
    void dialog();
    void knownPattern_data();
    void knownPattern();

private:
    QTemporaryDir m_dir;
    QDateTime m_modified;
};

namespace {

struct Seen
{
    bool shown = false;
    QStringList texts;           // Qt's texts of the dialog: labels, buttons, tips, actions
    QMap<QString, QString> type; // the Type column, by file name
    QMap<QString, QString> date; // the Date Modified column, by file name
};

// The detail view's rows once the folder is read.
void readRows(QFileDialog *dialog, Seen &seen)
{
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(tree);
    QAbstractItemModel *model = tree->model();
    for (int column = 0; column < model->columnCount(); ++column)
        seen.texts << model->headerData(column, Qt::Horizontal).toString();
    const QModelIndex root = tree->rootIndex();
    QTRY_VERIFY(model->rowCount(root) >= 2); // the folder and door.set
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QString name = model->index(row, 0, root).data().toString();
        seen.type[name] = model->index(row, 2, root).data().toString();
        seen.date[name] = model->index(row, 3, root).data().toString();
    }
}

void readDialog(QFileDialog *dialog, Seen &seen)
{
    seen.shown = true;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        seen.texts << label->text();
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        seen.texts << button->text() << button->toolTip();
    for (const QAction *action : dialog->findChildren<QAction *>())
        seen.texts << action->text();
    for (const QComboBox *box : dialog->findChildren<QComboBox *>()) {
        if (box->objectName() == u"fileTypeCombo")
            continue; // the program's own filter text
        seen.texts << box->toolTip();
    }
    dialog->setViewMode(QFileDialog::Detail);
    readRows(dialog, seen);
}

} // namespace

void TestFileDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString language = Translations::install(QLocale::system());
    QVERIFY2(language.startsWith(QLatin1String("zh")), qPrintable(QLocale::system().name()));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    m_modified = QDateTime(QDate(2027, 1, 1), QTime(14, 53));
    {
        QFile file(m_dir.filePath(QStringLiteral("door.set")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1B 1D\r\n");
        QVERIFY(file.flush()); // before the time: the write would set it again
        QVERIFY(file.setFileTime(m_modified, QFileDevice::FileModificationTime));
    }
}

void TestFileDialog::cleanupTestCase()
{
    Translations::install(QLocale::c());
}

void TestFileDialog::dialog_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void TestFileDialog::dialog()
{
    QFETCH(bool, save);
    Seen seen;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer.stop();
        readDialog(dialog, seen);
        dialog->reject();
    });
    timer.start(20);
    const Prompts::FileRequest request{QStringLiteral("title"),
                                       QStringLiteral("setting file(*.set)"), m_dir.path(),
                                       QStringLiteral("set")};
    const QString chosen =
        save ? Prompts::current().saveFileName(request) : Prompts::current().openFileName(request);
    QVERIFY(chosen.isEmpty());
    QVERIFY(seen.shown);
    if (QTest::currentTestFailed())
        return;

    // English left in Qt's texts: a word of two Latin letters or more (Qt's access keys, "(&N)",
    // are single letters).
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
    QStringList untranslated;
    for (const QString &text : std::as_const(seen.texts)) {
        if (text.contains(english))
            untranslated << text;
    }
    for (const QString &name : {QStringLiteral("folder"), QStringLiteral("door.set")}) {
        const QString type = seen.type.value(name);
        if (type.isEmpty() || type.contains(english))
            untranslated << name + QStringLiteral(": ") + type;
    }
    untranslated.removeDuplicates();
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QStringLiteral(" | "))));

    // The date as the locale writes it, without a letter the formatter does not know.
    const QString date = seen.date.value(QStringLiteral("door.set"));
    QVERIFY2(date.contains(QLatin1String("2027")) &&
                 (date.contains(QLatin1String("14:53")) || date.contains(QLatin1String("2:53"))),
             qPrintable(date));
    QVERIFY2(!date.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(date));
}

void TestFileDialog::knownPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("known");
    QTest::newRow("zh_TW") << "yyyy/M/d Bh:mm"
                           << "yyyy/M/d APh:mm";
    QTest::newRow("period kept") << "h:mm AP"
                                 << "h:mm AP";
    QTest::newRow("period twice") << "Bh:mm AP"
                                  << "h:mm AP";
    QTest::newRow("quoted letters") << "d 'de' MMMM EEEE"
                                    << "d 'de' MMMM";
    QTest::newRow("24 hours") << "dd.MM.yy HH:mm"
                              << "dd.MM.yy HH:mm";
}

void TestFileDialog::knownPattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, known);
    QCOMPARE(FileDates::knownPattern(pattern), known);
}

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
