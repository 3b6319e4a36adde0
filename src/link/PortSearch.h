#pragma once

#include "ui/MainWindow.h"

#include <QObject>

// The main window's way to find the reader: the question " Search for all COM ports" with each
// entry's choices, the automatic search (link/AutoSearch.h) and the manual port selection
// (form2). The search keeps nothing between runs; what lasts is the port, comSetting and the
// windows it shows.
class PortSearch : public QObject
{
    Q_OBJECT
public:
    explicit PortSearch(QObject *parent = nullptr);

    // Yes searches and gives true; No shows the manual port selection and gives false.
    bool askAndSearch(SearchEntry entry);
    // Whether the manual port selection (loaded if it is not) is on the screen.
    bool manualSelectionShown();
};
