/*
 * Hands the reason a "FileReason" translation lookup; texts without a translation stay unchanged.
 */
#include "ui/ReasonText.h"

#include <QCoreApplication>

QString reasonText(const Reason &reason)
{
    return reason.shown(
        [](const char *text) { return QCoreApplication::translate("FileReason", text); });
}
