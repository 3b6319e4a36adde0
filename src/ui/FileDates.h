#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

// The file dialog's Date Modified column in the locale's short date and time, as Qt writes it,
// without the pattern letters Qt's formatter does not know: the time pattern of zh_TW, "Bh:mm",
// would show its B (the day period) as a letter.
class FileDates final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override;

    // The pattern with each unknown letter dropped; a day period (B, b) becomes Qt's AP
    // where the pattern has none of its own.
    static QString knownPattern(const QString &pattern);

    // Gives a widget-based file dialog these dates (a native one draws its own).
    static void use(QFileDialog &dialog);
};
