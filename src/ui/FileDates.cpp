/*
 * A proxy over the file dialog's model formats the modified date itself, from the system locale's
 * short pattern once filtered, and passes other requests to the base class.
 */
#include "ui/FileDates.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

namespace {

constexpr int DateColumn = 3; // QFileSystemModel's Date Modified

// The letters of QDateTime::toString's patterns (a, p and their capitals make AP).
bool known(QChar letter)
{
    return QStringLiteral("dMyhHmszaApPt").contains(letter);
}

} // namespace

QString FileDates::knownPattern(const QString &pattern)
{
    const bool hasPeriod = pattern.contains(u'a') || pattern.contains(u'A');
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\'')
            quoted = !quoted;
        // Quoted text, the quotes themselves, separators and non-ASCII letters are kept, since
        // only unquoted ASCII letters can be pattern fields.
        if (quoted || c == u'\'' || !c.isLetter() || c.unicode() > 127 || known(c)) {
            result += c;
            continue;
        }
        // A run of one letter is a single field: "BBBB h:mm" gives one AP, so "AP h:mm".
        qsizetype end = i;
        while (end + 1 < pattern.size() && pattern.at(end + 1) == c)
            ++end;
        if ((c == u'B' || c == u'b') && !hasPeriod)
            result += QLatin1String("AP");
        i = end;
    }
    // Dropping a field can leave spaces at an end or doubled.
    return result.simplified();
}

QVariant FileDates::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || index.column() != DateColumn || !files)
        return QIdentityProxyModel::data(index, role);
    // The locale Qt's model writes its dates in.
    const QLocale locale = QLocale::system();
    return locale.toString(files->lastModified(mapToSource(index)),
                           knownPattern(locale.dateTimeFormat(QLocale::ShortFormat)));
}

void FileDates::use(QFileDialog &dialog)
{
    // The dialog, as parent, deletes the proxy.
    dialog.setProxyModel(new FileDates(&dialog));
}
