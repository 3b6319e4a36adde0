/*
 * Wraps a QSerialPort in an event-style control: settings are parsed and applied when the port
 * opens, Output blocks until the bytes are written, and received bytes are announced through
 * OnComm and fetched with Input. Data events pass through raisePending, which stays silent while a
 * BlockingScope is alive and is queued again when the last one ends. A lost device first sets
 * m_lost, which makes PortOpen false at once; deviceVanished then closes the port and reports it,
 * either from the queue or from the next operation that notices.
 */
#include "comm/MSComm.h"

#include "serial/ComPortMap.h"
#include "serial/PortAccess.h"
#include "serial/SerialLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>

namespace {

// The limit for one whole Output call, not for each wait inside it.
constexpr int WriteTimeoutMs = 2000;

} // namespace

// Marks a blocking wait; when it ends and unread input waits, OnComm follows from the queue.
class MSComm::BlockingScope
{
public:
    // A count rather than a flag, so that nested waits stay silent until the outermost one ends.
    explicit BlockingScope(MSComm *comm) : m_comm(comm) { ++m_comm->m_blocking; }
    ~BlockingScope()
    {
        // Queued, not called directly: the blocking call returns first, and its caller can read
        // the input. If nothing is left by then, raisePending does nothing.
        if (--m_comm->m_blocking == 0)
            QMetaObject::invokeMethod(m_comm, &MSComm::raisePending, Qt::QueuedConnection);
    }
    BlockingScope(const BlockingScope &) = delete;
    BlockingScope &operator=(const BlockingScope &) = delete;

private:
    MSComm *m_comm;
};

MSComm::MSComm(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &MSComm::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &MSComm::onErrorOccurred);
}

MSComm::~MSComm()
{
    closePort();
}

// Always returns false, so that a caller can record the error and leave in one statement.
bool MSComm::fail(int number, const QString &description)
{
    m_errorNumber = number;
    m_errorDescription = description;
    return false;
}

void MSComm::clearError()
{
    m_errorNumber = NoError;
    m_errorDescription.clear();
}

bool MSComm::setCommPort(int port)
{
    if (PortOpen())
        return fail(PortOpenNow, tr("Operation not valid while the port is opened"));
    if (port < 1 || port > 255)
        return fail(PortInvalid, tr("Invalid port number"));
    m_commPort = port;
    m_explicitDevice.clear();
    return true;
}

bool MSComm::setCommDevice(const QString &device)
{
    if (PortOpen())
        return fail(PortOpenNow, tr("Operation not valid while the port is opened"));
    m_explicitDevice = device;
    return true;
}

// Accepts exactly four parts separated by commas: "9600,n,8,1" gives 9600 baud, no parity, 8 data
// bits and one stop bit, while "9600,n,8" is refused. Spaces around a part and the case of the
// parity letter do not matter. The result is written to out only when every part is good.
bool MSComm::parseSettings(const QString &text, LineSettings *out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const qint32 baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;
    LineSettings line;
    line.baud = baud;
    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        line.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("e"))
        line.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("o"))
        line.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("m"))
        line.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("s"))
        line.parity = QSerialPort::SpaceParity;
    else
        return false;
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return false;
    // The cast holds because the values of QSerialPort::DataBits are the bit counts themselves,
    // and the check above admits only 5 to 8.
    line.dataBits = static_cast<QSerialPort::DataBits>(bits);
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        line.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        line.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        line.stopBits = QSerialPort::TwoStop;
    else
        return false;
    *out = line;
    return true;
}

qint32 MSComm::baudRate() const
{
    LineSettings line;
    return parseSettings(m_settings, &line) ? line.baud : 0;
}

bool MSComm::setSettings(const QString &settings)
{
    LineSettings line;
    if (!parseSettings(settings, &line))
        return fail(InvalidPropertyValue, tr("Invalid property value: '%1' is not a "
                                             "line setting such as 9600,n,8,1")
                                              .arg(settings));
    // An open port must take the new line first; if it refuses, m_settings keeps the old text.
    // With the port closed the text is only stored, and openPort applies it.
    if (PortOpen() && !applySettings(line))
        return false;
    m_settings = settings;
    return true;
}

bool MSComm::applySettings(const LineSettings &line)
{
    const bool ok = m_port.setBaudRate(line.baud) && m_port.setParity(line.parity) &&
                    m_port.setDataBits(line.dataBits) && m_port.setStopBits(line.stopBits) &&
                    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        // The text is taken before clearError() resets it.
        const QString why = m_port.errorString();
        m_port.clearError();
        return fail(SetCommStateFailed, tr("Could not set comm state (%1): %2").arg(m_device, why));
    }
    return true;
}

bool MSComm::PortOpen() const
{
    return m_port.isOpen() && !m_lost;
}

bool MSComm::setPortOpen(bool open)
{
    if (!open) {
        closePort();
        return true;
    }
    const bool ok = openPort();
    // Emitted for a failed attempt too. Success passes 0 explicitly, because m_errorNumber may
    // still hold an earlier error.
    emit openAttempted(m_commPort, m_settings, ok ? 0 : m_errorNumber);
    return ok;
}

bool MSComm::openPort()
{
    if (m_lost)
        deviceVanished(); // reported, not lost silently
    if (m_port.isOpen())
        return fail(PortAlreadyOpen, tr("Port already open"));
    LineSettings line;
    if (!parseSettings(m_settings, &line))
        return fail(InvalidPropertyValue, tr("Invalid property value"));

    // A device named by setCommDevice wins over the COM map.
    m_device = m_explicitDevice.isEmpty() ? ComPortMap::deviceFor(m_commPort) : m_explicitDevice;
    if (m_device.isEmpty())
        return fail(PortInvalid, tr("Invalid port number: COM%1 has no serial "
                                    "device on this machine")
                                     .arg(m_commPort));
    if (!PortAccess::exists(m_device)) // before Qt takes a lock file named after the device
        return fail(PortInvalid, tr("Invalid port number: %1 does not exist").arg(m_device));
    // Qt reads the lock file blindly; one that is no regular file could hang the open.
    const SerialLock::State lock = SerialLock::check(m_device);
    if (lock.kind != SerialLock::Kind::Free)
        return fail(PortAlreadyOpen,
                    tr("Port already open: ") + SerialLock::busyText(m_device, lock));
    m_port.setPortName(m_device);
    m_port.clearError();
    if (!m_port.open(QIODevice::ReadWrite)) {
        // Error and text are both copied before clearError() wipes them; classifyOpenError needs
        // them to choose the number and the description.
        const QSerialPort::SerialPortError error = m_port.error();
        const QString why = m_port.errorString();
        m_port.clearError();
        const PortAccess::OpenFailure failure = PortAccess::classifyOpenError(error, m_device, why);
        return fail(failure.number, failure.description);
    }
    m_lost = false;
    m_overflowRaised = false;
    // A port that refuses its line settings does not stay open. The error recorded by
    // applySettings is the one the caller sees.
    if (!applySettings(line)) {
        m_port.close();
        return false;
    }
    // A port closed and opened again starts empty: what the line kept from before is not input.
    if (!m_port.clear(QSerialPort::Input))
        m_port.clearError();
    return true;
}

void MSComm::closePort()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
    m_lost = false;
    m_overflowRaised = false;
}

bool MSComm::checkOpen()
{
    if (m_lost) {
        // Seen before the queued report ran: report the loss now, and say what happened.
        const QString device = m_device;
        // The name was copied first because a handler of deviceLost may open another port, which
        // changes m_device.
        deviceVanished();
        return fail(PortNotOpen, tr("The serial device %1 was disconnected").arg(device));
    }
    if (!m_port.isOpen())
        return fail(PortNotOpen, tr("Operation valid only when the port is open"));
    return true;
}

bool MSComm::Output(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Codes up to 0xFF become the byte of the same value, so U+00E9 goes out as 0xE9; anything
    // above, such as U+20AC, goes out as a question mark.
    for (const QChar c : text)
        bytes.append(static_cast<char>(c.unicode() <= 0xFF ? c.unicode() : '?'));
    return Output(bytes);
}

bool MSComm::Output(const QByteArray &bytes)
{
    if (!checkOpen())
        return false;
    BlockingScope blocking(this);
    if (m_port.write(bytes) != bytes.size()) {
        const QString why = m_port.errorString();
        deviceVanished();
        return fail(WriteFailed, tr("Error writing to %1: %2").arg(m_device, why));
    }
    // Qt buffers writes; put the bytes on their way as the classic control did.
    const QDeadlineTimer deadline(WriteTimeoutMs);
    // One wait may write only part of the buffer, hence the loop. All rounds share the deadline:
    // after a first wait of 500 ms, 1500 ms remain.
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(int(deadline.remainingTime())) || m_lost) {
            if (m_lost || !m_port.isOpen()) {
                deviceVanished();
                return fail(WriteFailed, tr("Error writing to %1: the device is "
                                            "gone")
                                             .arg(m_device));
            }
            // A device that is present but takes no data leaves the port open, unlike one that is
            // gone.
            if (deadline.hasExpired())
                return fail(WriteFailed, tr("Error writing to %1: the device "
                                            "accepts no data")
                                             .arg(m_device));
        }
    }
    emit outputWritten(bytes);
    return true;
}

QVariant MSComm::Input()
{
    if (!checkOpen())
        return {};
    const QByteArray bytes = m_port.readAll();
    // Tells raisePending that the handler took input, so bytes left afterwards are new and deserve
    // another event.
    m_readSinceRaise = true;
    if (m_port.bytesAvailable() < InBufferSize)
        m_overflowRaised = false;
    if (m_inputMode == 1)
        return bytes;
    // Latin-1 maps each byte to the character with the same code, the reverse of what Output does
    // with a text.
    return QString::fromLatin1(bytes);
}

bool MSComm::setInputMode(int mode)
{
    if (mode != 0 && mode != 1)
        return fail(InvalidPropertyValue, tr("Invalid property value"));
    m_inputMode = mode;
    return true;
}

qint64 MSComm::InBufferCount() const
{
    return PortOpen() ? m_port.bytesAvailable() : 0;
}

bool MSComm::waitForInput(int msecs)
{
    if (!checkOpen())
        return false;
    BlockingScope blocking(this);
    // A negative time becomes 0, since Qt takes -1 as a wait without end. Bytes already buffered
    // do not end the wait; only new ones do.
    const bool arrived = m_port.waitForReadyRead(qMax(0, msecs));
    if (m_lost) {
        deviceVanished();
        return false;
    }
    if (!arrived) {
        const QSerialPort::SerialPortError error = m_port.error();
        // Running out of time is an ordinary result and keeps the port open. Errors outside these
        // three count as the loss of the device.
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError &&
            error != QSerialPort::UnsupportedOperationError) {
            deviceVanished();
            return fail(ReadFailed, tr("Error reading %1: the device is gone").arg(m_device));
        }
        m_port.clearError();
    }
    return arrived;
}

void MSComm::onReadyRead()
{
    if (m_blocking || m_lost)
        return;
    raisePending();
}

void MSComm::raisePending()
{
    // Checked again here because a queued call may run after the port was closed, the bytes were
    // read or another wait began.
    if (m_blocking || !PortOpen() || m_port.bytesAvailable() == 0)
        return;
    // Exactly 65536 waiting bytes do not count as an overflow, 65537 do. The flag holds back
    // repeats until Input() brings the count below the limit.
    if (m_port.bytesAvailable() > InBufferSize && !m_overflowRaised) {
        m_overflowRaised = true;
        m_commEvent = EvRxOver;
        emit OnComm();
        // The handler may have closed the port or read everything, and then no receive event is
        // due.
        if (!PortOpen() || m_port.bytesAvailable() == 0)
            return;
    }
    m_commEvent = EvReceive;
    const qint64 waiting = m_port.bytesAvailable();
    m_readSinceRaise = false;
    emit OnComm();
    // Bytes that came while the handler ran (it may serve events) raise no readyRead of their
    // own, since the port does not signal recursively: their event follows from the queue.
    // Unread bytes that nobody took raise nothing more, so an idle handler cannot spin.
    const qint64 left = PortOpen() ? m_port.bytesAvailable() : 0;
    // With 100 bytes waiting, a handler that reads nothing and leaves 100 gets no further event;
    // 120 left, or 5 left after an Input(), queue another one.
    if (!m_blocking && left > 0 && (m_readSinceRaise || left > waiting))
        QMetaObject::invokeMethod(this, &MSComm::raisePending, Qt::QueuedConnection);
}

void MSComm::onErrorOccurred(QSerialPort::SerialPortError error)
{
    // Errors that do not mean a loss are left to the call that caused them, and one loss is queued
    // only once.
    if (!PortAccess::meansDeviceLost(error) || !m_port.isOpen() || m_lost)
        return;
    // The port keeps signalling until it is closed; stop that at once. Closing inside the
    // port's own notification is not safe, so the close itself follows from the queue.
    m_lost = true;
    QMetaObject::invokeMethod(this, &MSComm::deviceVanished, Qt::QueuedConnection);
}

void MSComm::deviceVanished()
{
    if (!m_port.isOpen())
        return;
    const QString device = m_device;
    // Name and reason are taken before closePort() clears the error. The signal comes last, so its
    // handlers find the port closed and may open it again.
    const QString why = m_port.errorString();
    closePort();
    emit deviceLost(tr("The serial device %1 is gone (%2); the port was closed.").arg(device, why));
}
