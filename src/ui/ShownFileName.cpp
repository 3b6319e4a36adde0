#include "ui/ShownFileName.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

QString shownFileName(const QString &path)
{
    const QString name = QDir::toNativeSeparators(path);
    const QWidget *window = QApplication::activeWindow();
    const QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return name;
    // Half the screen leaves room for the box's icon, margins and the words beside the name.
    const int room = screen->availableGeometry().width() / 2;
    return QFontMetrics(QApplication::font("QMessageBox")).elidedText(name, Qt::ElideMiddle, room);
}
