#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// A user added to a group after logging in: the group file lists the user, the process lacks
// the group. The file is shown to one child process only, in a mount namespace of its own, so
// this machine's /etc/group stays as it is. Needs root.
namespace GroupFile {

// Writes this machine's group file with user added to group into folder; the path, or empty.
inline QString writeListing(const QString &folder, const QByteArray &group, const QByteArray &user)
{
    QFile groups(QStringLiteral("/etc/group"));
    if (!groups.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = groups.readAll();
    QByteArray out;
    bool found = false;
    for (QByteArray line : text.split('\n')) {
        if (line.startsWith(group + ':')) {
            line += line.endsWith(':') ? user : ',' + user;
            found = true;
        }
        out += line + '\n';
    }
    QFile fake(QDir(folder).filePath(QStringLiteral("group")));
    if (!found || !fake.open(QIODevice::WriteOnly) || fake.write(out.chopped(1)) <= 0)
        return {};
    return fake.fileName();
}

// Whether a mount namespace can be made here (not in every container).
inline bool namespacesWork()
{
    return QProcess::execute(QStringLiteral("unshare"),
                             {QStringLiteral("-m"), QStringLiteral("true")}) == 0;
}

// The program and arguments that run command with groupFile as its /etc/group: give
// first() to QProcess::start as the program and the rest as its arguments.
inline QStringList seenBy(const QString &groupFile, const QStringList &command)
{
    return QStringList{QStringLiteral("unshare"),
                       QStringLiteral("-m"),
                       QStringLiteral("sh"),
                       QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$0\" /etc/group && exec \"$@\""),
                       groupFile} +
           command;
}

} // namespace GroupFile
