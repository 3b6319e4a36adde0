#include "ui/Translations.h"
#include "ui/TwipsFonts.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace Translations {

namespace {

QTranslator *own = nullptr;
QTranslator *qts = nullptr;
QString current;
bool traditional = false; // current is Chinese in Traditional characters
QStringList substituted;  // font families given the Chinese faces here

// The names a translation of this UI language ("zh-Hant-HK") may have, best first.
QStringList namesFor(const QString &uiLanguage)
{
    const QLocale locale(uiLanguage);
    QStringList names{
        locale.name(),
        QLocale(locale.language(), locale.script(), QLocale::AnyTerritory).name(),
        QLocale::languageToCode(locale.language()),
    };
    names.removeDuplicates();
    return names;
}

// Loads exactly the file named: QTranslator::load would go on to shorter names of its own
// (qk4710-utility_zh, qk4710-utility) and might take a file of another script.
QTranslator *loadExactly(const QString &path)
{
    if (!QFileInfo::exists(path))
        return nullptr;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(path))
        return translator;
    delete translator;
    return nullptr;
}

void remove(QTranslator *&translator)
{
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
}

// Chinese in the fonts of the desktop (the default, the menus', the message boxes') is drawn in
// the windows' Chinese faces: Qt would take fontconfig's choice for the session's LANG, under
// LANG=C or en_US Noto's Japanese forms. Qt tries a family's substitutes before its own choice;
// where the desktop's font is only fontconfig's generic name ("Sans Serif", no desktop theme),
// the Chinese face draws the whole text, as on a Chinese desktop.
void useChineseFaces(bool chinese)
{
    for (const QString &family : std::as_const(substituted))
        QFont::removeSubstitutions(family);
    substituted.clear();
    if (!chinese || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QStringList families;
    for (const char *kind : {"", "QMenu", "QMenuBar", "QMessageBox", "QLabel", "QStatusBar",
                             "QTipLabel", "QMdiSubWindowTitleBar", "QPushButton", "QCheckBox",
                             "QRadioButton", "QComboLineEdit", "QAbstractItemView"}) {
        const QFont font = *kind ? QApplication::font(kind) : QApplication::font();
        families << font.family() << font.families();
    }
    families.removeDuplicates();
    families.removeAll(QString());
    const QStringList faces = chineseFaces();
    for (const QString &family : std::as_const(families)) {
        if (faces.contains(family))
            continue;
        QFont::insertSubstitutions(family, faces);
        substituted << family;
    }
}

} // namespace

QString install(const QLocale &locale)
{
    remove(own);
    remove(qts);
    current.clear();
    traditional = false;
    useChineseFaces(false);
    for (const QString &uiLanguage : locale.uiLanguages()) {
        const QLocale::Language language = QLocale(uiLanguage).language();
        if (language == QLocale::C || language == QLocale::English)
            break; // the texts' own language
        const QStringList names = namesFor(uiLanguage);
        for (const QString &name : names) {
            own = loadExactly(QStringLiteral(":/i18n/qk4710-utility_%1.qm").arg(name));
            if (!own)
                continue;
            current = name;
            const QLocale chosen(name);
            traditional = chosen.language() == QLocale::Chinese &&
                          chosen.script() == QLocale::TraditionalHanScript;
            // Qt's own texts in the same language, under the nearest name Qt has them.
            const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
            for (const QString &qtName : names) {
                qts = loadExactly(QStringLiteral("%1/qtbase_%2.qm").arg(qtFolder, qtName));
                if (qts) {
                    QCoreApplication::installTranslator(qts);
                    break;
                }
            }
            // Installed last, searched first: it also holds Qt's texts that Qt's lacks.
            QCoreApplication::installTranslator(own);
            useChineseFaces(chosen.language() == QLocale::Chinese);
            return current;
        }
    }
    return current;
}

QString installed()
{
    return current;
}

bool traditionalChinese()
{
    return traditional;
}

} // namespace Translations
