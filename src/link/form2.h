#pragma once

#include <QWidget>

// Manual port selection, "User Setting".
class form2 : public QWidget
{
    Q_OBJECT
public:
    form2();
    void Form_Load();
};
