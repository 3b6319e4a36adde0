/*
 * Sets up a throwaway database cluster while the object is constructed and takes it down on
 * destruction. The constructor checks for the binaries, makes the folder, picks the account, then
 * runs initdb and start(), and the first step that fails leaves its reason in m_why and ends the
 * setup. Each server command goes through run(), which applies that account. Callers check
 * isRunning() before they use the folder, the URI, start() or stop(), since an early failure
 * leaves m_dir null.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

// A PostgreSQL 15 server of the test's own: initdb and pg_ctl in a temporary folder, listening
// on a Unix socket in that folder only. PostgreSQL refuses to run as root, so as root the server
// runs as nobody. isRunning() is false and why() says so where the server is not installed.
class PgServer
{
public:
    PgServer()
    {
        m_bin = QStringLiteral("/usr/lib/postgresql/15/bin");
        if (!QFileInfo::exists(m_bin + QStringLiteral("/initdb"))) {
            m_why = QStringLiteral("PostgreSQL 15 is not installed (scripts/deps.sh installs "
                                   "postgresql)");
            return;
        }
        // Short: a Unix socket's path has room for about a hundred bytes.
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/qkpg-XXXXXX"));
        if (!m_dir->isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        // The temporary folder is created for its owner alone, so it must change hands before
        // initdb runs as nobody, or that process could not enter it.
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody) {
                m_why = QStringLiteral("no user nobody to run the server as");
                return;
            }
            m_asUser = {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                        QStringLiteral("--clear-groups")};
            if (::chown(QFile::encodeName(m_dir->path()).constData(), nobody->pw_uid,
                        nobody->pw_gid) != 0) {
                m_why = QStringLiteral("the server's folder cannot be given to nobody");
                return;
            }
        }
        QString out;
        // The superuser is the name user() returns, and trust authentication lets it connect
        // without a password, which is why uri() carries none.
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), user(),
                  QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--no-sync"), QStringLiteral("--locale=C")},
                 &out)) {
            m_why = QStringLiteral("initdb failed: ") + out;
            return;
        }
        if (!start()) {
            m_why = QStringLiteral("the server did not start: ") + logText();
            return;
        }
    }
    ~PgServer()
    {
        // The server keeps postmaster.pid while it runs, so a server the test has already stopped
        // is not stopped again. This body runs before m_dir is destroyed, so the server ends
        // before its folder is removed.
        if (m_dir && m_dir->isValid() && QFileInfo::exists(dataDir() + "/postmaster.pid"))
            stop(QStringLiteral("immediate"));
    }
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Reports how construction ended: a later stop() or start() leaves m_why alone and does not
    // change the answer.
    bool isRunning() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    QString socketDir() const { return m_dir->path(); }
    static QString user() { return QStringLiteral("qk"); }
    // The record's URI: the database postgres, through this server's socket.
    QString uri() const
    {
        return QStringLiteral("postgresql:///postgres?host=%1&user=%2").arg(socketDir(), user());
    }

    bool start()
    {
        QString out;
        // With -w, pg_ctl returns once the server accepts connections or 60 seconds have passed,
        // well inside the two minutes run() allows.
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"), logFile(),
                    QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                    QStringLiteral("-o"),
                    QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off "
                                   "-c max_connections=60")
                        .arg(socketDir()),
                    QStringLiteral("start")},
                   &out);
    }
    // mode: fast (the server ends every session) or immediate (as if killed).
    bool stop(const QString &mode = QStringLiteral("fast"))
    {
        QString out;
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), mode,
                    QStringLiteral("-w"), QStringLiteral("stop")},
                   &out);
    }
    QString logText() const
    {
        QFile f(logFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString dataDir() const { return m_dir->path() + QStringLiteral("/data"); }
    QString logFile() const { return m_dir->path() + QStringLiteral("/log"); }
    bool run(const QString &program, const QStringList &args, QString *out)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir->path());
        const QString path = m_bin + u'/' + program;
        if (m_asUser.isEmpty())
            p.start(path, args);
        else
            p.start(QStringLiteral("setpriv"), m_asUser + QStringList{path} + args);
        if (!p.waitForFinished(120000)) {
            // The second wait collects the killed process, whose exit status is then a crash, so a
            // timeout returns false.
            p.kill();
            p.waitForFinished();
        }
        *out = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_bin;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The setpriv options put before each command; empty means the commands run as the current
    // user.
    QStringList m_asUser;
    QString m_why;
};
