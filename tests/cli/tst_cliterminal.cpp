/*
 * Runs the built command-line program under script(1), its completion script under bash and its
 * manual page through man, and checks what each of them prints. Two helpers do the interpreting:
 * one replays terminal output into the lines left on the screen, the other hands a command line to
 * the completion function and returns its answers. The completion is also held against the
 * program's own --help, so a subcommand or option listed there is expected of the completion
 * without an edit here. The tests that need script or man skip themselves where the tool is not
 * installed.
 */
#include "CliProcess.h"
#include "VirtualReader.h"
#include "support/ComPorts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <vector>

// The command line for people at a terminal: what stays on the screen, bash completion, the
// manual page.
class tst_CliTerminal : public QObject
{
    Q_OBJECT
private slots:
    void liveTableGivesWayToResults();
    void completion_data();
    void completion();
    void completionKnowsEverySubcommand();
    void manualPage_data();
    void manualPage();
    void completionHasEveryOption_data();
    void completionHasEveryOption();

private:
    MappedPorts m_ports;
};

namespace {

// What a terminal shows after the bytes: lines, carriage return, and the cursor movements and
// erasing the program uses (CSI n F, J, K); other sequences are skipped.
QStringList screenOf(const QString &bytes)
{
    // There is a line for the cursor from the start, and each branch below keeps row inside the
    // list: a newline appends when needed, F only moves up, and J cuts the list to end at the
    // cursor's line. That is why lines[row] needs no check.
    QStringList lines{QString()};
    int row = 0;
    int column = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const QChar c = bytes.at(i);
        if (c == u'\x1b' && i + 1 < bytes.size() && bytes.at(i + 1) == u'[') {
            qsizetype end = i + 2;
            // The parameter runs up to the first letter. For ESC [ 3 F, end stops on F and n is 3.
            // A parameter that is absent or not a plain number converts to 0 and is raised to 1.
            while (end < bytes.size() && !bytes.at(end).isLetter())
                ++end;
            const int n = qMax(1, bytes.mid(i + 2, end - i - 2).toInt());
            // A sequence cut off by the end of the text gives a null command, which matches none
            // of the branches, and setting i to end then finishes the loop.
            const QChar command = end < bytes.size() ? bytes.at(end) : QChar();
            if (command == u'F') {
                row = qMax(0, row - n);
                column = 0;
            } else if (command == u'J') {
                // J and K are both taken as erasing from the cursor onwards, whatever their
                // parameter: J cuts this line and drops the lines below it, K cuts this line only.
                lines[row].truncate(column);
                lines.resize(row + 1);
            } else if (command == u'K') {
                lines[row].truncate(column);
            }
            // i rests on the sequence's final letter and the loop's increment steps over it, so
            // that the letter is not drawn as text.
            i = end;
        } else if (c == u'\r') {
            // Only the cursor moves. The old text stays until it is overwritten, so "abc", a
            // carriage return and "x" leave "xbc".
            column = 0;
        } else if (c == u'\n') {
            ++row;
            column = 0;
            // row has grown by one, so at most one line is missing. After a move upwards the
            // newline enters a line that exists, and its text is kept.
            if (row >= lines.size())
                lines << QString();
        } else if (c.isPrint()) {
            // At the end of the line the character is appended, with blanks filling up to the
            // column if the line is shorter; before the end it replaces what was there.
            QString &line = lines[row];
            if (line.size() <= column)
                line = line.leftJustified(column) + c;
            else
                line[column] = c;
            ++column;
        }
    }
    // Empty lines at the bottom are dropped, so output that ends in a newline does not count as
    // having one more line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The completion script's answer for a command line that ends in cur.
QStringList completions(const QStringList &words)
{
    // One bash script does all of it: load the helper functions, load the completion, set the
    // variables bash would set when Tab is pressed, call _qk4710, and print COMPREPLY one answer
    // to a line.
    QString script;
    // Without the bash-completion package, its two helpers as it defines them for this use.
    script += QStringLiteral(
        "if [ -r /usr/share/bash-completion/bash_completion ]; then "
        ". /usr/share/bash-completion/bash_completion; else "
        "_init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; "
        "words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; }; "
        "_filedir() { COMPREPLY=($(compgen -f -- \"$cur\")); }; fi; ");
    script += QStringLiteral(". '%1'; COMP_WORDS=(").arg(QStringLiteral(QK4710_COMPLETION));
    // Single quotes keep blanks, dashes and an empty word intact as array elements. A word must
    // therefore not contain a single quote itself.
    for (const QString &word : words)
        script += u'\'' + word + QStringLiteral("' ");
    // The index counts from zero and names the last word: "qk4710 find --port" followed by an
    // empty word gives 3, so the empty word is the one being completed. A caller who wants the
    // answers after a blank has to pass that empty word.
    script += QStringLiteral("); COMP_CWORD=%1; _qk4710; printf '%s\\n' \"${COMPREPLY[@]}\"")
                  .arg(words.size() - 1);
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    // The marker comes back as if it were the one answer, so a check that fails prints it. The
    // QProcess going out of scope kills a bash that is still running.
    if (!bash.waitForFinished(10000))
        return {QStringLiteral("(bash hung)")};
    QStringList out = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n');
    // printf writes a line end even when COMPREPLY is empty, and the split leaves an empty piece
    // after the last one. Without them, no offers means an empty list.
    out.removeAll(QString());
    return out;
}

} // namespace

// Three readers made with 1200 are searched for inside a pseudo-terminal. The raw bytes must show
// that the table was drawn, while the replayed screen must name each device on exactly one line,
// the one that says found; a progress row left standing would be a second match.
void tst_CliTerminal::liveTableGivesWayToResults()
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("needs script(1) to give the program a terminal");
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QString command = QStringLiteral("'%1' find").arg(QStringLiteral(QK4710_CLI));
    for (int i = 0; i < 3; ++i) {
        readers.push_back(std::make_unique<VirtualReader>(1200));
        command += QStringLiteral(" --port ") + readers.back()->devicePath();
    }
    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    // script's -e passes on the exit status of the command, without which the status checked below
    // would be script's own. -q leaves out its start and end messages, and the typescript file
    // goes to /dev/null.
    process.start(script, {"-qec", command, "/dev/null"});
    const CliRun run = finishCli(process, 20000);
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains("searching at"), run.out); // the table was drawn
    const QStringList screen = screenOf(run.outText());
    for (const auto &reader : readers) {
        const QString path = reader->devicePath() + u' '; // /dev/pts/1 is in /dev/pts/10
        QVERIFY2(screen.filter(path).size() == 1, qPrintable(screen.join(u'\n')));
        QVERIFY2(screen.filter(path).first().contains(QLatin1String("  1200  found")),
                 qPrintable(screen.join(u'\n')));
    }
}

void tst_CliTerminal::completion_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered"); // among the answers
    QTest::addColumn<QString>("never");       // no answer matches

    // The adapters of this machine are offered; built-in ports never.
    QStringList adapters;
    // QDir::System asks for device nodes, which Qt counts as system files on Unix. With no adapter
    // plugged in the list stays empty, and the rows below then require less.
    for (const char *pattern : {"ttyUSB*", "ttyACM*"})
        for (const QString &name :
             QDir(QStringLiteral("/dev")).entryList({pattern}, QDir::System | QDir::NoDotAndDotDot))
            adapters << QStringLiteral("/dev/") + name;
    // filePath keeps the name of the link itself and not the device it points to, because the
    // link's name is what the completion has to offer.
    for (const QFileInfo &link : QDir(QStringLiteral("/dev/serial/by-id"))
                                     .entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        adapters << link.filePath();
    QTest::newRow("--port") << QStringList{"qk4710", "find", "--port", ""}
                            << QStringList{"com1", "com4"} + adapters << "^/dev/ttyS";
    // The pattern refuses /dev/tty itself and every name whose next character is neither U nor A:
    // /dev/ttyUSB0 and /dev/ttyACM0 pass, /dev/ttyS0 and /dev/tty1 do not.
    QTest::newRow("--port /dev/tty") << QStringList{"qk4710", "monitor", "--port", "/dev/tty"}
                                     << adapters << "^/dev/tty([^UA]|$)";
    // Nothing is required here, since which pseudo-terminals exist varies. The row only checks
    // that com names stay out once a path is being typed.
    QTest::newRow("--port, a pty")
        << QStringList{"qk4710", "find", "--port", "/dev/pt"} << QStringList{} << "^com";
    QTest::newRow("help") << QStringList{"qk4710", "help", "mo"} << QStringList{"monitor"} << "^-";
    QTest::newRow("subcommands") << QStringList{"qk4710", "he"} << QStringList{"help"} << "^-";
    QTest::newRow("monitor --reconnect")
        << QStringList{"qk4710", "monitor", "--re"} << QStringList{"--reconnect"} << "^--verbose";
    QTest::newRow("show: no -v") << QStringList{"qk4710", "show", "-"}
                                 << QStringList{"--json", "-q"} << "^(-v|--verbose)$";
}

void tst_CliTerminal::completion()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    QFETCH(QString, never);
    const QStringList answers = completions(words);
    for (const QString &one : offered)
        QVERIFY2(answers.contains(one),
                 qPrintable(one + QStringLiteral(" not in: ") + answers.join(u'\n')));
    // filter keeps an answer if the pattern matches anywhere in it, so the patterns in the rows
    // bring their own ^ and $.
    QVERIFY2(answers.filter(QRegularExpression(never)).isEmpty(), qPrintable(answers.join(u' ')));
}

// Each subcommand --help lists is in the completion's three lists: offered first, offered after
// help, and known as the subcommand (its own options, not the program's --version).
void tst_CliTerminal::completionKnowsEverySubcommand()
{
    const CliRun help = runCli({"--help"});
    QCOMPARE(help.status, 0);
    const QString text = help.outText();
    const qsizetype from = text.indexOf(QLatin1String("\nSubcommands:\n"));
    QVERIFY(from >= 0);
    QStringList names;
    // The heading with the line ends around it is 14 characters long, so the text starts at the
    // first entry. The first line without two leading blanks, an empty one included, ends the
    // list.
    for (const QString &line : text.mid(from + 14).split(u'\n')) {
        if (!line.startsWith(QLatin1String("  ")))
            break;
        // The first word of the entry is the name; the description after it is cut off.
        names << line.trimmed().section(u' ', 0, 0);
    }
    // Guards the loop below: if the help's layout changed and few or no names were found, the
    // checks would otherwise pass without testing much.
    QVERIFY2(names.size() >= 8, qPrintable(names.join(u' ')));
    const QStringList first = completions({"qk4710", ""});
    const QStringList afterHelp = completions({"qk4710", "help", ""});
    for (const QString &name : std::as_const(names)) {
        QVERIFY2(first.contains(name), qPrintable(name));
        // help has to be offered as a first word, but it is not asked for after itself nor for
        // options of its own.
        if (name == u"help")
            continue;
        QVERIFY2(afterHelp.contains(name), qPrintable(name));
        const QStringList own = completions({"qk4710", name, "--"});
        QVERIFY2(own.contains(QStringLiteral("--help")) &&
                     !own.contains(QStringLiteral("--version")),
                 qPrintable(name + QStringLiteral(": ") + own.join(u' ')));
    }
}

// Each row names a section of the page and the texts that must stand in that section; the same
// text elsewhere on the page does not count.
void tst_CliTerminal::manualPage_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("ENVIRONMENT") << "ENVIRONMENT"
                                 << QStringList{"QK4710_COM1", "QK4710_COM2", "QK4710_COM3",
                                                "QK4710_COM4"};
    QTest::newRow("SEE ALSO") << "SEE ALSO"
                              << QStringList{"qk4710-virtual-reader(1)", "qk4710-utility(1)"};
    QTest::newRow("monitor") << "SUBCOMMANDS" << QStringList{"--reconnect", "4096 bytes"};
    QTest::newRow("record") << "SUBCOMMANDS"
                            << QStringList{"record list", "record summary", "record forward",
                                           "record where", "(not recorded: REASON)"};
    QTest::newRow("record's variables")
        << "ENVIRONMENT"
        << QStringList{"QK4710_RECORD", "QK4710_STATION", "QK4710_OPERATOR", "QK4710_BATCH"};
}

// The subcommands as the program's help lists them (and record's actions), each with the long
// options its help lists: the completion offers every one.
void tst_CliTerminal::completionHasEveryOption_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("options");
    // A program that fails to start or prints nothing gives an empty string, and the helpers below
    // turn that into empty lists.
    const auto helpOf = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral(QK4710_CLI), args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // Takes the heading and what follows it up to the next blank line, or to the end of the text
    // if there is none. A help without the heading gives an empty string.
    const auto section = [](const QString &help, const QString &name) {
        const qsizetype start = help.indexOf(name + u'\n');
        if (start < 0)
            return QString();
        const qsizetype end = help.indexOf(QStringLiteral("\n\n"), start);
        return help.mid(start, end < 0 ? -1 : end - start);
    };
    // Only the first two fields between double blanks are searched. "  -p, --port <device>  Text"
    // splits into an empty field, the option column and the text, so an option that is merely
    // mentioned in a description is not collected.
    const auto longOptions = [&](const QString &help) {
        QStringList names;
        const QRegularExpression option(QStringLiteral("(?:^|[ ,])(--[a-z][a-z-]*)"));
        for (const QString &line : section(help, QStringLiteral("Options:")).split(u'\n')) {
            auto it = option.globalMatch(line.section(QStringLiteral("  "), 0, 1));
            while (it.hasNext())
                names << it.next().captured(1);
        }
        return names;
    };
    const auto subcommandsOf = [&](const QString &help) {
        QStringList names;
        const QStringList lines = section(help, QStringLiteral("Subcommands:")).split(u'\n');
        // The first line is the heading. Without such a section the split gives a single empty
        // line, and skipping it leaves no names.
        for (const QString &line : lines.mid(1))
            if (!line.trimmed().isEmpty())
                names << line.trimmed().section(u' ', 0, 0);
        return names;
    };
    const QStringList subcommands = subcommandsOf(helpOf({"--help"}));
    // Shows that the help was read properly before rows are built from it. With an empty list only
    // the "program" row would be left, with nothing to look for.
    QVERIFY(subcommands.contains(QStringLiteral("record")));
    for (const QString &sub : subcommands) {
        if (sub == QLatin1String("help"))
            continue;
        const QString help = helpOf({sub, "--help"});
        // Empty for a subcommand without actions. Its "subcommands" row then requires nothing, and
        // the loop over the actions adds no rows.
        const QStringList actions = subcommandsOf(help);
        QTest::newRow(qPrintable(sub))
            << QStringList{"qk4710", sub, "-"} << longOptions(help) + QStringList{};
        QTest::newRow(qPrintable(sub + QStringLiteral(" subcommands")))
            << QStringList{"qk4710", sub, ""} << actions;
        for (const QString &action : actions)
            QTest::newRow(qPrintable(sub + u' ' + action))
                << QStringList{"qk4710", sub, action, "-"}
                << longOptions(helpOf({sub, action, "--help"}));
    }
    // This list still includes help, which the loop above left out.
    QTest::newRow("program") << QStringList{"qk4710", ""} << subcommands;
}

void tst_CliTerminal::completionHasEveryOption()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, options);
    const QStringList answers = completions(words);
    for (const QString &one : options)
        QVERIFY2(answers.contains(one),
                 qPrintable(one + QStringLiteral(" not in: ") + answers.join(u' ')));
}

void tst_CliTerminal::manualPage()
{
    QFETCH(QString, section);
    QFETCH(QStringList, names);
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QSKIP("needs man(1) to lay out the page");
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // man lays the page out to this width instead of that of the terminal the tests happen to run
    // in.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    man.setProcessEnvironment(env);
    // Hyphenation is off because a name broken at a line end, such as qk4710-utility(1), would not
    // be found again. cat as the pager keeps man from waiting for a key, and -l reads the built
    // file instead of searching the installed pages.
    man.start(QStringLiteral("man"),
              {"--nh", "--nj", "-P", "cat", "-l", QStringLiteral(QK4710_MANPAGE)});
    QVERIFY(man.waitForFinished(20000));
    // Plain text: no overstriking.
    const QString page =
        QString::fromUtf8(man.readAllStandardOutput()).remove(QRegularExpression(".\b"));
    // The section runs from its heading, alone on a line, to the next line made up of capitals and
    // blanks, or to the end of the page. The dot has to match line ends for the capture to span
    // several lines.
    const QRegularExpression heading(
        QStringLiteral("\n%1\n(.*?)(\n[A-Z][A-Z ]+\n|$)").arg(QRegularExpression::escape(section)),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = heading.match(page);
    QVERIFY2(match.hasMatch(), qPrintable(page));
    // Line breaks and indentation become single blanks, so a phrase like "record list" is found
    // even where the layout split it over two lines.
    const QString text = match.captured(1).simplified();
    for (const QString &name : names)
        QVERIFY2(text.contains(name), qPrintable(text));
}

// No widgets are used, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_CliTerminal)
#include "tst_cliterminal.moc"
