// The windows in the session's language, loaded as the program loads it (ui/Translations): in
// Simplified Chinese under zh_CN and zh_SG, in Traditional Chinese under zh_TW, zh_HK and zh_MO,
// Qt's own buttons from Qt's translations, and the specified English under C and English (or
// any language the program has no translation for). Whether every text fits its control in
// Chinese is tst_fontfit's, run under zh_CN and zh_TW.
#include "app/frmMain.h"
#include "config/frmsetting.h"
#include "link/form2.h"
#include "reader/GuardedFile.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"
#include "ui/Prompts.h"
#include "ui/Translations.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void choice_data();
    void choice();
    void systemLocale();
    void windows_data();
    void windows();
    void fileReasons_data();
    void fileReasons();

private:
    MappedPorts m_ports;
};

namespace {

// The main window's menus and the search's texts (app/frmMain.cpp, link/) are not translated
// yet: their Chinese checks fail as expected until they are, and then pass unexpectedly.

// Every entry of the menu bar as shown, each menu followed by its entries.
QStringList menuTexts(const frmMain &main)
{
    QStringList texts;
    for (const QAction *top : main.menuBar()->actions()) {
        texts << top->text();
        if (!top->menu())
            continue;
        for (const QAction *entry : top->menu()->actions()) {
            if (!entry->isSeparator())
                texts << entry->text();
        }
    }
    return texts;
}

struct Question
{
    bool asked = false;
    QString text;
    QString title;
    QString yes;
    QString no;
};

} // namespace

void TestTranslations::cleanup()
{
    Translations::install(QLocale::c());
    Prompts::install(nullptr);
    resetLink();
}

void TestTranslations::choice_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("translation"); // the one loaded, empty for none
    QTest::addColumn<QString>("label");       // FILE SETTING's "Baud Value"
    QTest::addColumn<QString>("ok");          // Qt's own OK button

    const QString simplified[] = {QStringLiteral("zh_CN"), QStringLiteral("波特率"),
                                  QStringLiteral("确定")};
    const QString traditional[] = {QStringLiteral("zh_TW"), QStringLiteral("鮑率"),
                                   QStringLiteral("確定")};
    const QString english[] = {QString(), QStringLiteral("Baud Value"), QStringLiteral("OK")};
    const auto row = [](const char *locale, const QString(&expected)[3]) {
        QTest::newRow(locale) << QString::fromLatin1(locale) << expected[0] << expected[1]
                              << expected[2];
    };
    row("zh_CN", simplified);
    row("zh_SG", simplified);
    row("zh-Hans-HK", simplified); // Simplified characters in Hong Kong
    row("zh_TW", traditional);
    // Traditional characters, though neither has a file of its own: QTranslator's own search
    // would fall back to "zh", a name that could as well be Simplified Chinese.
    row("zh_HK", traditional);
    row("zh_MO", traditional);
    row("zh-Hant", traditional);
    row("en_US", english);
    row("C", english);
    row("de_DE", english); // Qt has German, the program has not: nothing of either
    row("ja_JP", english); // Japanese is written with Han characters too, but is no Chinese
}

void TestTranslations::choice()
{
    QFETCH(QString, locale);
    QFETCH(QString, translation);
    QFETCH(QString, label);
    QFETCH(QString, ok);
    QCOMPARE(Translations::install(QLocale(locale)), translation);
    QCOMPARE(Translations::installed(), translation);
    QCOMPARE(QCoreApplication::translate("frmsetting", "Baud Value"), label);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), ok);
    // Loading again replaces what was loaded: English takes everything back.
    QCOMPARE(Translations::install(QLocale::c()), QString());
    QCOMPARE(QCoreApplication::translate("frmsetting", "Baud Value"), QStringLiteral("Baud Value"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
}

// The session's own locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), as the program reads it at
// start: run by the tst_translations_env_* entries, each naming the translation it expects.
void TestTranslations::systemLocale()
{
    if (!qEnvironmentVariableIsSet("QK4710_EXPECT_TRANSLATION"))
        QSKIP("run by the tst_translations_env_* entries");
    QCOMPARE(Translations::install(QLocale::system()),
             qEnvironmentVariable("QK4710_EXPECT_TRANSLATION"));
}

void TestTranslations::windows_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("mainTitle");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("question"); // text, title, Yes, No
    QTest::addColumn<QString>("waiting");      // panel 1 while the question is asked
    QTest::addColumn<QStringList>("rs232");    // Label1, Option3, Option4, Command1
    QTest::addColumn<QStringList>("settings"); // title, Label2, 1, 3..8, Check1, Label9, OK..Write
    QTest::addColumn<QStringList>("others");   // User Setting, Port:, the exit question, Write's

    const QStringList englishMenus{"File(&F)",  "New(&N)",     "Open(&O)...",
                                   "Save(&S)",  "Save as(&A)", "Search Device(&S&D)",
                                   "Exit(&E)",  "Setting(&S)", "Test(&Device info)",
                                   "RS232(&R)", "Keyboard(&K)"};
    const QStringList englishRs232{"RS232 Mode Test", "&Ascii dispaly", "&Hex dispaly", "&Exit"};
    const QStringList englishSettings{"FILE SETTING",
                                      "QK-4710 related setting: ",
                                      "Baud Value",
                                      "Delimiter",
                                      "Form Character",
                                      "Number Of Charater",
                                      "Prefix Character:",
                                      "Postfix Character:",
                                      "Onremove Character:",
                                      "Enable Keyboard Lock",
                                      "( When ibutton disconnected )",
                                      "OK",
                                      "Abort",
                                      " Write "};
    for (const char *locale : {"C", "en_US"}) {
        QTest::newRow(locale) << QString::fromLatin1(locale)
                              << "QK4710 Utility V1.7 Released:2002/04" << englishMenus
                              << QStringList{" Search for all COM ports", "Search for QK-4710",
                                             "&Yes", "&No"}
                              << "QK-4710 ON:Wait" << englishRs232 << englishSettings
                              << QStringList{"User Setting",
                                             "Port:", "Have you saved your setting?",
                                             "Congratulation! The data has been write to QK-4710"};
    }
    QTest::newRow("zh_CN") << "zh_CN"
                           << "QK4710 实用工具 V1.7 发布：2002/04"
                           << QStringList{"文件(&F)",   "新建(&N)",       "打开(&O)...", "保存(&S)",
                                          "另存为(&A)", "搜索设备(&S&D)", "退出(&E)",    "设置(&S)",
                                          "测试(&D)",   "RS232(&R)",      "键盘(&K)"}
                           << QStringList{" 搜索所有 COM 端口", "搜索 QK-4710", "是(&Y)", "否(&N)"}
                           << "QK-4710 连接：等待"
                           << QStringList{"RS232 模式测试", "ASCII 显示(&A)", "十六进制显示(&H)",
                                          "关闭(&E)"}
                           << QStringList{"读卡器参数设置",
                                          "QK-4710 相关设置：",
                                          "波特率",
                                          "分隔符",
                                          "起始位置",
                                          "字符个数",
                                          "前缀字符：",
                                          "后缀字符：",
                                          "移开时发送字符：",
                                          "启用键盘锁定",
                                          "（iButton 移开时）",
                                          "确定",
                                          "取消",
                                          " 写入 "}
                           << QStringList{"手动选择串口", "串口：",
                                          "退出前保存设置吗？\n确定：保存；取消：不保存直接退出",
                                          "设置已成功写入 QK-4710"};
    QTest::newRow("zh_TW")
        << "zh_TW"
        << "QK4710 公用程式 V1.7 發行：2002/04"
        << QStringList{"檔案(&F)",     "開新檔案(&N)",   "開啟舊檔(&O)...", "儲存(&S)",
                       "另存新檔(&A)", "搜尋裝置(&S&D)", "結束(&E)",        "設定(&S)",
                       "測試(&D)",     "RS232(&R)",      "鍵盤(&K)"}
        << QStringList{" 搜尋所有 COM 連接埠", "搜尋 QK-4710", "是(&Y)", "否(&N)"}
        << "QK-4710 連線：等待"
        << QStringList{"RS232 模式測試", "ASCII 顯示(&A)", "十六進位顯示(&H)", "關閉(&E)"}
        << QStringList{"讀卡機參數設定",
                       "QK-4710 相關設定：",
                       "鮑率",
                       "分隔字元",
                       "起始位置",
                       "字元數",
                       "前置字元：",
                       "後置字元：",
                       "移開時送出字元：",
                       "啟用鍵盤鎖定",
                       "（iButton 移開時）",
                       "確定",
                       "取消",
                       " 寫入 "}
        << QStringList{"手動選擇序列埠", "序列埠：",
                       "結束前儲存設定嗎？\n確定：儲存；取消：不儲存直接結束",
                       "設定已成功寫入 QK-4710"};
}

// The real start-up in the language: its question in Qt's own message box, answered No, then
// the main window's menus and RS232 view, and FILE SETTING.
void TestTranslations::windows()
{
    QFETCH(QString, locale);
    QFETCH(QString, mainTitle);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, question);
    QFETCH(QString, waiting);
    QFETCH(QStringList, rs232);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, others);
    const bool chinese = locale.startsWith(u"zh");
    QCOMPARE(Translations::install(QLocale(locale)), chinese ? locale : QString());

    Prompts::install(nullptr); // Qt's message box, with the buttons Qt names
    Question asked;
    QString panelWhileAsked;
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (asked.asked || !box || !box->isVisible())
            return;
        asked = {true, box->text(), box->windowTitle(), box->button(QMessageBox::Yes)->text(),
                 box->button(QMessageBox::No)->text()};
        if (const frmMain *loading = Forms::find<frmMain>())
            panelWhileAsked = loading->findChild<QLabel *>(QStringLiteral("Panel1"))->text();
        box->button(QMessageBox::No)->click();
    });
    answer.start();
    frmMain &main = Forms::get<frmMain>(); // its Load asks
    answer.stop();
    QVERIFY(asked.asked);
    QCOMPARE(asked.yes, question[2]);
    QCOMPARE(asked.no, question[3]);
    QCOMPARE(asked.text, question[0]);
    QCOMPARE(asked.title, question[1]);
    QCOMPARE(panelWhileAsked, waiting);

    QCOMPARE(main.windowTitle(), mainTitle);
    QCOMPARE(menuTexts(main), menus);

    const MainControls ui(main);
    ui.mnurs->trigger();
    QCOMPARE((QStringList{ui.Label1->text(), ui.Option3->text(), ui.Option4->text(),
                          ui.Command1->text()}),
             rs232);
    QCOMPARE(ui.Text2->accessibleName(), rs232[0]);

    frmsetting &window = Forms::get<frmsetting>();
    window.showWindow();
    QCOMPARE((QStringList{window.windowTitle(), window.Label2->text(), window.Label1->text(),
                          window.Label3->text(), window.Label4->text(), window.Label5->text(),
                          window.Label6->text(), window.Label7->text(), window.Label8->text(),
                          window.Check1->text(), window.Label9->text(), window.Command1->text(),
                          window.Command2->text(), window.Command3->text()}),
             settings);
    // A screen reader names each list by its label, in the label's language.
    QCOMPARE(window.Combo1->accessibleName(), settings[2]);

    const form2 &selection = Forms::get<form2>();
    QCOMPARE((QStringList{selection.windowTitle(), selection.Label1->text(),
                          QCoreApplication::translate("FileMenu", "Have you saved your setting?"),
                          QCoreApplication::translate(
                              "frmsetting", "Congratulation! The data has been write to QK-4710")}),
             others);
}

void TestTranslations::fileReasons_data()
{
    // What went wrong with a file, in the windows' language: the reasons of the guarded
    // writer (Save, Save As of the RS232 view) and of Open's refusals.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("command");    // save, open, rs232
    QTest::addColumn<QByteArray>("content"); // open: the file's bytes; "folder": a folder
    QTest::addColumn<QString>("words");      // the reason, or a part of it
    const QByteArray example = "1b 1d 00 10 1d 06 FF 02 03 08 02 41 42 ff ff ff ff ff 00 ff ff ff "
                               "ff ff ff ff 01 58 ff ff ff ff ff ff \r\n";
    QTest::newRow("zh_CN, save, disk full") << "zh_CN"
                                            << "save" << QByteArray() << "磁盘已满";
    QTest::newRow("zh_TW, save, disk full") << "zh_TW"
                                            << "save" << QByteArray() << "磁碟已滿";
    QTest::newRow("zh_CN, RS232 Save As, disk full") << "zh_CN"
                                                     << "rs232" << QByteArray() << "磁盘已满";
    QTest::newRow("zh_TW, RS232 Save As, disk full") << "zh_TW"
                                                     << "rs232" << QByteArray() << "磁碟已滿";
    QTest::newRow("zh_CN, open, a folder") << "zh_CN"
                                           << "open" << QByteArray("folder") << "这是一个文件夹";
    QTest::newRow("zh_TW, open, a folder") << "zh_TW"
                                           << "open" << QByteArray("folder") << "這是一個資料夾";
    QTest::newRow("zh_CN, open, too large") << "zh_CN"
                                            << "open" << QByteArray(40000, '\n') << "32768";
    QTest::newRow("zh_TW, open, short") << "zh_TW"
                                        << "open" << QByteArray("hello\r\n") << "5";
    QTest::newRow("zh_CN, open, wrong opening")
        << "zh_CN"
        << "open" << QByteArray(example).replace(0, 2, "2b") << "QK-4710";
    QTest::newRow("zh_CN, open, lowercase opening")
        << "zh_CN"
        << "open" << QByteArray(example).replace(0, 2, "1B") << "大写";
    QTest::newRow("zh_TW, open, lowercase form code")
        << "zh_TW"
        << "open" << QByteArray(example).replace(25, 1, "a") << "大寫";
    QTest::newRow("zh_CN, open, bad slot")
        << "zh_CN"
        << "open" << QByteArray(example).replace(36, 2, "zz") << "前缀";
    QTest::newRow("zh_TW, open, uppercase fillers")
        << "zh_TW"
        << "open" << QByteArray(example).replace(39, 14, "FF FF FF FF FF") << "前置";
    QTest::newRow("zh_CN, open, on-remove count")
        << "zh_CN"
        << "open" << QByteArray(example).replace(78, 2, "09") << "07";
}

void TestTranslations::fileReasons()
{
    QFETCH(QString, locale);
    QFETCH(QString, command);
    QFETCH(QByteArray, content);
    QFETCH(QString, words);
    QCOMPARE(Translations::install(QLocale(locale)), locale);
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("a.set"));
    frmMain &main = mainWindowWithoutStartUp();
    const MainControls ui(main);
    main.show();
    prompts.fileName(path);
    if (command == u"open") {
        if (content == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
        }
        main.mnufopen_Click();
    } else {
        GuardedFile::Faults::failAt(GuardedFile::Faults::Step::Write, 1, ENOSPC);
        if (command == u"save") {
            ui.Text1->setPlainText(QStringLiteral("1b 1d 00 10 1d 00 00 00 00 10 00 ff ff ff ff "
                                                  "ff ff ff 00 ff ff ff ff ff ff ff 00 ff ff ff "
                                                  "ff ff ff ff"));
            main.mnufsave_Click();
        } else {
            ui.mnurs->trigger();
            ui.Text2->showReceived(QStringLiteral("AB\n"));
            ui.Text2->updateNow();
            main.Text2_SaveAs();
        }
        GuardedFile::Faults::clear();
    }
    QCOMPARE(prompts.asked.size(), 1);
    const QString text = prompts.asked[0].text;
    QVERIFY2(text.contains(words), qPrintable(text));
    // Nothing in English but the file's name and what the file holds ("1B", QK-4710).
    QString rest = text;
    rest.remove(QDir::toNativeSeparators(path));
    rest.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
    rest.remove(QStringLiteral("QK-4710"));
    const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
    QVERIFY2(!english.match(rest).hasMatch(), qPrintable(text));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
