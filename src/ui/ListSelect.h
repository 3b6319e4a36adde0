#pragma once

#include <QComboBox>

// Selecting a list position from code acts as the user's pick: the list's Click runs at once,
// also when the position does not change. Every list's Click is connected to activated().
inline void setListIndex(QComboBox *list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(list->currentIndex());
}
