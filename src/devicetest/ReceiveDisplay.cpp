#include "devicetest/TestViews.h"

#include "comm/MSComm.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"

#include <QCoreApplication>
#include <QPointer>

void TestViews::showAscii()
{
    ifhex = false;
}

void TestViews::showHex()
{
    ifhex = true;
}

void TestViews::portEvent()
{
    switch (m_main.port().CommEvent()) {
    case MSComm::EvReceive: {
        m_main.port().setInputMode(1);
        // A failed read (port gone meanwhile) reads as nothing.
        const QByteArray bytes = m_main.port().Input().toByteArray();
        receiveDecoder.decode(bytes, ifhex, inData);
        // A receive event served here adds its text after ours: inData is shared and is
        // emptied only once Text2 has it, so the bytes keep their order.
        const QPointer<TestViews> self(this);
        QCoreApplication::processEvents();
        if (!self)
            return;
        // Text2 shows it at its next update (a few a second, however many reads come), at
        // the caret, and then places the caret at the end.
        Text2->showReceived(inData);
        inData.clear();
        break;
    }
    case MSComm::EvRxOver:
        ask(tr("The buff have full\u3110"), {}, Prompts::Buttons::Ok, Prompts::Icon::None);
        break;
    default:
        break;
    }
}
