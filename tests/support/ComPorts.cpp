/*
 * Keeps the test ports in environment variables, so a mapping holds for the whole process until
 * the next one replaces it.
 */
#include "support/ComPorts.h"

namespace {

QByteArray variable(int n)
{
    return "QK4710_COM" + QByteArray::number(n);
}

} // namespace

void mapPorts(const QMap<int, QString> &present)
{
    for (int n = 1; n <= 4; ++n) {
        const QString path = present.value(n, QStringLiteral("/nonexistent/ttyQK%1").arg(n));
        qputenv(variable(n).constData(), path.toLocal8Bit());
    }
}

void unmapPorts()
{
    mapPorts({});
}

MappedPorts::MappedPorts(const QMap<int, QString> &present)
{
    for (int n = 1; n <= 4; ++n) {
        const QByteArray name = variable(n);
        // The flag is needed because qgetenv returns an empty array for an unset variable as for
        // an empty one.
        m_saved[n - 1] = {qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())};
    }
    // Only after saving, or the test's own paths would be restored.
    mapPorts(present);
}

MappedPorts::~MappedPorts()
{
    for (int n = 1; n <= 4; ++n) {
        const QByteArray name = variable(n);
        if (m_saved[n - 1].set)
            qputenv(name.constData(), m_saved[n - 1].value);
        else
            qunsetenv(name.constData());
    }
}
