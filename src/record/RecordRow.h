#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// One result on record: who configured which reader with what, when, and how it ended.
struct RecordRow
{
    QString id;   // a UUID, made by the program
    QString time; // UTC, ISO 8601 with milliseconds
    QString station;
    QString operatorName;
    QString batch;
    QString program; // "qk4710 write", "qk4710 watch", "qk4710-utility"
    QString version;
    QString port; // "COM1", or empty for a path
    QString device;
    QString adapter; // USB serial number and VID:PID when it has them
    QString answer;  // the reader's identification answer
    std::optional<int> fromBaud;
    std::optional<int> toBaud;
    QString file;       // the setting file's name
    QString fileSha256; // of its bytes
    QString command;    // the 34 bytes as hex
    QString status;     // ok, no-ack, not-confirmed, serial-error, not-found, interrupted, ...
    QString message;
    int attempts = 0;
    qint64 elapsedMs = 0;

    // The field names, in the order of the tables, JSON and CSV.
    static const QStringList &fieldNames();
    // The values in that order (null for a missing rate).
    QVariantList values() const;
    static RecordRow fromValues(const QVariantList &values);

    // A new id and the time now.
    void stamp();
};
