#pragma once

#include <QCoreApplication>
#include <QString>

// The texts of the main window's status panels. Several commands write the same text (the
// search, the manual selection, Write): one translation for each, looked up when written.
namespace StatusTexts {

// Panel 1: the connection.
inline QString wait()
{
    return QCoreApplication::translate("StatusBar", "QK-4710 ON:Wait");
}
inline QString autoSearching()
{
    return QCoreApplication::translate("StatusBar", "QK-4710 ON:Auto searching......");
}
inline QString opening()
{
    return QCoreApplication::translate("StatusBar", "QK-4710 ON:Opening.......");
}
inline QString noOpen()
{
    return QCoreApplication::translate("StatusBar", "QK-4710 ON:No Open");
}
// The manual port selection was cancelled.
inline QString noOpenCancelled()
{
    return QCoreApplication::translate("StatusBar", "QK-4710 ON:No open");
}
inline QString deviceLost()
{
    return QCoreApplication::translate("StatusBar", "QK-4710 ON:Device lost");
}
// Followed by the connection ("Com1,9600,n,8,1").
inline QString on()
{
    return QCoreApplication::translate("StatusBar", "QK-4710 ON:");
}

// Panel 2: the device (and panel 1 when the start-up search found nothing).
inline QString firmware()
{
    return QCoreApplication::translate("StatusBar", "QK-4710 FW:v1.3");
}
inline QString notFound()
{
    return QCoreApplication::translate("StatusBar", "QK-4710 Not Found!");
}
inline QString doesNotFind()
{
    return QCoreApplication::translate("StatusBar", "Doesn't find QK-4710(Device)");
}

} // namespace StatusTexts
