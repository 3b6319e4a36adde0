#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// A copy of a program in a folder every user may enter, for the checks that run it as the user
// nobody: a build under a home folder of mode 0700 (Debian's default) is out of that user's
// reach. The project's libraries are static, so the copy runs as the original does.
class ReachableCopy
{
public:
    explicit ReachableCopy(const QString &program)
    {
        constexpr auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                              QFile::ExeOther;
        const QString path = m_dir.filePath(QFileInfo(program).fileName());
        if (m_dir.isValid() && QFile::setPermissions(m_dir.path(), open) &&
            QFile::copy(program, path) && QFile::setPermissions(path, open))
            m_path = path;
    }
    // Empty when the copy could not be made.
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/qk4710-reachable-XXXXXX")};
    QString m_path;
};
