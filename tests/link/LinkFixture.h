/*
 * Gives the link tests a way to see a port search from both ends. AttemptLog keeps each open
 * attempt that an MSComm signals, in order, and requestSpeeds works out from a virtual reader's
 * received chunks which requests arrived and at what rate.
 */
#pragma once

#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "config/frmsetting.h"
#include "link/Frmmsg1.h"
#include "link/form2.h"
#include "link/frmmsg.h"
#include "reader/SettingsState.h"
#include "support/ComPorts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// One open attempt as the port layer saw it.
struct OpenAttempt
{
    int port;
    QString settings;
    int error;
    bool operator==(const OpenAttempt &) const = default;
};

inline QDebug operator<<(QDebug d, const OpenAttempt &a)
{
    return d << "COM" << a.port << a.settings << a.error;
}

// Records the open attempts of a port.
class AttemptLog : public QObject
{
public:
    explicit AttemptLog(MSComm *port)
    {
        // Passing this as context ends the connection when the log is destroyed.
        connect(port, &MSComm::openAttempted, this, [this](int p, const QString &s, int e) {
            attempts.append({p, s, e});
        });
    }
    QList<OpenAttempt> attempts;
};

// The identification requests a reader heard, with the line speed of each.
inline QList<qint32> requestSpeeds(const VirtualReader &reader, const QByteArray &request)
{
    QList<qint32> speeds;
    QByteArray pending;
    for (const VirtualReader::Chunk &chunk : reader.received()) {
        pending += chunk.bytes;
        // A request split over two chunks is counted once, with the speed of the chunk that
        // completes it.
        while (pending.contains(request)) {
            speeds.append(chunk.lineSpeed);
            pending.remove(0, pending.indexOf(request) + request.size());
        }
    }
    return speeds;
}

// The explicit length is needed because the second byte is zero.
inline const QByteArray SearchRequest("\x1b\x00\x0d", 3);
inline const QByteArray ManualRequest("\x1b\x01\x0d", 3);
