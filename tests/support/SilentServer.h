/*
 * Creates a temporary folder, binds a socket there under the name libpq derives from a host folder
 * and port 5432, and offers that folder as the host in uri(). Test isListening() before using the
 * uri, since a failed set-up step only leaves it false.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A PostgreSQL server that takes the connection and never answers: a Unix socket nobody reads.
class SilentServer
{
public:
    SilentServer() : m_dir(QStringLiteral("/tmp/qksilent-XXXXXX"))
    {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral(".s.PGSQL.5432")));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        m_listening = m_dir.isValid() && m_fd >= 0 &&
                      ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                      ::listen(m_fd, 16) == 0; // accepted by the kernel, never read
    }
    ~SilentServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    bool isListening() const { return m_listening; }
    QString uri() const
    {
        return QStringLiteral("postgresql:///postgres?host=%1&user=qk").arg(m_dir.path());
    }

private:
    // Destroyed after the destructor's body has closed the socket, so the folder goes last and
    // takes the socket's file with it.
    QTemporaryDir m_dir;
    int m_fd = -1;
    bool m_listening = false;
};
