// The reference of bench-startup: a bare Qt 6 main window of the utility's size holding a
// serial port, with a menu bar of one menu, shown at once. The menu is there because a window
// without any text never starts Qt's font system before it is mapped (fontconfig: about a
// quarter of the bare start-up here), which no window with a menu bar can skip.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSerialPort>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    QSerialPort port(&window);
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.resize(468, 325);
    window.show();
    return QApplication::exec();
}
