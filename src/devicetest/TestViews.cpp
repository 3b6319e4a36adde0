#include "devicetest/TestViews.h"

#include "comm/MSComm.h"
#include "ui/BoxFont.h"
#include "ui/MainWindow.h"
#include "ui/TwipsFonts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

TestViews::TestViews(MainWindow &main, QWidget *surface) : QObject(surface), m_main(main)
{
    setObjectName(QStringLiteral("testViews"));
    // Text2 takes endless received text: a box whose insertion cost does not grow with it.
    Text2 = new ReceiveTextBox(surface);
    setUpTextArea(Text2, "Text2", msSansSerif(8.25));
    Text2->setReadOnly(true);
    // A lead byte left by the last stream is no part of the next one: a trail byte from
    // another reader, or from after an emptied view, would make a character never sent.
    connect(Text2, &ReceiveTextBox::emptied, this, [this] { receiveDecoder.reset(); });
    connect(&main.port(), &MSComm::deviceLost, this, [this] { receiveDecoder.reset(); });
    connect(&main.port(), &MSComm::openAttempted, this, [this](int, const QString &, int error) {
        if (error == 0)
            receiveDecoder.reset();
    });
    Text3 = new QPlainTextEdit(surface);
    setUpTextArea(Text3, "Text3", msSansSerif(9.75));

    const auto label = [surface](QLabel *&target, const char *name, const QString &text) {
        target = new QLabel(text, surface);
        target->setObjectName(QLatin1String(name));
        target->setFont(simSun(21.75));
        target->hide();
    };
    label(Label1, "Label1", tr("RS232 Mode Test"));
    placeTwips(Label1, 1800, 120, 4092, 492);
    label(Label2, "Label2", tr("Keyboard Mode Test"));
    placeTwips(Label2, 1440, 120, 4572, 492);
    // The test views' boxes are named for a screen reader by their headings.
    Text2->setAccessibleName(Label1->text());
    Text3->setAccessibleName(Label2->text());

    // Access keys on letters the main window's menus leave free (File F, Setting S, Test D).
    Option3 = new QRadioButton(tr("&Ascii dispaly"), surface);
    Option3->setObjectName(QStringLiteral("Option3"));
    Option3->setFont(simSun(10.5));
    placeTwips(Option3, 3480, 600, 2175, 300);
    Option3->setChecked(true);
    Option3->hide();
    Option4 = new QRadioButton(tr("&Hex dispaly"), surface);
    Option4->setObjectName(QStringLiteral("Option4"));
    Option4->setFont(simSun(10.5));
    placeTwips(Option4, 1560, 600, 1455, 300);
    Option4->hide();

    Command1 = new QPushButton(tr("&Exit"), surface);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(simSun(13.5));
    placeTwips(Command1, 3000, 3600, 972, 360);
    Command1->hide();
}

// The two test views share the area of the main window; entering or leaving one changes only
// which controls are shown and what they hold, never the serial port.

void TestViews::showRs232()
{
    Label1->show();
    Option3->show();
    Option4->show();
    Text2->show();
    Text2->clear();
    Text2->move(Text2->x(), twips(960));
    Text2->setReadOnly(true);
    Text3->hide(); // keeps what was typed
    Label2->hide();
    Command1->show();
}

void TestViews::showKeyboard()
{
    Text2->clear();
    Label2->show();
    Text2->hide();
    Label1->hide();
    Option3->hide();
    Option4->hide();
    Command1->show();
    Text3->show(); // keeps what was typed; the focus stays where it was
}

void TestViews::leave()
{
    Label1->hide();
    Label2->hide();
    Option3->hide();
    Option4->hide();
    Command1->hide();
    Text2->hide();
    Text3->hide();
    Text2->clear();
    Text3->clear();
}
