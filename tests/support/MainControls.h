#pragma once

#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "devicetest/ReceiveTextBox.h"

#include <QAction>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

// The main window's controls, found by the object names the window gives them (its members are
// private). The windows it owns are its children too and reuse names such as Label1, so only
// what lies on the main window itself counts, its menus included. A control missing, of another
// type or not alone under its name stops the test with its name rather than giving a null.
// Found once, at construction:
//   const MainControls ui(w);
//   ui.mnurs->trigger();
struct MainControls
{
    // The window an object lies on: the nearest of it and its parents that is a window of its own.
    static const QObject *windowOf(const QObject *object)
    {
        for (; object; object = object->parent()) {
            const auto *widget = qobject_cast<const QWidget *>(object);
            if (widget && widget->isWindow() && widget->windowType() != Qt::Popup)
                return object;
        }
        return nullptr;
    }

    template <class T> static T *find(const frmMain &main, const char *name)
    {
        QList<T *> found = main.findChildren<T *>(QLatin1String(name));
        found.removeIf([&](const T *control) { return windowOf(control) != &main; });
        if (found.size() != 1)
            qFatal("the main window has %s %s named \"%s\"",
                   found.isEmpty() ? "no" : "more than one", T::staticMetaObject.className(), name);
        return found.first();
    }

    explicit MainControls(const frmMain &main)
        : Text1(find<QPlainTextEdit>(main, "Text1")), Text2(find<ReceiveTextBox>(main, "Text2")),
          Text3(find<QPlainTextEdit>(main, "Text3")), Label1(find<QLabel>(main, "Label1")),
          Label2(find<QLabel>(main, "Label2")), Option3(find<QRadioButton>(main, "Option3")),
          Option4(find<QRadioButton>(main, "Option4")),
          Command1(find<QPushButton>(main, "Command1")),
          StatusBar1(find<QStatusBar>(main, "StatusBar1")), MSComm1(find<MSComm>(main, "MSComm1")),
          munfile(find<QMenu>(main, "munfile")), mnufnew(find<QAction>(main, "mnufnew")),
          mnufopen(find<QAction>(main, "mnufopen")), mnufsave(find<QAction>(main, "mnufsave")),
          mnuclose(find<QAction>(main, "mnuclose")), line1(find<QAction>(main, "line1")),
          mnure(find<QAction>(main, "mnure")), mnufexit(find<QAction>(main, "mnufexit")),
          mnuset(find<QAction>(main, "mnuset")), mnutest(find<QMenu>(main, "mnutest")),
          mnurs(find<QAction>(main, "mnurs")), mnukeybo(find<QAction>(main, "mnukeybo"))
    {
    }

    QPlainTextEdit *Text1; // holder of the configuration text; never shown
    ReceiveTextBox *Text2; // RS232 test display
    QPlainTextEdit *Text3; // keyboard test input
    QLabel *Label1;
    QLabel *Label2;
    QRadioButton *Option3;
    QRadioButton *Option4;
    QPushButton *Command1;
    QStatusBar *StatusBar1;
    MSComm *MSComm1;

    QMenu *munfile;
    QAction *mnufnew;
    QAction *mnufopen;
    QAction *mnufsave;
    QAction *mnuclose;
    QAction *line1;
    QAction *mnure;
    QAction *mnufexit;
    QAction *mnuset;
    QMenu *mnutest;
    QAction *mnurs;
    QAction *mnukeybo;
};
