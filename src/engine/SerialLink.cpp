#include "engine/SerialLink.h"

#include "reader/Protocol.h"
#include "serial/PortAccess.h"
#include "serial/SerialLock.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/ioctl.h>
#include <sys/stat.h>
#endif

namespace {

// A link that leads back to itself names nothing, but "does not exist" would send the user
// looking for a missing device.
bool isLinkLoop(const QString &path)
{
#ifndef Q_OS_WIN
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ELOOP;
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

SerialLink::SerialLink(const QString &device, QObject *parent) : QObject(parent), m_device(device)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::onError);
}

SerialLink::~SerialLink()
{
    close();
}

QString SerialLink::failureName(Failure failure)
{
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::Absent:
        return QStringLiteral("absent");
    case Failure::Busy:
        return QStringLiteral("busy");
    case Failure::Denied:
        return QStringLiteral("denied");
    case Failure::Failed:
        return QStringLiteral("failed");
    case Failure::Vanished:
        break;
    }
    return QStringLiteral("vanished");
}

bool SerialLink::fail(Failure failure, const QString &text)
{
    m_failure = failure;
    m_failureText = text;
    return false;
}

bool SerialLink::open(qint32 baud)
{
    close();
    m_failure = Failure::None;
    m_failureText.clear();
    // Before Qt takes a lock file named after a device that is not there.
    if (m_device.isEmpty())
        return fail(Failure::Absent, QStringLiteral("no serial device on this machine"));
    if (!PortAccess::exists(m_device)) {
        if (isLinkLoop(m_device))
            return fail(Failure::Absent,
                        QStringLiteral("%1 is a loop of symbolic links").arg(m_device));
        return fail(Failure::Absent, QStringLiteral("%1 does not exist").arg(m_device));
    }
    // Qt reads the lock file blindly; one that is no regular file could hang the open.
    const SerialLock::State lock = SerialLock::check(m_device);
    if (lock.kind != SerialLock::Kind::Free)
        return fail(Failure::Busy, SerialLock::busyText(m_device, lock));
    m_port.setPortName(m_device);
    m_port.setBaudRate(baud);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.clearError();
    if (!m_port.open(QIODevice::ReadWrite)) {
        const PortAccess::OpenFailure why =
            PortAccess::classifyOpenError(m_port.error(), m_device, m_port.errorString());
        m_port.clearError();
        switch (why.number) {
        case Protocol::PortInvalid:
            return fail(Failure::Absent, why.description);
        case Protocol::PortAlreadyOpen:
            return fail(Failure::Busy,
                        QStringLiteral("%1 is in use by another program").arg(m_device));
        default:
            return fail(PortAccess::hasAccess(m_device) ? Failure::Failed : Failure::Denied,
                        why.description);
        }
    }
    m_lost = false;
    m_baud = baud;
    // What the line kept from before this open (a device's buffer, an earlier run's leftovers).
    discardWaiting();
    return true;
}

qint64 SerialLink::discardWaiting(QByteArray *seen)
{
    if (seen)
        seen->clear();
    if (!isOpen())
        return 0;
    qint64 queued = 0;
#ifndef Q_OS_WIN
    int count = 0;
    if (::ioctl(int(m_port.handle()), FIONREAD, &count) == 0)
        queued = count;
#endif
    const qint64 read = m_port.bytesAvailable();
    if (read + queued == 0)
        return 0; // nothing to flush, so no read of the port's own can come to nothing
    const QByteArray bytes = m_port.readAll();
    if (!m_port.clear(QSerialPort::Input))
        m_port.clearError();
    if (!bytes.isEmpty())
        emit traffic(false, bytes);
    if (seen)
        *seen = bytes;
    return read + queued;
}

void SerialLink::takeWaiting()
{
    if (!isOpen() || m_lost)
        return;
#ifndef Q_OS_WIN
    int count = 0;
    // Only with bytes there: a wait for none would end in Qt's timeout error.
    if (::ioctl(int(m_port.handle()), FIONREAD, &count) == 0 && count > 0)
        m_port.waitForReadyRead(0); // reads them and emits readyRead
#endif
}

void SerialLink::close()
{
    if (m_port.isOpen())
        m_port.close(); // also removes Qt's lock file
    m_port.clearError();
    m_lost = false;
}

bool SerialLink::send(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    emit traffic(true, bytes);
    if (m_port.write(bytes) != bytes.size()) {
        vanish();
        return fail(Failure::Vanished, QStringLiteral("the reader went away"));
    }
    // Out now, not when the event loop next runs: the time for the answer starts here.
    m_port.flush();
    return true;
}

void SerialLink::onReadyRead()
{
    if (m_lost)
        return;
    const QByteArray bytes = m_port.readAll();
    if (bytes.isEmpty())
        return;
    emit traffic(false, bytes);
    emit received(bytes);
}

void SerialLink::onError(QSerialPort::SerialPortError error)
{
    if (!PortAccess::meansDeviceLost(error) || !m_port.isOpen() || m_lost)
        return;
    // The port keeps signalling until it is closed: stop listening now, close from the queue
    // (closing inside the port's own notification is not safe).
    m_lost = true;
    QMetaObject::invokeMethod(this, &SerialLink::vanish, Qt::QueuedConnection);
}

void SerialLink::vanish()
{
    if (!m_port.isOpen())
        return;
    close();
    // The system's words for a hang-up ("Inappropriate ioctl for device") tell a user nothing.
    fail(Failure::Vanished, QStringLiteral("the reader went away"));
    emit lost(m_failureText);
}
