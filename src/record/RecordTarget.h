#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Where the record goes, as --record or QK4710_RECORD names it: a SQLite file, off, or a
// PostgreSQL server by its URI (never with a password: libpq reads those from ~/.pgpass or a
// service file).
struct RecordTarget
{
    enum class Kind
    {
        Off,
        Sqlite,
        Postgres,
    };
    Kind kind = Kind::Sqlite;
    QString path; // Sqlite: the file
    QString uri;  // Postgres: as given (it holds no password)
    QString host; // Postgres: from the URI; a folder for a Unix socket
    int port = -1;
    QString database;
    QString user;
    QList<QPair<QString, QString>> parameters; // the URI's query (service, sslmode, ...)

    // The default: $XDG_DATA_HOME/qk4710/record.sqlite.
    static QString defaultPath();
    // The text of --record or QK4710_RECORD; empty means the default file. std::nullopt with
    // why for a URI that cannot be read or holds a password.
    static std::optional<RecordTarget> parse(const QString &text, QString *why);
    // --record when given, else QK4710_RECORD, else the default.
    static std::optional<RecordTarget> choose(const std::optional<QString> &option, QString *why);

    // The record's name in messages: the file with ~ for the home folder, or the URI.
    QString shown() const;
};

inline constexpr char PasswordRefused[] =
    "a password on the command line is visible to every user: put it in ~/.pgpass or a service "
    "file";

// A file's name with ~ for the home folder.
QString homeShortened(const QString &path);
