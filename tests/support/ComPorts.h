#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// COM1..COM4 for the tests (QK4710_COM1..4). Every number always names something: a device a
// test asks for, or a path that does not exist, so this machine's own serial ports are never
// touched.

// The given numbers name those devices; every other number a path that does not exist.
void mapPorts(const QMap<int, QString> &present = {});

// No number names a device any more: all four are paths that do not exist.
void unmapPorts();

// Maps all four for its lifetime, then puts the variables back as they were. Every test class
// holds one, so nothing it runs finds a COM number unmapped.
class MappedPorts
{
public:
    explicit MappedPorts(const QMap<int, QString> &present = {});
    ~MappedPorts();
    MappedPorts(const MappedPorts &) = delete;
    MappedPorts &operator=(const MappedPorts &) = delete;

private:
    struct Saved
    {
        bool set;
        QByteArray value;
    };
    Saved m_saved[4];
};
