#include "config/frmsetting.h"

#include "config/SettingsState.h"

#include <QComboBox>

// Scaffolding: the baud list only; the rest of the window comes with the settings work.
frmsetting::frmsetting()
{
    setObjectName(QStringLiteral("frmsetting"));
    setWindowTitle(QStringLiteral("FILE SETTING"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->addItems({QStringLiteral("9600"), QStringLiteral("300"), QStringLiteral("600"),
                      QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                      QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                      QStringLiteral("115200")});
    connect(Combo1, &QComboBox::activated, this, &frmsetting::Combo1_Click);
}

void frmsetting::Form_Load() {}

void frmsetting::Combo1_Click()
{
    settingsState().baudCode = QStringLiteral("%1").arg(Combo1->currentIndex(), 2, 10, QLatin1Char('0'));
}
