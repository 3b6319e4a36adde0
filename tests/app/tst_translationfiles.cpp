// Every translation is complete: lupdate, run on the windows' sources as the README says, finds
// nothing to add to a copy of each .ts file (every text of the windows translated) and nothing
// to drop (no text the sources no longer have). A translation keeps its text's placeholders
// (%1) and access keys (&F).
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// Checks each .ts file against what lupdate makes of a copy of it, and each source text against
// its translation. Both tests run once per file named at build time in QK4710_TS_FILES and read it
// with readTs(), which turns the XML into a map. complete() runs lupdate in a temporary folder, so
// the kept file stays as it is, and compares the two maps. keepsPlaceholdersAndKeys() needs no
// lupdate: it reduces both texts of a message to their markers and keys. Both tests gather their
// findings and fail once with the whole list.
class TestTranslationFiles : public QObject
{
    Q_OBJECT

private slots:
    void complete_data();
    void complete();
    void keepsPlaceholdersAndKeys_data();
    void keepsPlaceholdersAndKeys();
};

namespace {

struct Message
{
    QString source;
    QString translation;
    QString type; // empty: finished; "unfinished", "vanished", "obsolete"
};

// An element's text, with lupdate's <byte value="xd"/> for a character XML cannot hold.
QString textOf(QXmlStreamReader &xml)
{
    QString text;
    // The reader must stand on the element's start tag and is left on its end tag. The end tag of
    // a byte element does not end the text, so what follows that character is still collected.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Characters) {
            text += xml.text();
        } else if (token == QXmlStreamReader::StartElement && xml.name() == u"byte") {
            const QString value = xml.attributes().value(QLatin1String("value")).toString();
            bool ok = false;
            // mid(1) drops the x: "xd" leaves "d", hexadecimal for 13, a carriage return.
            const uint code = value.mid(1).toUInt(&ok, 16); // "xd"
            // The raised error makes atEnd() true, which ends this loop and the one in readTs(),
            // where it is reported through why.
            if (!ok)
                xml.raiseError(QStringLiteral("a byte of value \"%1\"").arg(value));
            text += QChar(char16_t(code));
        } else if (token == QXmlStreamReader::EndElement && xml.name() != u"byte") {
            break;
        }
    }
    return text;
}

// The messages of a .ts file by "context: source", and its language; why, when it cannot be
// read whole.
QMap<QString, Message> readTs(const QString &path, QString *why, QString *language = nullptr)
{
    QMap<QString, Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"TS" && language) {
            *language = xml.attributes().value(QLatin1String("language")).toString();
        } else if (xml.name() == u"name") {
            // A context's name precedes its messages and holds until the next name element; source
            // is likewise kept until its translation comes.
            context = textOf(xml);
        } else if (xml.name() == u"source") {
            source = textOf(xml);
        } else if (xml.name() == u"translation") {
            Message message;
            message.source = source;
            // The type has to be read before textOf(), which moves the reader off the start tag
            // and its attributes.
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = textOf(xml);
            // The context in the key keeps equal texts of two windows apart. Within one context a
            // later message replaces an earlier one with the same source.
            messages.insert(context + QStringLiteral(": ") + source, message);
        }
    }
    // The messages read before the error are still returned, so callers look at why first. It is
    // not cleared on success and has to be empty when passed in.
    if (xml.hasError())
        *why = QStringLiteral("%1, line %2: %3")
                   .arg(path)
                   .arg(xml.lineNumber())
                   .arg(xml.errorString());
    return messages;
}

QStringList tsFiles()
{
    return QString::fromUtf8(QK4710_TS_FILES).split(u',', Qt::SkipEmptyParts);
}

// "%1" and the like, sorted.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%[1-9]"));
    QStringList found;
    for (const QRegularExpressionMatch &m : marker.globalMatch(text))
        found << m.captured();
    // Sorted, "%2 of %1" matches "%1 of %2", as a translation may reorder them. A marker used
    // twice must still occur twice.
    found.sort();
    return found;
}

// The access keys: each character after a single &.
QString accessKeys(const QString &text)
{
    QString keys;
    // "Search Device(&S&D)" gives "SD". In "A && B" the second & is stepped over with the first,
    // so nothing is added. An & at the very end has no character after it and is left out.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            keys += text.at(i + 1).toUpper();
        ++i;
    }
    return keys;
}

} // namespace

void TestTranslationFiles::complete_data()
{
    QTest::addColumn<QString>("ts");
    for (const QString &ts : tsFiles())
        QTest::newRow(qPrintable(QFileInfo(ts).fileName())) << ts;
}

void TestTranslationFiles::complete()
{
    QFETCH(QString, ts);
    QString language;
    QString why;
    const QMap<QString, Message> kept = readTs(ts, &why, &language);
    QVERIFY2(why.isEmpty() && !kept.isEmpty(), qPrintable(ts + QStringLiteral(": ") + why));
    // qk4710-utility_zh_TW.ts is the translation for zh_TW.
    QVERIFY2(QFileInfo(ts).completeBaseName().endsWith(u'_' + language), qPrintable(language));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QFileInfo(ts).fileName());
    QVERIFY(QFile::copy(ts, copy));
    // QFile::copy() takes over the permissions too, and lupdate must be able to rewrite a copy
    // made from a read-only source tree.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    const QDir sources(QStringLiteral(QK4710_SOURCE_DIR));
    // With -no-obsolete lupdate removes entries whose text is gone, so they show up below as keys
    // missing from the copy.
    QStringList arguments{QStringLiteral("-silent"),    QStringLiteral("-no-obsolete"),
                          QStringLiteral("-locations"), QStringLiteral("none"),
                          QStringLiteral("-I"),         sources.path()};
    for (const QString &folder :
         QString::fromUtf8(QK4710_TRANSLATED).split(u',', Qt::SkipEmptyParts))
        arguments << sources.filePath(folder);
    arguments << QStringLiteral("-ts") << copy;
    QProcess lupdate;
    lupdate.start(QStringLiteral(QK4710_LUPDATE), arguments);
    // Also false when lupdate could not be started; errorString() tells which it was.
    QVERIFY2(lupdate.waitForFinished(60000), qPrintable(lupdate.errorString()));
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAllStandardError().constData());
    const QMap<QString, Message> updated = readTs(copy, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));

    QStringList problems;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (!updated.contains(it.key()))
            problems << QStringLiteral("no longer in the sources: ") + it.key();
        else if (it->type == u"vanished" || it->type == u"obsolete")
            problems << it->type + QStringLiteral(": ") + it.key();
    }
    // lupdate adds a text it finds new as unfinished, so this loop reports both texts missing from
    // the kept file and those still unfinished in it. Blank translations count as missing whatever
    // their type.
    for (auto it = updated.cbegin(); it != updated.cend(); ++it) {
        if (it->type == u"unfinished" || it->translation.trimmed().isEmpty())
            problems << QStringLiteral("not translated: ") + it.key();
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void TestTranslationFiles::keepsPlaceholdersAndKeys_data()
{
    // Same rows as complete(): one per .ts file, named after it.
    complete_data();
}

void TestTranslationFiles::keepsPlaceholdersAndKeys()
{
    QFETCH(QString, ts);
    QString why;
    const QMap<QString, Message> messages = readTs(ts, &why);
    QVERIFY2(why.isEmpty() && !messages.isEmpty(), qPrintable(ts + QStringLiteral(": ") + why));
    QStringList problems;
    for (auto it = messages.cbegin(); it != messages.cend(); ++it) {
        if (placeholders(it->source) != placeholders(it->translation))
            problems << QStringLiteral("placeholders differ: ") + it.key();
        // Compared in order and in upper case: "Test(&Device info)" and a translation ending in
        // "(&D)" both give "D".
        if (accessKeys(it->source) != accessKeys(it->translation))
            problems << QStringLiteral("access keys differ: ") + it.key();
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// Nothing here opens a window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestTranslationFiles)
#include "tst_translationfiles.moc"
