/*
 * Turns the text of an option or environment variable into a record target, and a target back into
 * a name for messages. choose() picks the text, parse() sorts it into the default file, off, a
 * PostgreSQL URI or a file path. Nothing is opened or made here, so a target that parses may still
 * fail to open.
 */
#include "record/RecordTarget.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

QString RecordTarget::defaultPath()
{
    // GenericDataLocation is $XDG_DATA_HOME, or ~/.local/share when it is not set.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, so the default file does not move with the working
    // folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/qk4710/record.sqlite");
}

QString homeShortened(const QString &path)
{
    const QString home = QDir::homePath();
    // The added slash makes only whole folder names match: with the home /home/lab, /home/lab/x
    // becomes ~/x and /home/lab2/x stays as it is.
    if (home.size() > 1 && path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString RecordTarget::shown() const
{
    switch (kind) {
    case Kind::Off:
        return QStringLiteral("off");
    case Kind::Postgres:
        return uri;
    case Kind::Sqlite:
        break;
    }
    return homeShortened(path);
}

std::optional<RecordTarget> RecordTarget::parse(const QString &text, QString *why)
{
    RecordTarget target;
    if (text.isEmpty()) {
        target.path = defaultPath();
        return target;
    }
    if (text == QLatin1String("off")) {
        target.kind = Kind::Off;
        return target;
    }
    if (!text.startsWith(QLatin1String("postgresql:")) &&
        !text.startsWith(QLatin1String("postgres:"))) {
        // Made absolute at once, so a later change of the working folder does not move the record.
        target.path = QDir::cleanPath(QDir::current().absoluteFilePath(text));
        return target;
    }
    const QUrl url(text, QUrl::StrictMode);
    const QUrlQuery query(url);
    if (!url.password().isEmpty() || query.hasQueryItem(QStringLiteral("password"))) {
        *why = QString::fromLatin1(PasswordRefused);
        return std::nullopt;
    }
    if (!url.isValid()) {
        // QUrl's reason quotes the text, and a password might be in a part it could not read.
        *why = QStringLiteral("--record: not a PostgreSQL connection URI "
                              "(postgresql://[user@]host[:port]/db)");
        return std::nullopt;
    }
    target.kind = Kind::Postgres;
    // Kept as typed: Recorder also files the waiting rows of the outbox under this text.
    target.uri = text;
    target.host = url.host();
    target.port = url.port();
    target.user = url.userName();
    target.database = url.path().mid(1);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host"))
            target.host = value;
        else if (key == QLatin1String("port"))
            target.port = value.toInt();
        else if (key == QLatin1String("dbname"))
            target.database = value;
        else if (key == QLatin1String("user"))
            target.user = value;
        else
            target.parameters.append({key, value});
    }
    return target;
}

std::optional<RecordTarget> RecordTarget::choose(const std::optional<QString> &option, QString *why)
{
    // An option given as empty text still wins over the variable, and means the default file.
    if (option)
        return parse(*option, why);
    return parse(qEnvironmentVariable("QK4710_RECORD"), why);
}
